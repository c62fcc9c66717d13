// What varnex-sign does: signs a file as the simulated machine's installers are signed
// (winapi/README.md: "Signed installers"), and makes a test publisher to sign with.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace Varnex::Tools::Sign {

struct Signer {
    std::filesystem::path certificate;           // PEM
    std::filesystem::path key;                   // PEM
    std::optional<std::filesystem::path> chain;  // PEM certificates the signature carries
};

// Appends the signature to `file` in place. Nothing on success, else why it failed; a
// file that is already signed is refused.
std::optional<std::string> SignFile(const std::filesystem::path& file, const Signer& signer);

// Writes into `folder` a test root authority (root.pem, root.der, root-key.pem) and a
// code-signing publisher it certifies (publisher.pem, publisher-key.pem).
std::optional<std::string> MakePublisher(const std::filesystem::path& folder);

}  // namespace Varnex::Tools::Sign
