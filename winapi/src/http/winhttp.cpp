// WinHTTP's functions: sessions, connections and requests as handles of the one table,
// each request a Transfer.
#include <cstring>
#include <cwctype>
#include <memory>
#include <optional>
#include <string>

#include "winapi/src/base/fail.h"
#include "winapi/src/base/guarded.h"
#include "winapi/src/base/handles.h"
#include "winapi/src/http/transfer.h"
#include "winapi/src/http/url.h"
#include "winapi/src/text/text.h"
#include "winapi/windows_api.h"

using namespace Varnex::WinApi;

namespace {

// Holds settings only; WinHttpSendRequest copies the agent and the proxy into the request it
// sends.
class Session final : public Handles::Object {
public:
    std::string agent;
    Http::Proxy proxy;
};

// Holds no socket, just the server's name and port. Sharing ownership of the session keeps its
// settings there for requests sent after the session's handle is closed.
class Connection final : public Handles::Object {
public:
    std::shared_ptr<Session> session;
    std::string host;
    INTERNET_PORT port = 0;
};

// Goes through three states: opened without a transfer, sent with `transfer` set, and `received`
// once WinHttpReceiveResponse has been called. `received` implies a transfer; WinHttpQueryHeaders
// and WinHttpReadData rely on that when they dereference it without a check.
class RequestHandle final : public Handles::Object {
public:
    std::shared_ptr<Connection> connection;
    std::string verb;
    std::string path;
    bool secure = false;
    std::unique_ptr<Http::Transfer> transfer;  // from WinHttpSendRequest on
    bool received = false;
};

// Null gives an empty string, so optional arguments need no check of their own.
std::string Utf8(LPCWSTR text) {
    return text ? Text::WideToUtf8(text, Text::Invalid::Replace).value_or(std::string()) : "";
}

HINTERNET Failed(DWORD error) {
    SetLastError(error);
    return nullptr;
}

// Bytes a URL path may not carry as they are, escaped as WinHTTP escapes them.
std::string Escaped(const std::string& path) {
    static const char digits[] = "0123456789ABCDEF";
    std::string escaped;
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        // A "%" passes unchanged, so a path escaped by the caller is not escaped twice. A space
        // becomes "%20", and the UTF-8 bytes C3 A9 become "%C3%A9".
        if (byte <= 0x20 || byte >= 0x7F) {
            escaped += '%';
            escaped += digits[byte >> 4];
            escaped += digits[byte & 15];
        } else {
            escaped += c;
        }
    }
    return escaped;
}

// The scheme follows the request's flag alone, not the port. Just the path is escaped; an empty
// one becomes "/", and "a/b" becomes "/a/b".
std::string UrlOf(const RequestHandle& request) {
    const Connection& connection = *request.connection;
    const bool bracketed = connection.host.find(':') != std::string::npos;
    std::string path =
        request.path.empty() || request.path.front() != '/' ? "/" + request.path : request.path;
    return (request.secure ? "https://" : "http://") +
           (bracketed ? "[" + connection.host + "]" : connection.host) + ":" +
           std::to_string(connection.port) + Escaped(path);
}

// Cuts the block at CRLF and drops empty lines: "A: 1\r\n\r\nB: 2" gives two headers, the last
// needing no CRLF. A length of -1 means that the text ends at its nul.
std::vector<std::string> HeaderLines(LPCWSTR headers, DWORD length) {
    if (!headers) return {};
    const std::wstring text =
        length == static_cast<DWORD>(-1) ? std::wstring(headers) : std::wstring(headers, length);
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find(L"\r\n", at), text.size());
        if (end > at) lines.push_back(Utf8(text.substr(at, end - at).c_str()));
        at = end + 2;
    }
    return lines;
}

// Copies one part of a cracked URL where the caller asked for it.
bool Deliver(std::wstring_view part, LPWSTR& buffer, DWORD& length, std::wstring_view url) {
    if (length == 0 && !buffer) return true;  // not asked for
    if (!buffer) {
        // No buffer: a pointer into the URL.
        buffer = const_cast<LPWSTR>(url.data() + (part.data() - url.data()));
        // The text behind this pointer is not nul-terminated at the part's end; only the length
        // marks it.
        length = static_cast<DWORD>(part.size());
        return true;
    }
    // The nul needs room too: a part of 4 characters with a length of 4 is refused and 5 is
    // reported back, while a success reports 4.
    if (part.size() >= length) {
        length = static_cast<DWORD>(part.size() + 1);
        return false;
    }
    std::wmemcpy(buffer, part.data(), part.size());
    buffer[part.size()] = L'\0';
    length = static_cast<DWORD>(part.size());
    return true;
}

BOOL Crack(LPCWSTR url, DWORD urlLength, URL_COMPONENTS& components) {
    if (!url || components.dwStructSize != sizeof(URL_COMPONENTS)) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    // A length of 0 means that the text ends at its nul.
    const std::wstring_view text =
        urlLength == 0 ? std::wstring_view(url) : std::wstring_view(url, urlLength);
    DWORD error = ERROR_SUCCESS;
    const auto parts = Url::Crack(text, error);
    if (!parts) return Fail(error);
    const bool extraAsked = components.dwExtraInfoLength != 0 || components.lpszExtraInfo;
    // Without the extra information part, the path keeps the query.
    const std::wstring_view path =
        extraAsked
            ? parts->path
            : std::wstring_view(parts->path.data(), parts->path.size() + parts->extraInfo.size());
    components.nScheme = parts->scheme;
    components.nPort = parts->port;
    // `&` rather than `&&`: when one buffer is too small the other parts must still be handled, so
    // that a single call reports the sizes needed for them too.
    const bool fits =
        Deliver(parts->schemeName, components.lpszScheme, components.dwSchemeLength, text) &
        Deliver(parts->hostName, components.lpszHostName, components.dwHostNameLength, text) &
        Deliver(parts->userName, components.lpszUserName, components.dwUserNameLength, text) &
        Deliver(parts->password, components.lpszPassword, components.dwPasswordLength, text) &
        Deliver(path, components.lpszUrlPath, components.dwUrlPathLength, text) &
        Deliver(parts->extraInfo, components.lpszExtraInfo, components.dwExtraInfoLength, text);
    return fits ? TRUE : Fail(ERROR_INSUFFICIENT_BUFFER);
}

// A header's text as WinHttpQueryHeaders gives it: a number, or wide text.
BOOL DeliverHeader(const std::string& value, bool number, LPVOID buffer, LPDWORD length) {
    if (number) {
        char* end = nullptr;
        // The whole text must be a number: "200" passes, while "12 bytes" stops at the space and
        // fails. An empty value is tested apart, since parsing it stops at a nul as well.
        const unsigned long parsed = std::strtoul(value.c_str(), &end, 10);
        if (value.empty() || *end != '\0') return Fail(ERROR_WINHTTP_INVALID_SERVER_RESPONSE);
        if (!buffer || *length < sizeof(DWORD)) {
            *length = sizeof(DWORD);
            return Fail(ERROR_INSUFFICIENT_BUFFER);
        }
        *static_cast<DWORD*>(buffer) = static_cast<DWORD>(parsed);
        *length = sizeof(DWORD);
        return TRUE;
    }
    const std::wstring wide = Text::Utf8ToWide(value, Text::Invalid::Replace).value_or(L"");
    // Lengths are in bytes, not characters. "OK" needs 3 * sizeof(WCHAR), which is reported when
    // it does not fit; once copied, the length leaves out the nul and is 2 * sizeof(WCHAR). A
    // first call with a null buffer thus tells the caller what to allocate.
    const DWORD needed = static_cast<DWORD>((wide.size() + 1) * sizeof(WCHAR));
    if (!buffer || *length < needed) {
        *length = needed;
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    std::wmemcpy(static_cast<WCHAR*>(buffer), wide.c_str(), wide.size() + 1);
    *length = needed - sizeof(WCHAR);
    return TRUE;
}

// The status is given as text so that it takes the same way through DeliverHeader as a real
// header. Nothing means an absent header or a query not listed here; WinHttpQueryHeaders reports
// both as ERROR_WINHTTP_HEADER_NOT_FOUND. An empty status text still counts as present.
std::optional<std::string> HeaderOf(const Http::Transfer& transfer, DWORD query, LPCWSTR name) {
    switch (query) {
        case WINHTTP_QUERY_STATUS_CODE:
            return std::to_string(transfer.Status());
        case WINHTTP_QUERY_STATUS_TEXT:
            return transfer.StatusText();
        case WINHTTP_QUERY_CONTENT_LENGTH:
            return transfer.Header("Content-Length");
        case WINHTTP_QUERY_CONTENT_TYPE:
            return transfer.Header("Content-Type");
        case WINHTTP_QUERY_LOCATION:
            return transfer.Header("Location");
        case WINHTTP_QUERY_CUSTOM:
            return name ? transfer.Header(Utf8(name)) : std::nullopt;
        default:
            return std::nullopt;
    }
}

}  // namespace

BOOL WINAPI WinHttpCrackUrl(LPCWSTR pwszUrl, DWORD dwUrlLength, DWORD,
                            LPURL_COMPONENTS lpUrlComponents) {
    return GuardedCall(FALSE, ERROR_WINHTTP_INTERNAL_ERROR, [&] {
        if (!lpUrlComponents) return Fail(ERROR_INVALID_PARAMETER);
        return Crack(pwszUrl, dwUrlLength, *lpUrlComponents);
    });
}

HINTERNET WINAPI WinHttpOpen(LPCWSTR pszAgentW, DWORD dwAccessType, LPCWSTR pszProxyW,
                             LPCWSTR pszProxyBypassW, DWORD) {
    return GuardedCall(HINTERNET{}, ERROR_NOT_ENOUGH_MEMORY, [&] {
        auto session = std::make_shared<Session>();
        session->agent = Utf8(pszAgentW);
        switch (dwAccessType) {
            // Both leave the proxy in its initial mode, in which libcurl looks at the environment.
            case WINHTTP_ACCESS_TYPE_DEFAULT_PROXY:
            case WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY:
                break;
            case WINHTTP_ACCESS_TYPE_NO_PROXY:
                session->proxy.mode = Http::Proxy::Mode::None;
                break;
            case WINHTTP_ACCESS_TYPE_NAMED_PROXY:
                // A named proxy needs its name, but a null bypass list is taken as an empty one.
                if (!pszProxyW) return Failed(ERROR_INVALID_PARAMETER);
                session->proxy = {Http::Proxy::Mode::Named, Utf8(pszProxyW), Utf8(pszProxyBypassW)};
                break;
            default:
                return Failed(ERROR_INVALID_PARAMETER);
        }
        return static_cast<HINTERNET>(Handles::Add(std::move(session)));
    });
}

// Contacts no server: a wrong host name shows up in WinHttpSendRequest, not here.
HINTERNET WINAPI WinHttpConnect(HINTERNET hSession, LPCWSTR pswzServerName,
                                INTERNET_PORT nServerPort, DWORD) {
    return GuardedCall(HINTERNET{}, ERROR_NOT_ENOUGH_MEMORY, [&] {
        auto session = Handles::FindAs<Session>(hSession);
        if (!session) {
            // The second lookup, without a type, tells a live handle of another kind from one that
            // is not in the table.
            return Failed(Handles::Find(hSession) ? ERROR_WINHTTP_INCORRECT_HANDLE_TYPE
                                                  : ERROR_INVALID_HANDLE);
        }
        if (!pswzServerName || !*pswzServerName) return Failed(ERROR_INVALID_PARAMETER);
        auto connection = std::make_shared<Connection>();
        connection->session = std::move(session);
        connection->host = Utf8(pswzServerName);
        connection->port = nServerPort;
        return static_cast<HINTERNET>(Handles::Add(std::move(connection)));
    });
}

HINTERNET WINAPI WinHttpOpenRequest(HINTERNET hConnect, LPCWSTR pwszVerb, LPCWSTR pwszObjectName,
                                    LPCWSTR, LPCWSTR, LPCWSTR*, DWORD dwFlags) {
    return GuardedCall(HINTERNET{}, ERROR_NOT_ENOUGH_MEMORY, [&] {
        auto connection = Handles::FindAs<Connection>(hConnect);
        if (!connection) {
            return Failed(Handles::Find(hConnect) ? ERROR_WINHTTP_INCORRECT_HANDLE_TYPE
                                                  : ERROR_INVALID_HANDLE);
        }
        auto request = std::make_shared<RequestHandle>();
        request->connection = std::move(connection);
        // Null and an empty verb both mean GET.
        request->verb = pwszVerb && *pwszVerb ? Utf8(pwszVerb) : "GET";
        request->path = Utf8(pwszObjectName);
        request->secure = (dwFlags & WINHTTP_FLAG_SECURE) != 0;
        return static_cast<HINTERNET>(Handles::Add(std::move(request)));
    });
}

// Carries the exchange up to the final response's headers, redirects included, so name, connection
// and TLS errors appear here and not in WinHttpReceiveResponse. The thread is blocked meanwhile;
// the local shared_ptr keeps the request alive should another thread close its handle.
BOOL WINAPI WinHttpSendRequest(HINTERNET hRequest, LPCWSTR lpszHeaders, DWORD dwHeadersLength,
                               LPVOID, DWORD, DWORD, DWORD_PTR) {
    return GuardedCall(FALSE, ERROR_WINHTTP_INTERNAL_ERROR, [&] {
        const auto request = Handles::FindAs<RequestHandle>(hRequest);
        if (!request) return Fail(ERROR_INVALID_HANDLE);
        Http::Request wanted;
        wanted.url = UrlOf(*request);
        wanted.verb = request->verb;
        wanted.agent = request->connection->session->agent;
        wanted.proxy = request->connection->session->proxy;
        wanted.headers = HeaderLines(lpszHeaders, dwHeadersLength);
        // A request may be sent again. Clearing the flag before the old transfer is replaced makes
        // the caller go through WinHttpReceiveResponse for the new response.
        request->received = false;
        request->transfer = std::make_unique<Http::Transfer>(std::move(wanted));
        const DWORD error = request->transfer->Start();
        if (error != ERROR_SUCCESS) {
            // With no transfer left, a later WinHttpReceiveResponse reports
            // ERROR_WINHTTP_INCORRECT_HANDLE_STATE.
            request->transfer.reset();
            return Fail(error);
        }
        return TRUE;
    });
}

// Waits for nothing, as the headers came in during WinHttpSendRequest; it only opens the way to
// the headers and the body.
BOOL WINAPI WinHttpReceiveResponse(HINTERNET hRequest, LPVOID) {
    return GuardedCall(FALSE, ERROR_WINHTTP_INTERNAL_ERROR, [&] {
        const auto request = Handles::FindAs<RequestHandle>(hRequest);
        if (!request) return Fail(ERROR_INVALID_HANDLE);
        if (!request->transfer) return Fail(ERROR_WINHTTP_INCORRECT_HANDLE_STATE);
        request->received = true;
        return TRUE;
    });
}

BOOL WINAPI WinHttpQueryHeaders(HINTERNET hRequest, DWORD dwInfoLevel, LPCWSTR pwszName,
                                LPVOID lpBuffer, LPDWORD lpdwBufferLength, LPDWORD lpdwIndex) {
    return GuardedCall(FALSE, ERROR_WINHTTP_INTERNAL_ERROR, [&] {
        const auto request = Handles::FindAs<RequestHandle>(hRequest);
        if (!request) return Fail(ERROR_INVALID_HANDLE);
        if (!request->received) return Fail(ERROR_WINHTTP_INCORRECT_HANDLE_STATE);
        if (!lpdwBufferLength) return Fail(ERROR_INVALID_PARAMETER);
        // Only the first header of a name is known here.
        if (lpdwIndex && *lpdwIndex != 0) return Fail(ERROR_WINHTTP_HEADER_NOT_FOUND);
        // The low half of the level selects the header; the upper bits hold flags such as
        // WINHTTP_QUERY_FLAG_NUMBER.
        const auto value = HeaderOf(*request->transfer, dwInfoLevel & 0xFFFF, pwszName);
        if (!value) return Fail(ERROR_WINHTTP_HEADER_NOT_FOUND);
        const BOOL delivered = DeliverHeader(*value, (dwInfoLevel & WINHTTP_QUERY_FLAG_NUMBER) != 0,
                                             lpBuffer, lpdwBufferLength);
        // The index moves on only after delivery. A caller whose buffer was too small can ask
        // again with 0, while one looking for the next header of that name gets
        // ERROR_WINHTTP_HEADER_NOT_FOUND.
        if (delivered && lpdwIndex) *lpdwIndex = 1;
        return delivered;
    });
}

BOOL WINAPI WinHttpReadData(HINTERNET hRequest, LPVOID lpBuffer, DWORD dwNumberOfBytesToRead,
                            LPDWORD lpdwNumberOfBytesRead) {
    return GuardedCall(FALSE, ERROR_WINHTTP_INTERNAL_ERROR, [&] {
        // Set before the checks, so that a failed one leaves no stale count. For a nonzero request
        // size, TRUE with 0 bytes marks the end of the body.
        if (lpdwNumberOfBytesRead) *lpdwNumberOfBytesRead = 0;
        const auto request = Handles::FindAs<RequestHandle>(hRequest);
        if (!request) return Fail(ERROR_INVALID_HANDLE);
        if (!request->received) return Fail(ERROR_WINHTTP_INCORRECT_HANDLE_STATE);
        if (!lpBuffer || !lpdwNumberOfBytesRead) return Fail(ERROR_INVALID_PARAMETER);
        const DWORD error =
            request->transfer->Read(lpBuffer, dwNumberOfBytesToRead, *lpdwNumberOfBytesRead);
        return error == ERROR_SUCCESS ? TRUE : Fail(error);
    });
}

BOOL WINAPI WinHttpCloseHandle(HINTERNET hInternet) {
    return GuardedCall(FALSE, ERROR_INVALID_HANDLE, [&] {
        // The type is tested so that a handle of another kind is refused and stays open. Closing a
        // session or connection does not destroy it while objects made from it still hold their
        // shared_ptr.
        const bool closed = Handles::RemoveIf(hInternet, [](const Handles::Object& object) {
            return dynamic_cast<const Session*>(&object) ||
                   dynamic_cast<const Connection*>(&object) ||
                   dynamic_cast<const RequestHandle*>(&object);
        });
        return closed ? TRUE : Fail(ERROR_INVALID_HANDLE);
    });
}
