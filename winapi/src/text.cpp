/*
 * Converts text between UTF-8, wchar_t and Windows-1251 through one loop around iconv. The
 * conversions that involve the code page pass a replacement and carry on past bad input, while
 * those between UTF-8 and wchar_t pass none and give up at the first invalid sequence. Text bound
 * for the code page goes through wchar_t first. Each conversion opens its own descriptor, so calls
 * share no state.
 */
#include "winapi/src/text.h"

#include <iconv.h>

#include <cerrno>
#include <memory>

namespace Varnex::WinApi::Text {
namespace {

// Lets a unique_ptr close the descriptor on every way out of Convert.
struct IconvCloser {
    void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};

// Converts with glibc's iconv. On an invalid sequence it either gives up or, when a
// replacement is given, emits it and skips one input unit.
std::optional<std::string> Convert(const char* to, const char* from, std::string_view input,
                                   std::size_t unit, std::string_view replacement,
                                   bool* replaced = nullptr) {
    std::unique_ptr<void, IconvCloser> cd(iconv_open(to, from));
    // iconv_open reports failure as -1, which is not null, so the pointer has to be released or
    // its deleter would close an invalid descriptor.
    if (cd.get() == reinterpret_cast<void*>(-1)) {
        cd.release();
        return std::nullopt;
    }
    std::string out;
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    char buffer[1024];
    // iconv moves `in` and `inLeft` past what it has converted, so each pass resumes where the
    // last one stopped, with an empty buffer.
    while (inLeft > 0) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t rc =
            iconv(static_cast<iconv_t>(cd.get()), &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, outPtr);
        if (rc != static_cast<std::size_t>(-1)) continue;
        // A full buffer is no error in the input; its content is already appended.
        if (errno == E2BIG) continue;
        if (replacement.empty()) return std::nullopt;
        out.append(replacement);
        if (replaced) *replaced = true;
        // Limited to what is left, as the input may end in the middle of a unit.
        const std::size_t skip = std::min(unit, inLeft);
        in += skip;
        inLeft -= skip;
    }
    return out;
}

}  // namespace

std::string AnsiToUtf8(std::string_view ansi) {
    return *Convert("UTF-8", "WINDOWS-1251", ansi, 1, "\xEF\xBF\xBD");
}

std::string Utf8ToAnsi(std::string_view utf8, bool* usedDefaultChar) {
    if (usedDefaultChar) *usedDefaultChar = false;
    // Convert through UTF-32 so that one unmappable character becomes exactly one '?'.
    const auto wide = Utf8ToWide(utf8);
    // Invalid UTF-8 gives an empty string, with the flag still false.
    if (!wide) return {};
    const std::string_view bytes(reinterpret_cast<const char*>(wide->data()),
                                 wide->size() * sizeof(wchar_t));
    // The unit is a whole wchar_t, so a Chinese character of three UTF-8 bytes gives one '?' and
    // not three.
    return *Convert("WINDOWS-1251", "WCHAR_T", bytes, sizeof(wchar_t), "?", usedDefaultChar);
}

std::optional<std::wstring> Utf8ToWide(std::string_view utf8) {
    const auto bytes = Convert("WCHAR_T", "UTF-8", utf8, 1, {});
    if (!bytes) return std::nullopt;
    // Convert returns raw bytes, so the length is divided back into characters.
    return std::wstring(reinterpret_cast<const wchar_t*>(bytes->data()),
                        bytes->size() / sizeof(wchar_t));
}

std::optional<std::string> WideToUtf8(std::wstring_view wide) {
    const std::string_view bytes(reinterpret_cast<const char*>(wide.data()),
                                 wide.size() * sizeof(wchar_t));
    return Convert("UTF-8", "WCHAR_T", bytes, sizeof(wchar_t), {});
}

}  // namespace Varnex::WinApi::Text
