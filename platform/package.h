// A package of the configuration on Windows: whether it is present (its uninstall entry
// and version, or else a folder under the program-files folders or, for the crypto
// provider, its registration with CryptoAPI), its installation and its configuration.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "core/package.h"
#include "platform/command_line.h"

namespace Varnex::Platform {

class Package final : public Core::Package {
public:
    Core::CoreStatus Detection() override;
    Core::CoreStatus Installing(const Core::Progress& progress) override;
    Core::CoreStatus Configuring() override;

    // The first of "C:\Program Files\<relativePath>" and "C:\Program Files (x86)\<...>"
    // that is a folder with something in it; empty when neither is.
    static std::wstring FindSysPath(const std::wstring& relativePath);
    // Whether the CryptoPro GOST 2012 provider is registered.
    static bool FindCryptoProsSysProvider();

    // Starts the installer and waits until neither it nor a process it started directly
    // runs any more. `logText` gains the outcome and is logged. Ok or InstallFailed; the
    // exit code is not consulted.
    static Core::CoreStatus RunInstallerExe(std::string& logText, const std::wstring& program,
                                            const CommandLine& commandLine);

    // Tells the CryptoPro CSP that certificate stores accept parameters.
    static bool CryptoProEnableCertStoreParam();
    // Merges the sites into the CAdES plug-in's trusted sites.
    static bool CryptoProPlugAddTrustedSites(const std::set<std::string>& sites);
    // The package's parameter `key` split at spaces, without empty pieces.
    static std::vector<std::string> ParameterList(const Core::Package& package,
                                                  const std::string& key);

private:
    Core::CoreStatus InstallExecutable(const std::string& stage, const std::wstring& path);
    Core::CoreStatus InstallWithWindowsInstaller(const std::string& stage,
                                                 const std::wstring& path);
};

}  // namespace Varnex::Platform
