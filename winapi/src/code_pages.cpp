// MultiByteToWideChar and WideCharToMultiByte for UTF-8 and the ANSI code page.
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>

#include "winapi/src/text.h"
#include "winapi/src/utf8.h"
#include "winapi/windows_api.h"

using namespace Varnex::WinApi;

namespace {

constexpr wchar_t Replacement = 0xFFFD;

// Windows-1251 both ways, built once from the stand-in's own conversion.
class AnsiTable {
public:
    static const AnsiTable& Instance() {
        static const AnsiTable table;
        return table;
    }

    // U+FFFD for the one byte the code page leaves undefined.
    wchar_t ToWide(unsigned char byte) const { return toWide_[byte]; }

    std::optional<char> FromWide(wchar_t c) const {
        if (c < 0x80) return static_cast<char>(c);
        const auto found = fromWide_.find(c);
        if (found == fromWide_.end()) return std::nullopt;
        return found->second;
    }

private:
    AnsiTable() {
        for (int byte = 0; byte < 256; ++byte) {
            const std::string utf8 = Text::AnsiToUtf8(std::string(1, static_cast<char>(byte)));
            const Utf8::Sequence sequence = Utf8::Decode(utf8, 0);
            toWide_[byte] =
                sequence.length ? static_cast<wchar_t>(sequence.codePoint) : Replacement;
            if (toWide_[byte] != Replacement) fromWide_[toWide_[byte]] = static_cast<char>(byte);
        }
    }

    wchar_t toWide_[256] = {};
    std::unordered_map<wchar_t, char> fromWide_;
};

bool IsAnsi(UINT codePage) { return codePage == CP_ACP || codePage == Text::AnsiCodePage; }

// Nothing when `strict` and the text holds an invalid sequence; else each invalid byte
// becomes U+FFFD.
std::optional<std::wstring> Decode(UINT codePage, std::string_view bytes, bool strict) {
    std::wstring wide;
    wide.reserve(bytes.size());
    if (IsAnsi(codePage)) {
        for (const char byte : bytes) {
            wide += AnsiTable::Instance().ToWide(static_cast<unsigned char>(byte));
            if (strict && wide.back() == Replacement) return std::nullopt;
        }
        return wide;
    }
    for (std::size_t at = 0; at < bytes.size();) {
        const Utf8::Sequence sequence = Utf8::Decode(bytes, at);
        if (sequence.length == 0 && strict) return std::nullopt;
        wide += sequence.length ? static_cast<wchar_t>(sequence.codePoint) : Replacement;
        at += sequence.length ? sequence.length : 1;
    }
    return wide;
}

bool IsScalarValue(wchar_t c) {
    const auto value = static_cast<std::uint32_t>(c);
    return value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
}

std::optional<std::string> EncodeUtf8(std::wstring_view wide, bool strict) {
    std::wstring valid(wide);
    for (wchar_t& c : valid) {
        if (IsScalarValue(c)) continue;
        if (strict) return std::nullopt;
        c = Replacement;
    }
    return Text::WideToUtf8(valid);
}

std::string EncodeAnsi(std::wstring_view wide, char defaultChar, bool& usedDefault) {
    std::string bytes;
    bytes.reserve(wide.size());
    for (const wchar_t c : wide) {
        const auto byte = AnsiTable::Instance().FromWide(c);
        usedDefault = usedDefault || !byte;
        bytes += byte.value_or(defaultChar);
    }
    return bytes;
}

// The common size rules: a zero output size asks for the size needed, a smaller
// output fails with ERROR_INSUFFICIENT_BUFFER.
template <class Char>
int Deliver(const std::basic_string<Char>& result, Char* output, int outputSize) {
    const int needed = static_cast<int>(result.size());
    if (outputSize == 0) return needed;
    if (needed > outputSize) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(output, result.data(), result.size() * sizeof(Char));
    return needed;
}

int Fail(DWORD error) {
    SetLastError(error);
    return 0;
}

}  // namespace

int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCCH lpMultiByteStr, int cbMultiByte,
                               LPWSTR lpWideCharStr, int cchWideChar) {
    if (!lpMultiByteStr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 ||
        (!lpWideCharStr && cchWideChar != 0) || (!IsAnsi(CodePage) && CodePage != CP_UTF8)) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    // -1: up to and with the terminating zero.
    const std::string_view input(lpMultiByteStr, cbMultiByte == -1
                                                     ? std::strlen(lpMultiByteStr) + 1
                                                     : static_cast<std::size_t>(cbMultiByte));
    const auto wide = Decode(CodePage, input, (dwFlags & MB_ERR_INVALID_CHARS) != 0);
    if (!wide) return Fail(ERROR_NO_UNICODE_TRANSLATION);
    return Deliver(*wide, lpWideCharStr, cchWideChar);
}

int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWCH lpWideCharStr, int cchWideChar,
                               LPSTR lpMultiByteStr, int cbMultiByte, LPCCH lpDefaultChar,
                               LPBOOL lpUsedDefaultChar) {
    if (!lpWideCharStr || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 ||
        (!lpMultiByteStr && cbMultiByte != 0)) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    const std::wstring_view input(lpWideCharStr, cchWideChar == -1
                                                     ? std::wcslen(lpWideCharStr) + 1
                                                     : static_cast<std::size_t>(cchWideChar));
    std::optional<std::string> bytes;
    if (CodePage == CP_UTF8) {
        // UTF-8 has no default character.
        if (lpDefaultChar || lpUsedDefaultChar) return Fail(ERROR_INVALID_PARAMETER);
        bytes = EncodeUtf8(input, (dwFlags & WC_ERR_INVALID_CHARS) != 0);
        if (!bytes) return Fail(ERROR_NO_UNICODE_TRANSLATION);
    } else if (IsAnsi(CodePage)) {
        bool usedDefault = false;
        bytes = EncodeAnsi(input, lpDefaultChar ? *lpDefaultChar : '?', usedDefault);
        if (lpUsedDefaultChar) *lpUsedDefaultChar = usedDefault ? TRUE : FALSE;
    } else {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    return Deliver(*bytes, lpMultiByteStr, cbMultiByte);
}
