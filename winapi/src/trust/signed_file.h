// The signature the simulated machine's installers carry (winapi/README.md: "Signed installers"):
// the file's content, then a DER PKCS #7 detached signature over that content, then a
// trailer of 8 bytes "VARNEXSG" and the signature's length, 4 bytes little-endian.
#pragma once

#include <optional>
#include <string>

namespace Varnex::WinApi::SignedFile {

struct Parts {
    std::string content;
    std::string signature;  // DER
};

// The content and the signature; nothing when the file carries no trailer or its length
// does not fit the file.
std::optional<Parts> Split(const std::string& file);

// The signed file: `content`, `signature` and the trailer.
std::string Join(const std::string& content, const std::string& signature);

}  // namespace Varnex::WinApi::SignedFile
