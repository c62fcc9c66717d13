// An http or https URL taken apart as WinHttpCrackUrl does it.
#pragma once

#include <optional>
#include <string_view>

#include "winapi/standin/http.h"

namespace Varnex::WinApi::Url {

// Each part is a view into the URL.
struct Parts {
    INTERNET_SCHEME scheme = INTERNET_SCHEME_HTTP;
    std::wstring_view schemeName;
    std::wstring_view userName;
    std::wstring_view password;
    std::wstring_view hostName;
    INTERNET_PORT port = 0;
    std::wstring_view path;       // from the first "/", up to the query
    std::wstring_view extraInfo;  // the query and fragment, from "?" or "#"
};

// Nothing, with ERROR_WINHTTP_UNRECOGNIZED_SCHEME for a scheme other than http and https
// (or none), ERROR_WINHTTP_INVALID_URL for a missing host or a bad port.
std::optional<Parts> Crack(std::wstring_view url, DWORD& error);

}  // namespace Varnex::WinApi::Url
