#include "winapi/src/files/wildcard.h"

#include <algorithm>
#include <vector>

#include "winapi/src/registry/registry_name.h"
#include "winapi/src/text/utf8.h"

namespace Varnex::WinApi::Wildcard {
namespace {

// The text one character at a time; a byte that starts no valid sequence is one.
std::vector<std::string_view> Characters(std::string_view text) {
    std::vector<std::string_view> characters;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = std::max<std::size_t>(Utf8::Decode(text, at).length, 1);
        characters.push_back(text.substr(at, length));
        at += length;
    }
    return characters;
}

}  // namespace

bool HasWildcards(std::string_view pattern) {
    return pattern.find_first_of("*?") != std::string_view::npos;
}

bool Matches(std::string_view pattern, std::string_view name) {
    if (pattern == "*.*") pattern = "*";
    const std::vector<std::string_view> wanted = Characters(pattern);
    const std::vector<std::string_view> given = Characters(name);
    // On a mismatch, the last '*' seen takes one more character and matching resumes.
    std::size_t w = 0;
    std::size_t g = 0;
    std::size_t star = wanted.size();
    std::size_t resume = 0;
    while (g < given.size()) {
        if (w < wanted.size() && wanted[w] == "*") {
            star = w++;
            resume = g;
        } else if (w < wanted.size() &&
                   (wanted[w] == "?" || RegistryName::Equal(wanted[w], given[g]))) {
            ++w;
            ++g;
        } else if (star < wanted.size()) {
            w = star + 1;
            g = ++resume;
        } else {
            return false;
        }
    }
    while (w < wanted.size() && wanted[w] == "*") ++w;
    return w == wanted.size();
}

}  // namespace Varnex::WinApi::Wildcard
