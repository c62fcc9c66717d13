// One HTTP request and its response over libcurl, driven step by step from the caller's
// thread: the response's headers first, then the body as the caller reads it. At most a
// small window of the body waits in memory; the transfer pauses until the caller takes it.
#pragma once

#include <curl/curl.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "winapi/standin/base.h"

namespace Varnex::WinApi::Http {

struct Proxy {
    enum class Mode { Environment, None, Named } mode = Mode::Environment;
    std::string name;    // Named: "host:port"
    std::string bypass;  // Named: hosts reached directly, separated by ";" or " "
};

struct Request {
    std::string url;  // absolute, escaped
    std::string verb = "GET";
    std::string agent;  // empty: no User-Agent header
    Proxy proxy;
    std::vector<std::string> headers;  // "Name: value"
};

class Transfer {
public:
    explicit Transfer(Request request);
    ~Transfer();
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    // Sends the request and reads the final response's headers, following redirects as
    // WinHTTP does. ERROR_SUCCESS, or WinHTTP's error number.
    DWORD Start();

    long Status() const { return status_; }
    const std::string& StatusText() const { return statusText_; }
    // The response's header of that name (any letter case), without its name.
    std::optional<std::string> Header(const std::string& name) const;

    // Up to `size` bytes of the body: 0 at its end; ERROR_SUCCESS or WinHTTP's error.
    DWORD Read(void* buffer, DWORD size, DWORD& read);

private:
    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self);

    DWORD Begin(const std::string& url);
    // Runs the transfer until `ready` holds or it ends.
    template <class Ready>
    void Drive(const Ready& ready);
    DWORD Failure() const;

    Request request_;
    CURLM* multi_ = nullptr;
    CURL* easy_ = nullptr;
    curl_slist* headerList_ = nullptr;
    std::vector<std::string> roots_;  // DER certificates the machine trusts

    bool attached_ = false;
    bool headersDone_ = false;
    bool done_ = false;
    CURLcode result_ = CURLE_OK;
    long status_ = 0;
    std::string statusText_;
    std::vector<std::string> headerLines_;
    std::string window_;  // body bytes not read yet, from windowStart_
    std::size_t windowStart_ = 0;
    bool paused_ = false;
};

}  // namespace Varnex::WinApi::Http
