/*
 * Splits an http or https URL into views of the caller's text without copying or unescaping, so
 * the result is valid only as long as that text. Crack works from the left: the scheme, the
 * authority up to the first "/", "?" or "#", then the path and the extra information.
 */
#include "winapi/src/http/url.h"

#include <cwctype>

namespace Varnex::WinApi::Url {
namespace {

bool SameLetters(std::wstring_view text, std::wstring_view lower) {
    if (text.size() != lower.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (static_cast<wchar_t>(std::towlower(text[i])) != lower[i]) return false;
    }
    return true;
}

// At most five digits, so the sum cannot overflow; 65535 passes and 65536 does not. A colon with
// nothing after it fails too.
std::optional<INTERNET_PORT> Port(std::wstring_view digits) {
    if (digits.empty() || digits.size() > 5) return std::nullopt;
    unsigned value = 0;
    for (const wchar_t c : digits) {
        if (c < L'0' || c > L'9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - L'0');
    }
    if (value > 65535) return std::nullopt;
    return static_cast<INTERNET_PORT>(value);
}

}  // namespace

std::optional<Parts> Crack(std::wstring_view url, DWORD& error) {
    Parts parts;
    const std::size_t schemeEnd = url.find(L"://");
    parts.schemeName = url.substr(0, schemeEnd == std::wstring_view::npos ? 0 : schemeEnd);
    if (SameLetters(parts.schemeName, L"http")) {
        parts.scheme = INTERNET_SCHEME_HTTP;
    } else if (SameLetters(parts.schemeName, L"https")) {
        parts.scheme = INTERNET_SCHEME_HTTPS;
    } else {
        error = ERROR_WINHTTP_UNRECOGNIZED_SCHEME;
        return std::nullopt;
    }

    // A URL without "://" has an empty scheme name and has returned above, so this offset is a
    // real one.
    std::wstring_view rest = url.substr(schemeEnd + 3);
    const std::size_t authorityEnd = std::min(rest.find_first_of(L"/?#"), rest.size());
    std::wstring_view authority = rest.substr(0, authorityEnd);
    rest.remove_prefix(authorityEnd);

    // The last "@" ends the user information, so a password may contain one: "u:p@q@host" gives
    // user "u", password "p@q" and host "host".
    if (const std::size_t at = authority.rfind(L'@'); at != std::wstring_view::npos) {
        const std::wstring_view user = authority.substr(0, at);
        const std::size_t colon = user.find(L':');
        parts.userName = user.substr(0, colon);
        if (colon != std::wstring_view::npos) parts.password = user.substr(colon + 1);
        authority.remove_prefix(at + 1);
    }
    // A bracketed IPv6 address holds colons of its own.
    const std::size_t hostEnd = !authority.empty() && authority.front() == L'['
                                    ? authority.find(L']')
                                    : std::wstring_view::npos;
    // For "[a:b]:80" the search starts at the "]" and finds the port's colon at 5, not the one at
    // 2. Without a bracket it starts at 0.
    const std::size_t colon =
        authority.find(L':', hostEnd == std::wstring_view::npos ? 0 : hostEnd);
    parts.hostName = authority.substr(0, colon);
    if (parts.hostName.empty()) {
        error = ERROR_WINHTTP_INVALID_URL;
        return std::nullopt;
    }
    if (colon == std::wstring_view::npos) {
        parts.port = parts.scheme == INTERNET_SCHEME_HTTPS ? INTERNET_DEFAULT_HTTPS_PORT
                                                           : INTERNET_DEFAULT_HTTP_PORT;
    } else if (const auto port = Port(authority.substr(colon + 1))) {
        parts.port = *port;
    } else {
        error = ERROR_WINHTTP_INVALID_URL;
        return std::nullopt;
    }

    const std::size_t extra = rest.find_first_of(L"?#");
    parts.path = rest.substr(0, extra);
    if (extra != std::wstring_view::npos) parts.extraInfo = rest.substr(extra);
    return parts;
}

}  // namespace Varnex::WinApi::Url
