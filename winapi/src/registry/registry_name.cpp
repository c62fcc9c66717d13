#include "winapi/src/registry/registry_name.h"

#include <langinfo.h>
#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <cstring>

#include "winapi/src/text/utf8.h"

namespace Varnex::WinApi::RegistryName {
namespace {

// Case mapping comes from a UTF-8 locale, whichever locale the program runs in: C.UTF-8,
// else the one the environment names. Without either (a system with no locales
// installed) only ASCII letters fold; a registry call must not fail for that.
locale_t UnicodeLocale() {
    static const locale_t locale = [] {
        for (const char* name : {"C.UTF-8", ""}) {
            const locale_t created = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(0));
            if (!created) continue;
            if (std::strcmp(nl_langinfo_l(CODESET, created), "UTF-8") == 0) return created;
            freelocale(created);
        }
        return static_cast<locale_t>(0);
    }();
    return locale;
}

// The next code point. A byte that starts no valid sequence stands for itself above the
// Unicode range, so that any bytes compare consistently.
char32_t NextCodePoint(std::string_view text, std::size_t& at) {
    const Utf8::Sequence sequence = Utf8::Decode(text, at);
    if (sequence.length == 0) return 0x110000 + static_cast<unsigned char>(text[at++]);
    at += sequence.length;
    return sequence.codePoint;
}

char32_t Folded(char32_t point) {
    if (point < 0x80) return (point >= 'A' && point <= 'Z') ? point + 0x20 : point;
    const locale_t locale = UnicodeLocale();
    if (point > 0x10FFFF || !locale) return point;
    return static_cast<char32_t>(towlower_l(static_cast<wint_t>(point), locale));
}

}  // namespace

int Compare(std::string_view left, std::string_view right) {
    std::size_t l = 0;
    std::size_t r = 0;
    while (l < left.size() && r < right.size()) {
        const char32_t a = Folded(NextCodePoint(left, l));
        const char32_t b = Folded(NextCodePoint(right, r));
        if (a != b) return a < b ? -1 : 1;
    }
    if (l < left.size()) return 1;
    if (r < right.size()) return -1;
    return 0;
}

bool Equal(std::string_view left, std::string_view right) { return Compare(left, right) == 0; }

std::optional<std::vector<std::string>> SplitPath(std::string_view path) {
    if (!path.empty() && path.front() == '\\') return std::nullopt;
    std::vector<std::string> components;
    while (!path.empty()) {
        const std::size_t end = std::min(path.find('\\'), path.size());
        if (end > 0) components.emplace_back(path.substr(0, end));
        path.remove_prefix(std::min(end + 1, path.size()));
    }
    return components;
}

std::string JoinPath(const std::vector<std::string>& components) {
    std::string path;
    for (const std::string& component : components) {
        if (!path.empty()) path += '\\';
        path += component;
    }
    return path;
}

}  // namespace Varnex::WinApi::RegistryName
