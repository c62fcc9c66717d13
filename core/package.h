// One installable program named by the configuration. The Core knows its data, its kind
// and how its installer is fetched; the platform detects, installs and configures it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/core_status.h"
#include "core/progress.h"

namespace Varnex::Core {

// From the package tag, by exact comparison; Unknown for any other tag.
enum class PackageKind : std::int32_t {
    Unknown = 0,
    CryptoProCSP = 1,
    CryptoProCadesPlugin = 2,
    TrustPlugin = 3,
    RutokenDrivers = 4,
    RutokenPlugin = 5,
};

class Package {
public:
    // Values only some packages need: "httpMethod", "httpUrl", "productName",
    // "trustedSites", "trustedDomains".
    using ParameterMap = std::map<std::string, std::string>;

    virtual ~Package() = default;

    // Ok when present and at least the minimum version, else NotInstalled.
    virtual CoreStatus Detection() = 0;
    // Ok, DownloadFailed, InstallFailed or AlreadyInstalled.
    virtual CoreStatus Installing(const Progress& progress) = 0;
    // Ok or ConfigureFailed.
    virtual CoreStatus Configuring() = 0;

    PackageKind Kind() const;
    // The display name, then the version when there is one: the object of log lines.
    std::string FullName() const;

    // Fetches the installer: the crypto provider through its vendor, every other kind from
    // its direct address. Returns 0 on success; outPath, when given, receives the file.
    int Download(const Progress& progress, std::filesystem::path* outPath = nullptr);

    bool MandatoryDelivery() const { return mandatoryDelivery_; }
    bool Hide() const { return hide_; }
    const std::string& PackageTag() const { return packageTag_; }
    const std::string& DisplayName() const { return displayName_; }
    const std::string& DisplayNameEn() const { return displayNameEn_; }
    const std::string& GuiName() const { return guiName_; }
    const std::string& Version() const { return version_; }
    const std::string& MinimumRequiredVersion() const { return minimumRequiredVersion_; }
    const std::string& DirectUrl() const { return directUrl_; }
    const std::string& InstallerName() const { return installerName_; }
    const std::string& InstallerFlags() const { return installerFlags_; }
    const std::filesystem::path& ExistingCheckPath() const { return existingCheckPath_; }
    const ParameterMap& Parameters() const { return parameters_; }

    void SetMandatoryDelivery(bool value) { mandatoryDelivery_ = value; }
    void SetHide(bool value) { hide_ = value; }
    void SetPackageTag(std::string value) { packageTag_ = std::move(value); }
    void SetDisplayName(std::string value) { displayName_ = std::move(value); }
    void SetDisplayNameEn(std::string value) { displayNameEn_ = std::move(value); }
    void SetGuiName(std::string value) { guiName_ = std::move(value); }
    void SetVersion(std::string value) { version_ = std::move(value); }
    void SetMinimumRequiredVersion(std::string value) {
        minimumRequiredVersion_ = std::move(value);
    }
    void SetDirectUrl(std::string value) { directUrl_ = std::move(value); }
    void SetInstallerName(std::string value) { installerName_ = std::move(value); }
    void SetInstallerFlags(std::string value) { installerFlags_ = std::move(value); }
    void SetExistingCheckPath(std::filesystem::path value) {
        existingCheckPath_ = std::move(value);
    }
    void SetParameters(ParameterMap value) { parameters_ = std::move(value); }

private:
    int DownloadFromVendor(const Progress& progress, std::filesystem::path* outPath);

    bool mandatoryDelivery_ = false;
    bool hide_ = false;
    std::string packageTag_;
    std::string displayName_;
    std::string displayNameEn_;
    std::string guiName_;
    std::string version_;
    std::string minimumRequiredVersion_;
    std::string directUrl_;
    std::string installerName_;
    std::string installerFlags_;
    std::filesystem::path existingCheckPath_;
    ParameterMap parameters_;
};

using PackageList = std::vector<std::shared_ptr<Package>>;

}  // namespace Varnex::Core
