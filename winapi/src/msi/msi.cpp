// Windows Installer over the simulated machine's packages: the user-interface level of
// the process, and installation of what a package declares. Every installation is
// recorded in the machine's msi.log, with the level in effect, so that a test can tell
// whether the installation could have shown a dialog.
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "winapi/src/base/guarded.h"
#include "winapi/src/files/sharing.h"
#include "winapi/src/machine/machine.h"
#include "winapi/src/msi/installer_package.h"
#include "winapi/src/registry/registry_store.h"
#include "winapi/src/text/text.h"
#include "winapi/src/trust/signed_file.h"
#include "winapi/windows_api.h"

namespace fs = std::filesystem;
using namespace Varnex::WinApi;

namespace {

constexpr int LevelFlags = INSTALLUILEVEL_HIDECANCEL | INSTALLUILEVEL_PROGRESSONLY |
                           INSTALLUILEVEL_ENDDIALOG | INSTALLUILEVEL_SOURCERESONLY |
                           INSTALLUILEVEL_UACONLY;

bool IsLevel(INSTALLUILEVEL level) {
    const int base = level & ~LevelFlags;
    return base >= INSTALLUILEVEL_NOCHANGE && base <= INSTALLUILEVEL_FULL;
}

// The process's user interface: its level and the window that owns its dialogs.
class UserInterface {
public:
    INSTALLUILEVEL Set(INSTALLUILEVEL level, HWND* owner) {
        std::lock_guard<std::mutex> guard(lock_);
        const INSTALLUILEVEL previous = level_;
        if ((level & ~LevelFlags) != INSTALLUILEVEL_NOCHANGE) level_ = level;
        if (owner) std::swap(owner_, *owner);
        return previous;
    }

    INSTALLUILEVEL Level() {
        std::lock_guard<std::mutex> guard(lock_);
        return level_;
    }

private:
    std::mutex lock_;
    INSTALLUILEVEL level_ = INSTALLUILEVEL_DEFAULT;
    HWND owner_ = nullptr;
};

UserInterface& TheUserInterface() {
    static UserInterface userInterface;
    return userInterface;
}

void Record(const std::string& package, const std::string& commandLine) {
    std::ofstream log(Machine::Root() / "msi.log", std::ios::binary | std::ios::app);
    log << "ui=" << TheUserInterface().Level() << "\tpackage=" << package
        << "\tcommand=" << commandLine << "\n";
}

std::optional<std::string> ReadPackage(const std::string& path) {
    DWORD error = ERROR_SUCCESS;
    const auto host = Machine::HostPath(path, error);
    if (!host || !fs::is_regular_file(*host)) return std::nullopt;
    // Read as Windows Installer opens it: for reading, sharing reading.
    if (Sharing::Refusal(*host, Sharing::Read, Sharing::Read, Sharing::MachineLock())) {
        return std::nullopt;
    }
    std::ifstream file(*host, std::ios::binary);
    if (!file) return std::nullopt;
    std::stringstream text;
    text << file.rdbuf();  // an empty file sets the failure bit and is empty text
    // A signed package is still the package: the signature is not part of it, as a real
    // package's signature is not one of its tables.
    if (auto parts = SignedFile::Split(text.str())) return std::move(parts->content);
    return text.str();
}

std::vector<std::string> UninstallPath(const std::string& keyName) {
    return {"SOFTWARE", "Microsoft", "Windows", "CurrentVersion", "Uninstall", keyName};
}

std::vector<std::string> ProviderPath(const std::string& name) {
    return {"SOFTWARE", "Microsoft", "Cryptography", "Defaults", "Provider", name};
}

DWORD WriteRegistry(const InstallerPackage& package) {
    return RegistryStore::Modify(RegistryStore::Hive::LocalMachine, [&](RegistryNode& root) {
        bool created = false;
        for (const auto& entry : package.uninstallEntries) {
            RegistryNode& key = root.FindOrCreate(UninstallPath(entry.keyName), created);
            for (const auto& [name, text] : entry.values) {
                key.SetValue({name, REG_SZ, text + '\0'});
            }
        }
        for (const auto& provider : package.providers) {
            root.FindOrCreate(ProviderPath(provider.name), created)
                .SetValue({"Type", REG_DWORD, LittleEndianBytes(provider.type, 4)});
        }
        return ERROR_SUCCESS;
    });
}

// Puts the package's files and registry entries on the machine; a file outside the
// machine or one that cannot be written fails the installation before anything is kept
// in the registry.
UINT Install(const InstallerPackage& package, const std::string& packagePath) {
    for (const std::string& file : package.files) {
        DWORD error = ERROR_SUCCESS;
        const auto host = Machine::HostPath(file, error);
        if (!host) return ERROR_INSTALL_FAILURE;
        std::error_code failed;
        fs::create_directories(host->parent_path(), failed);
        std::ofstream(*host, std::ios::binary | std::ios::trunc)
            << "installed from " << packagePath << "\n";
        if (failed || !fs::is_regular_file(*host)) return ERROR_INSTALL_FAILURE;
    }
    return WriteRegistry(package) == ERROR_SUCCESS ? package.result : ERROR_INSTALL_FAILURE;
}

}  // namespace

INSTALLUILEVEL WINAPI MsiSetInternalUI(INSTALLUILEVEL dwUILevel, HWND* phWnd) {
    if (!IsLevel(dwUILevel)) return INSTALLUILEVEL_NOCHANGE;
    try {
        return TheUserInterface().Set(dwUILevel, phWnd);
    } catch (...) {
        return INSTALLUILEVEL_NOCHANGE;
    }
}

UINT WINAPI MsiInstallProductW(LPCWSTR szPackagePath, LPCWSTR szCommandLine) {
    return Guarded(ERROR_INSTALL_FAILURE, [&]() -> UINT {
        if (!szPackagePath) return ERROR_INVALID_PARAMETER;
        const auto path = Text::WideToUtf8(szPackagePath);
        const auto commandLine = Text::WideToUtf8(szCommandLine ? szCommandLine : L"");
        if (!path || !commandLine) return ERROR_INVALID_PARAMETER;
        Record(*path, *commandLine);
        const auto text = ReadPackage(*path);
        if (!text) return ERROR_INSTALL_PACKAGE_OPEN_FAILED;
        const auto package = InstallerPackage::Parse(*text);
        if (!package) return ERROR_INSTALL_PACKAGE_INVALID;
        return package->Installs() ? Install(*package, *path) : package->result;
    });
}
