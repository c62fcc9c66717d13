// MultiByteToWideChar and WideCharToMultiByte for UTF-8 and the ANSI code page, and
// WideCharToMultiByte for the OEM code page.
#include <iconv.h>

#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "winapi/src/base/fail.h"
#include "winapi/src/text/text.h"
#include "winapi/windows_api.h"

using namespace Varnex::WinApi;

namespace {

// The code page may be asked for by its alias or by its number; both take the same path.
bool IsAnsi(UINT codePage) { return codePage == CP_ACP || codePage == Text::AnsiCodePage; }

constexpr UINT OemCodePage = 866;

bool IsOem(UINT codePage) { return codePage == CP_OEMCP || codePage == OemCodePage; }

// Code page 866 through the C library's converter, one character at a time so that each
// character it lacks becomes `defaultChar`.
std::optional<std::string> WideToOem(std::wstring_view wide, char defaultChar, bool& usedDefault) {
    // Wide input is in the host's own wchar_t form. Without such a converter there is no result at
    // all, which the caller reports as ERROR_NOT_SUPPORTED.
    const iconv_t converter = ::iconv_open("CP866", "WCHAR_T");
    if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string bytes;
    // A copy of each character, because iconv takes a pointer to non-const input.
    for (wchar_t c : wide) {
        char* in = reinterpret_cast<char*>(&c);
        std::size_t inLeft = sizeof c;
        char out[4];
        // iconv moves the pointers and lowers the counts, so they are set up anew for each
        // character.
        char* outNext = out;
        std::size_t outLeft = sizeof out;
        if (::iconv(converter, &in, &inLeft, &outNext, &outLeft) == static_cast<std::size_t>(-1)) {
            bytes += defaultChar;
            // Only ever set, never cleared: the caller must start it at false.
            usedDefault = true;
        } else {
            // outNext now stands just past the last byte written, so the range holds exactly this
            // character's bytes.
            bytes.append(out, outNext);
        }
    }
    ::iconv_close(converter);
    return bytes;
}

// The common size rules: a zero output size asks for the size needed, a smaller
// output fails with ERROR_INSUFFICIENT_BUFFER.
template <class Char>
int Deliver(const std::basic_string<Char>& result, Char* output, int outputSize) {
    // The terminating zero counts only if the input included it: "abc" passed with length -1 needs
    // 4, with length 3 it needs 3 and is delivered without a zero.
    const int needed = static_cast<int>(result.size());
    if (outputSize == 0) return needed;
    // Checked before the copy, so an output that is too small is left as it was.
    if (needed > outputSize) return Fail(ERROR_INSUFFICIENT_BUFFER);
    // Sizes are in characters but memcpy takes bytes, hence the factor.
    std::memcpy(output, result.data(), result.size() * sizeof(Char));
    return needed;
}

}  // namespace

int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCCH lpMultiByteStr, int cbMultiByte,
                               LPWSTR lpWideCharStr, int cchWideChar) {
    // A null output is allowed only together with size 0, the query for the size. The OEM code
    // page is refused in this direction.
    if (!lpMultiByteStr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 ||
        (!lpWideCharStr && cchWideChar != 0) || (!IsAnsi(CodePage) && CodePage != CP_UTF8)) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    // -1: up to and with the terminating zero.
    const std::string_view input(lpMultiByteStr, cbMultiByte == -1
                                                     ? std::strlen(lpMultiByteStr) + 1
                                                     : static_cast<std::size_t>(cbMultiByte));
    // No byte of the ANSI code page is invalid, so MB_ERR_INVALID_CHARS changes nothing there.
    if (IsAnsi(CodePage)) return Deliver(Text::AnsiToWide(input), lpWideCharStr, cchWideChar);
    const auto wide = Text::Utf8ToWide(
        input, (dwFlags & MB_ERR_INVALID_CHARS) ? Text::Invalid::Fail : Text::Invalid::Replace);
    if (!wide) return Fail(ERROR_NO_UNICODE_TRANSLATION);
    return Deliver(*wide, lpWideCharStr, cchWideChar);
}

int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWCH lpWideCharStr, int cchWideChar,
                               LPSTR lpMultiByteStr, int cbMultiByte, LPCCH lpDefaultChar,
                               LPBOOL lpUsedDefaultChar) {
    // The code page is not checked here; an unknown one falls through to the last branch below.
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
        bytes = Text::WideToUtf8(
            input, (dwFlags & WC_ERR_INVALID_CHARS) ? Text::Invalid::Fail : Text::Invalid::Replace);
        if (!bytes) return Fail(ERROR_NO_UNICODE_TRANSLATION);
    } else if (IsAnsi(CodePage)) {
        bool usedDefault = false;
        // A character replaced by its best fit does not count as a default one, so with
        // WC_NO_BEST_FIT_CHARS the same text may report a default character where it did not
        // before.
        const Text::BestFit bestFit =
            (dwFlags & WC_NO_BEST_FIT_CHARS) ? Text::BestFit::Skip : Text::BestFit::Use;
        bytes =
            Text::WideToAnsi(input, lpDefaultChar ? *lpDefaultChar : '?', bestFit, &usedDefault);
        // Stored before Deliver runs, so the caller learns it from a size query or a failed
        // delivery too.
        if (lpUsedDefaultChar) *lpUsedDefaultChar = usedDefault ? TRUE : FALSE;
    } else if (IsOem(CodePage)) {
        bool usedDefault = false;
        // No best fit here, whatever dwFlags says: a character the code page lacks goes straight
        // to the default one.
        bytes = WideToOem(input, lpDefaultChar ? *lpDefaultChar : '?', usedDefault);
        if (!bytes) return Fail(ERROR_NOT_SUPPORTED);
        if (lpUsedDefaultChar) *lpUsedDefaultChar = usedDefault ? TRUE : FALSE;
    } else {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    // Every branch that gets here has filled `bytes`; the others have returned.
    return Deliver(*bytes, lpMultiByteStr, cbMultiByte);
}
