#include "winapi/src/trust/signed_file.h"

#include <cstdint>

namespace Varnex::WinApi::SignedFile {
namespace {

constexpr char Magic[] = "VARNEXSG";
constexpr std::size_t MagicSize = sizeof Magic - 1;
constexpr std::size_t TrailerSize = MagicSize + 4;

}  // namespace

std::optional<Parts> Split(const std::string& file) {
    if (file.size() < TrailerSize) return std::nullopt;
    const std::size_t trailer = file.size() - TrailerSize;
    if (file.compare(trailer, MagicSize, Magic) != 0) return std::nullopt;
    std::uint32_t length = 0;
    for (int i = 3; i >= 0; --i) {
        length = length << 8 | static_cast<unsigned char>(file[trailer + MagicSize + i]);
    }
    if (length == 0 || length > trailer) return std::nullopt;
    return Parts{file.substr(0, trailer - length), file.substr(trailer - length, length)};
}

std::string Join(const std::string& content, const std::string& signature) {
    std::string file = content + signature + Magic;
    const auto length = static_cast<std::uint32_t>(signature.size());
    for (int i = 0; i < 4; ++i) file.push_back(static_cast<char>(length >> (8 * i) & 0xFF));
    return file;
}

}  // namespace Varnex::WinApi::SignedFile
