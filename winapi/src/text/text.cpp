/*
 * Converts text between UTF-8, wchar_t and Windows-1251 with its own tables. Wide text is the hub:
 * both conversions between UTF-8 and the code page are made of two steps through it. The caller
 * chooses whether invalid Unicode ends the conversion or becomes U+FFFD, and whether a character
 * missing from the code page may take a similar one's byte. The one shared state is a reverse map
 * of the code page, built on first use and constant afterwards.
 */
#include "winapi/src/text/text.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <unordered_map>

#include "winapi/src/text/ansi_best_fit.h"
#include "winapi/src/text/utf8.h"

namespace Varnex::WinApi::Text {
namespace {

constexpr wchar_t Replacement = 0xFFFD;

// Windows-1251 from 0x80 to 0xBF, where Windows maps the one byte the standard leaves
// undefined, 0x98, to U+0098; 0xC0 to 0xFF are U+0410 to U+044F in order.
constexpr wchar_t AnsiUpperHalf[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409,
    0x2039, 0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0,
    0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB,
    0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6,
    0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};

// Covers all 256 bytes in three ranges: 0x41 stays as it is, 0x80 is entry 0 of the table, U+0402,
// and 0xFF is 0x0410 + 0x3F, U+044F.
wchar_t AnsiCharacter(unsigned char byte) {
    if (byte < 0x80) return byte;
    if (byte >= 0xC0) return static_cast<wchar_t>(0x0410 + (byte - 0xC0));
    return AnsiUpperHalf[byte - 0x80];
}

// Built by running AnsiCharacter over the upper half, so the two directions cannot drift apart.
// ASCII is left out because AnsiByte handles it first. A static local is initialised once, even
// with several threads.
const std::unordered_map<wchar_t, char>& AnsiBytes() {
    static const auto bytes = [] {
        std::unordered_map<wchar_t, char> map;
        for (int byte = 0x80; byte <= 0xFF; ++byte) {
            map[AnsiCharacter(static_cast<unsigned char>(byte))] = static_cast<char>(byte);
        }
        return map;
    }();
    return bytes;
}

// The byte that stands for `c`: its own, else its best fit when allowed.
std::optional<char> AnsiByte(wchar_t c, BestFit bestFit) {
    // wchar_t is signed on some platforms, where a negative value would pass the second test
    // alone.
    if (c >= 0 && c < 0x80) return static_cast<char>(c);
    const auto own = AnsiBytes().find(c);
    if (own != AnsiBytes().end()) return own->second;
    if (bestFit == BestFit::Skip) return std::nullopt;
    const auto fit = std::lower_bound(
        std::begin(AnsiBestFit), std::end(AnsiBestFit), c,
        [](const BestFitMapping& mapping, wchar_t wanted) { return mapping.character < wanted; });
    // lower_bound stops at the first entry not below `c`, which may be a different character, so
    // equality is checked. The table must be sorted by `character`.
    if (fit == std::end(AnsiBestFit) || fit->character != c) return std::nullopt;
    return static_cast<char>(fit->byte);
}

// The cast turns negative values into large ones, which the upper limit then rejects. Surrogates,
// 0xD800 to 0xDFFF, are not characters in their own right.
bool IsScalarValue(wchar_t c) {
    const auto value = static_cast<std::uint32_t>(c);
    return value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
}

}  // namespace

std::wstring AnsiToWide(std::string_view ansi) {
    std::wstring wide;
    wide.reserve(ansi.size());
    for (const char byte : ansi) wide += AnsiCharacter(static_cast<unsigned char>(byte));
    return wide;
}

// Each wchar_t gives exactly one byte, so the result is as long as the input.
std::string WideToAnsi(std::wstring_view wide, char defaultChar, BestFit bestFit,
                       bool* usedDefaultChar) {
    if (usedDefaultChar) *usedDefaultChar = false;
    std::string ansi;
    ansi.reserve(wide.size());
    for (const wchar_t c : wide) {
        const std::optional<char> byte = AnsiByte(c, bestFit);
        ansi += byte.value_or(defaultChar);
        // Set for a missing character and not by comparing bytes, so a real '?' in the text does
        // not count as a replacement.
        if (!byte && usedDefaultChar) *usedDefaultChar = true;
    }
    return ansi;
}

std::optional<std::wstring> Utf8ToWide(std::string_view utf8, Invalid invalid) {
    std::wstring wide;
    wide.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        const Utf8::Sequence sequence = Utf8::Decode(utf8, at);
        if (sequence.length == 0 && invalid == Invalid::Fail) return std::nullopt;
        wide += sequence.length ? static_cast<wchar_t>(sequence.codePoint) : Replacement;
        // A bad byte is skipped alone and decoding resumes at the next: 'a', 0xFF, 'b' becomes
        // 'a', U+FFFD, 'b'. Moving by at least 1 keeps the loop from standing still.
        at += sequence.length ? sequence.length : 1;
    }
    return wide;
}

std::optional<std::string> WideToUtf8(std::wstring_view wide, Invalid invalid) {
    std::string utf8;
    // A lower bound; the string grows where characters take two to four bytes.
    utf8.reserve(wide.size());
    for (const wchar_t c : wide) {
        if (IsScalarValue(c)) {
            Utf8::Append(utf8, static_cast<char32_t>(c));
        } else if (invalid == Invalid::Fail) {
            return std::nullopt;
        } else {
            Utf8::Append(utf8, Replacement);
        }
    }
    return utf8;
}

std::string AnsiToUtf8(std::string_view ansi) {
    // The result can be dereferenced unchecked because Replace never returns nothing; the same
    // holds for Utf8ToWide below.
    return *WideToUtf8(AnsiToWide(ansi), Invalid::Replace);
}

// Invalid UTF-8 does not fail: each bad byte passes through as U+FFFD, which has no byte of its
// own in the code page.
std::string Utf8ToAnsi(std::string_view utf8, bool* usedDefaultChar) {
    return WideToAnsi(*Utf8ToWide(utf8, Invalid::Replace), '?', BestFit::Use, usedDefaultChar);
}

}  // namespace Varnex::WinApi::Text
