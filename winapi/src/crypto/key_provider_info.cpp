/*
 * Converts between an Info and one byte string whose fixed header points to the names behind it.
 * Writing reserves the header, appends each name and then fills in its offset; parsing follows
 * those offsets back. Numbers are put together byte by byte, so the layout does not depend on the
 * host's byte order.
 */
#include "winapi/src/crypto/key_provider_info.h"

#include <cstdint>

#include "winapi/src/text/text.h"

namespace Varnex::WinApi::KeyProviderInfo {
namespace {

constexpr std::size_t HeaderSize = 7 * 4;

// Overwrites four bytes that must already be there; it does not grow the string.
void PutDword(std::string& bytes, std::size_t at, DWORD value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

DWORD GetDword(const std::string& bytes, std::size_t at) {
    DWORD value = 0;
    for (std::size_t i = 4; i-- > 0;)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// Appends the UTF-16LE text with its terminator; its offset.
DWORD AppendText(std::string& bytes, const std::string& utf8) {
    // Taken before anything is appended, so it is where the text will begin: 28 for the first
    // name, right after the header.
    const auto offset = static_cast<DWORD>(bytes.size());
    const std::wstring wide = Text::Utf8ToWide(utf8, Text::Invalid::Replace).value_or(L"");
    for (const wchar_t character : wide) {
        // Beyond the Basic Multilingual Plane a character takes a surrogate pair.
        auto code = static_cast<std::uint32_t>(character);
        std::uint16_t units[2] = {static_cast<std::uint16_t>(code), 0};
        int count = 1;
        if (code > 0xFFFF) {
            // For U+1F600 this leaves 0xF600, whose upper ten bits give the unit D83D and lower
            // ten DE00.
            code -= 0x10000;
            units[0] = static_cast<std::uint16_t>(0xD800 + (code >> 10));
            units[1] = static_cast<std::uint16_t>(0xDC00 + (code & 0x3FF));
            count = 2;
        }
        for (int i = 0; i < count; ++i) {
            bytes += static_cast<char>(units[i] & 0xFF);
            bytes += static_cast<char>(units[i] >> 8);
        }
    }
    bytes.append(2, '\0');
    return offset;
}

// Reads units up to the terminator. Text that reaches the end of the bytes without one yields
// nothing, while offset 0 yields an empty name.
std::optional<std::string> TextAt(const std::string& bytes, DWORD offset) {
    if (offset == 0) return std::string();
    std::wstring wide;
    for (std::size_t at = offset;; at += 2) {
        if (at + 2 > bytes.size()) return std::nullopt;
        std::uint32_t unit = static_cast<unsigned char>(bytes[at]) |
                             static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1]))
                                 << 8;
        if (unit == 0) break;
        // A high surrogate joins the next unit only when that is a low one. A lone one is kept as
        // it is and left to the Replace conversion below.
        if (unit >= 0xD800 && unit < 0xDC00 && at + 4 <= bytes.size()) {
            const std::uint32_t low =
                static_cast<unsigned char>(bytes[at + 2]) |
                static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 8;
            if (low >= 0xDC00 && low < 0xE000) {
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                at += 2;
            }
        }
        wide += static_cast<wchar_t>(unit);
    }
    return Text::WideToUtf8(wide, Text::Invalid::Replace);
}

}  // namespace

std::string Write(const Info& info) {
    std::string bytes(HeaderSize, '\0');
    // AppendText finishes before PutDword starts, so the string has already grown when the offset
    // is stored. With the container "AB" the provider starts at 28 + 6 = 34. An empty name still
    // gets an offset, to a bare terminator.
    PutDword(bytes, 0, AppendText(bytes, info.container));
    PutDword(bytes, 4, AppendText(bytes, info.provider));
    PutDword(bytes, 8, info.providerType);
    PutDword(bytes, 12, info.flags);
    PutDword(bytes, 16, 0);
    PutDword(bytes, 20, 0);
    PutDword(bytes, 24, info.keySpec);
    return bytes;
}

std::optional<Info> Parse(const std::string& bytes) {
    // GetDword does not check bounds, so the whole header has to be there first.
    if (bytes.size() < HeaderSize) return std::nullopt;
    auto container = TextAt(bytes, GetDword(bytes, 0));
    auto provider = TextAt(bytes, GetDword(bytes, 4));
    if (!container || !provider) return std::nullopt;
    return Info{std::move(*container), std::move(*provider), GetDword(bytes, 8),
                GetDword(bytes, 12), GetDword(bytes, 24)};
}

}  // namespace Varnex::WinApi::KeyProviderInfo
