// A package of the configuration on Windows: whether it is present (its uninstall entry
// and version, or else a folder under the program-files folders or, for the crypto
// provider, its registration with CryptoAPI), its installation and its configuration.
#pragma once

#include <string>

#include "core/package.h"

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
};

}  // namespace Varnex::Platform
