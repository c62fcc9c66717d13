// The simulated machine's Windows Installer package: a text file that declares what the
// installation puts on the machine and the result Windows Installer gives (winapi/README.md:
// "Windows Installer packages").
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "winapi/standin/base.h"

namespace Varnex::WinApi {

struct InstallerPackage {
    struct UninstallEntry {
        std::string keyName;
        std::vector<std::pair<std::string, std::string>> values;  // REG_SZ name and text
    };
    struct Provider {
        std::string name;
        DWORD type = 0;
    };

    std::vector<UninstallEntry> uninstallEntries;
    std::vector<std::string> files;  // Windows paths
    std::vector<Provider> providers;
    UINT result = ERROR_SUCCESS;

    // Nothing when `text` (UTF-8) is not such a package.
    static std::optional<InstallerPackage> Parse(const std::string& text);

    // Whether Windows Installer put the product on the machine with this result.
    bool Installs() const;
};

}  // namespace Varnex::WinApi
