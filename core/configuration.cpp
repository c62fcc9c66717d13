#include "core/configuration.h"

#include <utility>

namespace Varnex::Core {

const std::string& Configuration::BrowserCheckUrl() const { return browserCheckUrl_; }
const std::string& Configuration::BrowserCheckSignUrl() const { return browserCheckSignUrl_; }
const std::string& Configuration::ManuallyConfigurationUrl() const {
    return manuallyConfigurationUrl_;
}
const std::string& Configuration::BrowserDownloadUrl() const { return browserDownloadUrl_; }
const PackageList& Configuration::Packages() const { return packages_; }
const PackageList& Configuration::CryptoProPackages() const { return cryptoProPackages_; }
const PackageList& Configuration::BcoPackages() const { return bcoPackages_; }
const PackageList& Configuration::RutokenPackages() const { return rutokenPackages_; }
const std::vector<WebBrowserEntry>& Configuration::WebBrowsers() const { return webBrowsers_; }
const std::vector<std::string>& Configuration::MachineRootCertsToAdd() const {
    return machineRootCertsToAdd_;
}

void Configuration::SetBrowserCheckUrl(std::string value) { browserCheckUrl_ = std::move(value); }
void Configuration::SetBrowserCheckSignUrl(std::string value) {
    browserCheckSignUrl_ = std::move(value);
}
void Configuration::SetManuallyConfigurationUrl(std::string value) {
    manuallyConfigurationUrl_ = std::move(value);
}
void Configuration::SetBrowserDownloadUrl(std::string value) {
    browserDownloadUrl_ = std::move(value);
}
void Configuration::SetPackages(PackageList value) { packages_ = std::move(value); }
void Configuration::SetCryptoProPackages(PackageList value) {
    cryptoProPackages_ = std::move(value);
}
void Configuration::SetBcoPackages(PackageList value) { bcoPackages_ = std::move(value); }
void Configuration::SetRutokenPackages(PackageList value) { rutokenPackages_ = std::move(value); }
void Configuration::SetWebBrowsers(std::vector<WebBrowserEntry> value) {
    webBrowsers_ = std::move(value);
}
void Configuration::SetMachineRootCertsToAdd(std::vector<std::string> value) {
    machineRootCertsToAdd_ = std::move(value);
}

}  // namespace Varnex::Core
