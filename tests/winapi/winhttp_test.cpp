// WinHTTP without a server: URLs taken apart, and handles of the wrong kind or state.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/wine_departure.h"
#include "tests/winapi/last_error.h"
#include "winapi/windows_api.h"

namespace Varnex::WinApiTests {
namespace {

struct Cracked {
    DWORD error = ERROR_SUCCESS;
    INTERNET_SCHEME scheme = 0;
    std::wstring host;
    INTERNET_PORT port = 0;
    std::wstring path;
};

Cracked Crack(const wchar_t* url) {
    wchar_t host[512];
    wchar_t path[2048];
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.lpszHostName = host;
    parts.dwHostNameLength = 512;
    parts.lpszUrlPath = path;
    parts.dwUrlPathLength = 2048;
    Cracked cracked;
    if (!WinHttpCrackUrl(url, 0, 0, &parts)) {
        cracked.error = GetLastError();
        return cracked;
    }
    cracked.scheme = parts.nScheme;
    cracked.host.assign(host, parts.dwHostNameLength);
    cracked.port = parts.nPort;
    cracked.path.assign(path, parts.dwUrlPathLength);
    return cracked;
}

TEST(WinHttp, UrlsAreTakenApart) {
    const struct {
        const wchar_t* url;
        DWORD error;
        INTERNET_SCHEME scheme;
        const wchar_t* host;
        INTERNET_PORT port;
        const wchar_t* path;
    } cases[] = {
        {L"https://bank.test/plugin_downloads/config.json", 0, INTERNET_SCHEME_HTTPS, L"bank.test",
         443, L"/plugin_downloads/config.json"},
        {L"http://bank.test:8080/a/b?x=1&y=2#top", 0, INTERNET_SCHEME_HTTP, L"bank.test", 8080,
         L"/a/b?x=1&y=2#top"},
        {L"http://bank.test", 0, INTERNET_SCHEME_HTTP, L"bank.test", 80, L""},
        {L"HTTPS://Bank.Test:443/", 0, INTERNET_SCHEME_HTTPS, L"Bank.Test", 443, L"/"},
        {L"http://user:secret@127.0.0.1:5000/p", 0, INTERNET_SCHEME_HTTP, L"127.0.0.1", 5000,
         L"/p"},
        {L"ftp://bank.test/x", ERROR_WINHTTP_UNRECOGNIZED_SCHEME, 0, L"", 0, L""},
        {L"not a url", ERROR_WINHTTP_UNRECOGNIZED_SCHEME, 0, L"", 0, L""},
        {L"", ERROR_WINHTTP_UNRECOGNIZED_SCHEME, 0, L"", 0, L""},
        {L"https://", ERROR_WINHTTP_INVALID_URL, 0, L"", 0, L""},
    };
    for (const auto& c : cases) {
        const Cracked cracked = Crack(c.url);
        EXPECT_EQ(cracked.error, c.error) << c.url;
        if (c.error != ERROR_SUCCESS) continue;
        EXPECT_EQ(cracked.scheme, c.scheme);
        EXPECT_EQ(cracked.host, c.host);
        EXPECT_EQ(cracked.port, c.port);
        EXPECT_EQ(cracked.path, c.path);
    }
}

TEST(WinHttp, HandlesOfTheWrongKindOrStateAreRefused) {
    HINTERNET session = WinHttpOpen(L"Varnex test", WINHTTP_ACCESS_TYPE_NO_PROXY,
                                    WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(WinHttpOpenRequest(session, L"GET", L"/", nullptr, WINHTTP_NO_REFERER,
                                 WINHTTP_DEFAULT_ACCEPT_TYPES, 0),
              nullptr);
    EXPECT_LAST_ERROR(ERROR_WINHTTP_INCORRECT_HANDLE_TYPE);
    HINTERNET connection = WinHttpConnect(session, L"127.0.0.1", 9, 0);
    ASSERT_NE(connection, nullptr);
    HINTERNET request = WinHttpOpenRequest(connection, L"GET", L"/", nullptr, WINHTTP_NO_REFERER,
                                           WINHTTP_DEFAULT_ACCEPT_TYPES, 0);
    ASSERT_NE(request, nullptr);
    EXPECT_FALSE(WinHttpReceiveResponse(request, nullptr));
    EXPECT_LAST_ERROR(ERROR_WINHTTP_INCORRECT_HANDLE_STATE);
    char buffer[16];
    DWORD read = 0;
    WINE_DEPARTS("WinHttpReadData reads nothing, and succeeds, before a response was received") {
        EXPECT_FALSE(WinHttpReadData(request, buffer, sizeof buffer, &read));
        EXPECT_LAST_ERROR(ERROR_WINHTTP_INCORRECT_HANDLE_STATE);
    }
    EXPECT_TRUE(WinHttpCloseHandle(request));
    EXPECT_TRUE(WinHttpCloseHandle(connection));
    EXPECT_TRUE(WinHttpCloseHandle(session));
    EXPECT_FALSE(WinHttpCloseHandle(session));
    EXPECT_LAST_ERROR(ERROR_INVALID_HANDLE);
}

}  // namespace
}  // namespace Varnex::WinApiTests
