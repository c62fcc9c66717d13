#include "platform/direct_downloader.h"

#include <optional>

#include "core/log.h"
#include "platform/held_downloads.h"
#include "platform/held_file.h"
#include "platform/scoped_handle.h"
#include "platform/text_conversion.h"

namespace Varnex::Platform {
namespace {

constexpr DWORD HostNameSize = 512;
constexpr DWORD UrlPathSize = 2048;
constexpr DWORD TransferSize = 4096;

// A numeric header of the response; nothing when it is absent.
std::optional<DWORD> NumberHeader(HINTERNET request, DWORD query) {
    DWORD value = 0;
    DWORD size = sizeof value;
    if (!WinHttpQueryHeaders(request, query | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &value, &size,
                             WINHTTP_NO_HEADER_INDEX)) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

bool DirectDownloader::Download(const std::string& url, const std::filesystem::path& filePath,
                                const Core::Progress& progress) {
    const std::wstring wideUrl = Utf8ToWide(url);
    wchar_t hostName[HostNameSize] = {};
    wchar_t urlPath[UrlPathSize] = {};
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.lpszHostName = hostName;
    parts.dwHostNameLength = HostNameSize;
    parts.lpszUrlPath = urlPath;
    parts.dwUrlPathLength = UrlPathSize;
    if (!WinHttpCrackUrl(wideUrl.c_str(), 0, 0, &parts)) {
        Core::Log::WriteFailed("Varnex::Platform::DirectDownloader::Download", "Invalid URL");
        return true;
    }

    // Closed in the reverse order of opening: file, request, connection, session.
    const WinHttpHandle session(WinHttpOpen(L"VaZurIvudoduvov/1.0",
                                            WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                            WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session.IsValid()) return true;
    const WinHttpHandle connection(WinHttpConnect(session.Get(), hostName, parts.nPort, 0));
    if (!connection.IsValid()) return true;
    const DWORD secure = parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0;
    const WinHttpHandle request(WinHttpOpenRequest(connection.Get(), L"GET", urlPath, nullptr,
                                                   WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                                   secure));
    if (!request.IsValid()) return true;
    if (!WinHttpSendRequest(request.Get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                            WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
        !WinHttpReceiveResponse(request.Get(), nullptr)) {
        return true;
    }
    NewFile file(WideFromPath(filePath));
    if (!file.IsOpen()) return true;

    const DWORD status = NumberHeader(request.Get(), WINHTTP_QUERY_STATUS_CODE).value_or(0);
    const bool success = status >= 200 && status < 300;
    // An error page is no part of the file: its arrival is no progress.
    const DWORD contentLength =
        success ? NumberHeader(request.Get(), WINHTTP_QUERY_CONTENT_LENGTH).value_or(0) : 0;
    unsigned long long total = 0;
    bool readFailed = false;
    bool writeFailed = false;
    char buffer[TransferSize];
    for (;;) {
        DWORD read = 0;
        if (!WinHttpReadData(request.Get(), buffer, TransferSize, &read)) {
            readFailed = true;
            break;
        }
        if (read == 0) break;
        if (!file.Write(std::string_view(buffer, read))) {
            writeFailed = true;
            break;
        }
        total += read;
        if (contentLength != 0 && progress) {
            progress(static_cast<int>(static_cast<double>(total) / contentLength * 100));
        }
    }
    // An error page, a broken-off body or a file not written is no download: an installer
    // must never be taken for good when it is not whole.
    if (!success || readFailed || writeFailed || total < contentLength) return true;
    // Held from here until whoever runs it has started it; a file that cannot be held is
    // open elsewhere, perhaps to be changed.
    HeldFile held = file.Hold();
    if (!held.IsHeld()) return true;
    HeldDownloads::Offer(std::move(held));
    return false;
}

}  // namespace Varnex::Platform
