// What the bank's config.json says: the packages and their groups, the accepted browsers,
// the addresses of the browser checks and the root certificates to add; and what the
// wizard does with it. The operations run on the worker thread and log each step.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/package.h"
#include "core/package_operations.h"
#include "core/web_browser.h"

namespace Varnex::Core {

// One browser the bank accepts.
struct WebBrowserEntry {
    WebBrowser::Type type = WebBrowser::Type::None;
    std::string name;
    std::string minimumRequiredVersion;
    std::string directDownloadUrl;
    bool mandatoryDelivery = false;
    std::shared_ptr<Package> installPackage;  // kept with the entry; may be empty
    bool mainBrowser = false;
};

// A package that belongs to several groups is one object shared by their lists.
class Configuration {
public:
    const std::string& BrowserCheckUrl() const;
    const std::string& BrowserCheckSignUrl() const;
    const std::string& ManuallyConfigurationUrl() const;
    const std::string& BrowserDownloadUrl() const;
    const PackageList& Packages() const;
    const PackageList& CryptoProPackages() const;
    const PackageList& BcoPackages() const;
    const PackageList& RutokenPackages() const;
    const std::vector<WebBrowserEntry>& WebBrowsers() const;
    const std::vector<std::string>& MachineRootCertsToAdd() const;

    void SetBrowserCheckUrl(std::string value);
    void SetBrowserCheckSignUrl(std::string value);
    void SetManuallyConfigurationUrl(std::string value);
    void SetBrowserDownloadUrl(std::string value);
    void SetPackages(PackageList value);
    void SetCryptoProPackages(PackageList value);
    void SetBcoPackages(PackageList value);
    void SetRutokenPackages(PackageList value);
    void SetWebBrowsers(std::vector<WebBrowserEntry> value);
    void SetMachineRootCertsToAdd(std::vector<std::string> value);

    // The groups "CryptoPro" and "BCO", checked or installed and configured, unreported, or
    // with `report` hearing of each package as it goes.
    bool CheckCryptoPro() const;
    bool CheckBCO() const;
    bool InstallCryptoPro() const;
    bool InstallBCO() const;
    bool CheckCryptoPro(const StatusReport& report) const;
    bool CheckBCO(const StatusReport& report) const;
    bool InstallCryptoPro(const StatusReport& report) const;
    bool InstallBCO(const StatusReport& report) const;

    // Empty when the chosen browser will do; otherwise where a newer one can be had.
    std::string CheckWebBrowser() const;
    // Adds every certificate of machineRootCertsToAdd to the machine's root store; the
    // rest are still tried after one fails.
    bool InstallRootCerts() const;
    // Opens the extension page in the chosen browser, marked for the chosen extension.
    bool InstallWebBrowserExtensions() const;
    bool OpenWebBrowserDownloadUrl() const;
    // The type of the first browser entry marked main; None when there is none.
    WebBrowser::Type MainBrowserType() const;

private:
    std::string browserCheckUrl_;
    std::string browserCheckSignUrl_;
    std::string manuallyConfigurationUrl_;
    std::string browserDownloadUrl_;
    PackageList packages_;
    PackageList cryptoProPackages_;
    PackageList bcoPackages_;
    PackageList rutokenPackages_;
    std::vector<WebBrowserEntry> webBrowsers_;
    std::vector<std::string> machineRootCertsToAdd_;
};

}  // namespace Varnex::Core
