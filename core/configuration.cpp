#include "core/configuration.h"

#include <algorithm>
#include <utility>

#include "core/app_context.h"
#include "core/log.h"
#include "core/settings.h"
#include "core/text.h"
#include "core/version.h"
#include "crypto/manager.h"

namespace Varnex::Core {
namespace {

using Log::LogLevel;
using Log::Stage;

constexpr const char* CryptoProGroup = "CryptoPro";
constexpr const char* BCOGroup = "BCO";

// What the extension page needs to know of the extension chosen.
const char* ExtensionQuery(std::int32_t variant) {
    switch (variant) {
        case CryptoProExtension:
            return "?p=cryptoPro";
        case InfotecsExtension:
            return "?p=iit";
        default:
            return "";
    }
}

// An address the configuration leaves empty has nothing to open, which counts as done;
// a host name alone is opened over https.
bool OpenInChosenBrowser(std::string_view where, const std::string& address, const char* query) {
    Log::WriteStage(where, Stage::Start);
    bool result = true;
    if (!address.empty()) {
        const auto browser = AppContext::Instance().ChosenBrowser();
        result = browser && browser->Open(WebAddress(address) + query);
    }
    Log::WriteStage(where, result ? Stage::Successful : Stage::Unsuccessful);
    return result;
}

}  // namespace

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

bool Configuration::CheckCryptoPro() const { return CheckCryptoPro(nullptr); }
bool Configuration::CheckBCO() const { return CheckBCO(nullptr); }
bool Configuration::InstallCryptoPro() const { return InstallCryptoPro(nullptr); }
bool Configuration::InstallBCO() const { return InstallBCO(nullptr); }

bool Configuration::CheckCryptoPro(const StatusReport& report) const {
    return CheckingPackages(CryptoProGroup, cryptoProPackages_, report);
}
bool Configuration::CheckBCO(const StatusReport& report) const {
    return CheckingPackages(BCOGroup, bcoPackages_, report);
}
bool Configuration::InstallCryptoPro(const StatusReport& report) const {
    return InstallingAndConfiguringPackages(CryptoProGroup, cryptoProPackages_, report);
}
bool Configuration::InstallBCO(const StatusReport& report) const {
    return InstallingAndConfiguringPackages(BCOGroup, bcoPackages_, report);
}

std::string Configuration::CheckWebBrowser() const {
    const auto browser = AppContext::Instance().ChosenBrowser();
    if (!browser) {
        // "doues't": spelled as log readers expect it.
        Log::Write("ChosenWebBrowser doues't exist", LogLevel::Warn);
        return {};
    }
    const auto entry = std::find_if(
        webBrowsers_.begin(), webBrowsers_.end(),
        [&](const WebBrowserEntry& candidate) { return candidate.type == browser->GetType(); });
    if (entry == webBrowsers_.end() || entry->minimumRequiredVersion.empty()) return {};

    const std::string subject =
        "Varnex::Core::Configuration::CheckWebBrowser: " +
        Quoted(LogSafe(browser->Name() + " " + entry->minimumRequiredVersion));
    Log::WriteStage(subject, Stage::Start);
    // In this order, so that the browser's own lines come before any about the minimum.
    const VersionNumbers installed = browser->Version();
    const VersionNumbers required = ToNumbers(entry->minimumRequiredVersion, '.');
    if (VersionAtLeast(installed, required)) return {};
    if (!entry->mandatoryDelivery) {
        Log::WriteStage(subject, Stage::Successful);
        return {};
    }
    Log::WriteStage(subject, Stage::Failed);
    return entry->directDownloadUrl.empty() ? Settings::BrowserFallbackHost()
                                            : entry->directDownloadUrl;
}

bool Configuration::InstallRootCerts() const {
    constexpr std::string_view where = "Varnex::Core::Configuration::InstallRootCerts";
    Log::WriteStage(where, Stage::Start);
    bool result = true;
    for (const std::string& url : machineRootCertsToAdd_) {
        const ErrorCode added =
            Crypto::Manager::AddCertToStore(url, Crypto::StoreKind::MachineRoot);
        result = added == ErrorCode::Success && result;
    }
    Log::WriteStage(where, result ? Stage::Successful : Stage::Unsuccessful);
    return result;
}

bool Configuration::InstallWebBrowserExtensions() const {
    return OpenInChosenBrowser("Varnex::Core::Configuration::InstallWebBrowserExtensions",
                               browserCheckUrl_,
                               ExtensionQuery(AppContext::Instance().ExtensionVariant()));
}

bool Configuration::OpenWebBrowserDownloadUrl() const {
    return OpenInChosenBrowser("Varnex::Core::Configuration::OpenWebBrowserDownloadUrl",
                               browserDownloadUrl_, "");
}

WebBrowser::Type Configuration::MainBrowserType() const {
    const auto main = std::find_if(webBrowsers_.begin(), webBrowsers_.end(),
                                   [](const WebBrowserEntry& entry) { return entry.mainBrowser; });
    return main == webBrowsers_.end() ? WebBrowser::Type::None : main->type;
}

}  // namespace Varnex::Core
