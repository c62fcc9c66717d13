// The Windows side of the vendor exchange: the vendor's root certificate is trusted before
// the exchange, which trusts what the machine trusts, and the distribution it brings is checked
// with the vendor's hash tool. It derives from the Qt bridge's exchange, so it lives beside it; it
// reaches Windows only through the platform layer.
#pragma once

#include <filesystem>
#include <string>

#include "platform/held_file.h"
#include "qdependent/crypto_pro_downloader.h"

namespace Varnex::Platform {

class CryptoProDownloader final : public QDependent::CryptoProDownloader {
public:
    Result Download(const Request& request) override;

    // Trusts the vendor's root certificate (embedded) on the local machine; only logs.
    static void SetupCSPCert();
    // Writes the embedded hash tool to VerifierPath() and holds it, so that the tool that
    // runs is the one written; not held when it cannot be written whole.
    static HeldFile DropVerifyBin();
    // The digest the hash tool prints for `filePath` with `alg`, or empty.
    static std::string GetSetupPkgHash(const std::filesystem::path& filePath,
                                       const std::string& alg);
    static bool Verify(const std::filesystem::path& filePath, const std::string& expected,
                       const std::string& alg);

    static std::filesystem::path VerifierPath();

protected:
    // None on Windows, where Qt trusts the machine's and the user's roots itself; on the
    // simulated machine, which keeps them apart from the host's authorities, those roots.
    QList<QSslCertificate> TrustedRoots() const override;
};

}  // namespace Varnex::Platform
