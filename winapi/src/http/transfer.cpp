/*
 * Runs one request on a libcurl multi handle that advances only inside the caller's own calls.
 * Start sends it, and sends it again for each redirect it follows, until a final response's
 * headers are in; Read then hands out the body. Both call Drive, which lets libcurl run OnHeader
 * and OnBody; these fill the status, header lines and window and set the flags that Drive's
 * conditions test. Start must succeed before Read is called, and one thread at a time may use the
 * object, as nothing in it is locked.
 */
#include "winapi/src/http/transfer.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "winapi/src/crypto/openssl_owners.h"
#include "winapi/src/http/root_certificates.h"
#include "winapi/standin/http.h"

namespace Varnex::WinApi::Http {
namespace {

constexpr std::size_t Window = 1024 * 1024;  // body held for the caller at most, about
constexpr int MostRedirects = 10;            // WinHTTP's default
constexpr long ConnectTimeoutMs = 60000;     // WinHTTP's defaults
constexpr long StallSeconds = 30;
constexpr long ReceiveBuffer = 128 * 1024;  // fewer, larger reads from the socket

// libcurl's global setup has to precede its other calls and happen once, even when several threads
// build their first Transfer together.
void InitializeOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The machine's own roots join the system's bundle in every TLS context.
CURLcode AddRoots(CURL*, void* context, void* roots) {
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(context));
    for (const std::string& der : *static_cast<const std::vector<std::string>*>(roots)) {
        // The store takes its own reference to a certificate it accepts, so this owner may release
        // its own at the end of each round.
        const OpenSsl::Certificate certificate = OpenSsl::ParsedCertificate(der.data(), der.size());
        // One already there is refused: harmless.
        if (certificate) X509_STORE_add_cert(store, certificate.get());
    }
    // Refused or unreadable certificates leave entries in the thread's OpenSSL error queue, where
    // a later TLS call could mistake them for its own failure.
    ERR_clear_error();
    return CURLE_OK;
}

bool IsRedirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool StartsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// A Location header's address, relative or not, as an absolute http or https URL.
std::optional<std::string> Resolved(const std::string& base, const std::string& location) {
    // Setting a relative URL on a handle that already holds one resolves it against that one: path
    // /a/b with location "c" becomes /a/c.
    CURLU* address = curl_url();
    std::optional<std::string> resolved;
    char* text = nullptr;
    if (address && curl_url_set(address, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK &&
        curl_url_set(address, CURLUPART_URL, location.c_str(), 0) == CURLUE_OK &&
        curl_url_get(address, CURLUPART_URL, &text, 0) == CURLUE_OK) {
        resolved = text;
    }
    // The text is libcurl's memory, already copied into `resolved`; it is still null if a step
    // failed, which curl_free accepts.
    curl_free(text);
    curl_url_cleanup(address);
    if (resolved && !StartsWith(*resolved, "http:") && !StartsWith(*resolved, "https:")) {
        return std::nullopt;
    }
    return resolved;
}

bool SameLetters(const std::string& left, const std::string& right) {
    return left.size() == right.size() &&
           std::equal(left.begin(), left.end(), right.begin(), [](char a, char b) {
               // The casts matter: tolower is undefined for the negative values a plain char can
               // have.
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

std::string Trimmed(std::string text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.back())) text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && blank(text[start])) ++start;
    return text.substr(start);
}

}  // namespace

Transfer::Transfer(Request request) : request_(std::move(request)) { InitializeOnce(); }

Transfer::~Transfer() {
    // The easy handle leaves the multi handle before either is freed. The header list goes last,
    // because libcurl keeps a pointer to it rather than a copy.
    if (attached_) curl_multi_remove_handle(multi_, easy_);
    if (easy_) curl_easy_cleanup(easy_);
    if (multi_) curl_multi_cleanup(multi_);
    curl_slist_free_all(headerList_);
}

// Call it once per object: the handles it creates are released only by the destructor.
DWORD Transfer::Start() {
    multi_ = curl_multi_init();
    easy_ = curl_easy_init();
    if (!multi_ || !easy_) return ERROR_NOT_ENOUGH_MEMORY;
    roots_ = RootCertificates::Read();
    for (const std::string& header : request_.headers) {
        // A failed append returns null and leaves the old list intact, so headerList_ keeps its
        // value for the destructor to free.
        curl_slist* grown = curl_slist_append(headerList_, header.c_str());
        if (!grown) return ERROR_NOT_ENOUGH_MEMORY;
        headerList_ = grown;
    }

    std::string url = request_.url;
    // The count rises after each followed redirect, so at most 11 requests go out; a redirect in
    // the eleventh response is returned as it is.
    for (int redirects = 0;; ++redirects) {
        if (const DWORD error = Begin(url); error != ERROR_SUCCESS) return error;
        Drive([this] { return headersDone_; });
        // A transfer can end before any final headers, for example when the host is not found;
        // result_ then tells why.
        if (!headersDone_) return Failure();
        const std::optional<std::string> location = Header("Location");
        const std::optional<std::string> next = location ? Resolved(url, *location) : std::nullopt;
        // As WinHTTP by default: never from https to http; a redirect not followed is the
        // response.
        if (!IsRedirect(status_) || !next || redirects == MostRedirects ||
            (StartsWith(url, "https:") && !StartsWith(*next, "https:"))) {
            return ERROR_SUCCESS;
        }
        // The next relative Location is resolved against this address, not against the first one.
        url = *next;
    }
}

DWORD Transfer::Begin(const std::string& url) {
    // A handle must be out of the multi handle before it can be added again. Resetting clears its
    // options but keeps its open connections, so a redirect to the same host can reuse one.
    if (attached_) curl_multi_remove_handle(multi_, easy_);
    attached_ = false;
    curl_easy_reset(easy_);
    // Everything from the previous response goes, including any body bytes of a redirect already
    // in the window.
    headersDone_ = done_ = paused_ = false;
    result_ = CURLE_OK;
    status_ = 0;
    statusText_.clear();
    headerLines_.clear();
    window_.clear();
    windowStart_ = 0;

    curl_easy_setopt(easy_, CURLOPT_URL, url.c_str());
    if (request_.verb == "HEAD") {
        // With only a custom verb, libcurl would wait for the body that a HEAD response announces
        // but does not carry.
        curl_easy_setopt(easy_, CURLOPT_NOBODY, 1L);
    } else if (request_.verb != "GET") {
        curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, request_.verb.c_str());
    }
    if (!request_.agent.empty()) curl_easy_setopt(easy_, CURLOPT_USERAGENT, request_.agent.c_str());
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headerList_);
    curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
    // Start follows redirects itself, to apply its own limit and its https rule.
    curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, ConnectTimeoutMs);
    // Together with the next option: fewer than 1 byte a second for 30 seconds ends the transfer
    // as timed out.
    curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_TIME, StallSeconds);
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy_, CURLOPT_BUFFERSIZE, ReceiveBuffer);
    // Otherwise a proxy's 200 reply to CONNECT would reach OnHeader and pass for the final
    // response.
    curl_easy_setopt(easy_, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    switch (request_.proxy.mode) {
        case Proxy::Mode::Environment:
            break;  // libcurl reads http_proxy, https_proxy and no_proxy itself
        case Proxy::Mode::None:
            curl_easy_setopt(easy_, CURLOPT_PROXY, "");
            break;
        case Proxy::Mode::Named:
            curl_easy_setopt(easy_, CURLOPT_PROXY, request_.proxy.name.c_str());
            curl_easy_setopt(easy_, CURLOPT_NOPROXY, request_.proxy.bypass.c_str());
            break;
    }
    // A shared cache of CA stores would keep the machine's roots of another moment.
    curl_easy_setopt(easy_, CURLOPT_CA_CACHE_TIMEOUT, 0L);
    curl_easy_setopt(easy_, CURLOPT_SSL_CTX_FUNCTION, AddRoots);
    // libcurl keeps this pointer and the `this` given below, so the object must stay where it is
    // while the transfer lives.
    curl_easy_setopt(easy_, CURLOPT_SSL_CTX_DATA, &roots_);
    curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
    if (curl_multi_add_handle(multi_, easy_) != CURLM_OK) return ERROR_WINHTTP_INTERNAL_ERROR;
    attached_ = true;
    return ERROR_SUCCESS;
}

template <class Ready>
void Transfer::Drive(const Ready& ready) {
    while (!ready() && !done_) {
        int running = 0;
        // The callbacks run inside this call, on the caller's thread.
        if (curl_multi_perform(multi_, &running) != CURLM_OK) {
            done_ = true;
            // Failure of the multi handle itself gives no transfer result, so one is put in its
            // place for Failure to map.
            result_ = CURLE_OUT_OF_MEMORY;
            return;
        }
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
            if (message->msg == CURLMSG_DONE) {
                done_ = true;
                result_ = message->data.result;
            }
        }
        // Checked again before polling: with the condition already met, the wait could last up to
        // a second for nothing.
        if (ready() || done_) return;
        curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
    }
}

std::size_t Transfer::OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
    auto& transfer = *static_cast<Transfer*>(self);
    const std::string line(data, size * count);
    if (StartsWith(line, "HTTP/")) {
        // A new response begins (after an interim one such as 100 Continue).
        transfer.headerLines_.clear();
        // For "HTTP/1.1 404 Not Found" the spaces are at 8 and 12, giving 404 and "Not Found"; a
        // line without a reason leaves the text empty.
        const std::size_t code = line.find(' ');
        const std::size_t text = code == std::string::npos ? code : line.find(' ', code + 1);
        transfer.status_ = code == std::string::npos ? 0 : std::atol(line.c_str() + code + 1);
        transfer.statusText_ = text == std::string::npos ? "" : Trimmed(line.substr(text + 1));
    } else if (Trimmed(line).empty()) {
        // The blank line after a 1xx response ends only the interim headers, so Drive keeps
        // waiting for the final ones.
        if (transfer.status_ >= 200) transfer.headersDone_ = true;
    } else {
        transfer.headerLines_.push_back(Trimmed(line));
    }
    // Any other count makes libcurl abort the transfer.
    return size * count;
}

std::size_t Transfer::OnBody(char* data, std::size_t size, std::size_t count, void* self) {
    auto& transfer = *static_cast<Transfer*>(self);
    const std::size_t bytes = size * count;
    // With 1,040,000 bytes unread, a chunk of 16,384 would pass 1,048,576 and pauses the transfer.
    // An empty window takes a chunk of any size, since a pause there would leave Read nothing to
    // hand out.
    if (transfer.window_.size() - transfer.windowStart_ + bytes > Window &&
        transfer.window_.size() > transfer.windowStart_) {
        transfer.paused_ = true;
        // libcurl keeps the refused chunk and delivers it again after the pause, so it must not be
        // stored here.
        return CURL_WRITEFUNC_PAUSE;
    }
    // Space is reclaimed only once everything is read; until then new bytes go behind those
    // already handed out.
    if (transfer.windowStart_ == transfer.window_.size()) {
        transfer.window_.clear();
        transfer.windowStart_ = 0;
    }
    transfer.window_.append(data, bytes);
    return bytes;
}

std::optional<std::string> Transfer::Header(const std::string& name) const {
    // When a header occurs more than once, the first line wins.
    for (const std::string& line : headerLines_) {
        const std::size_t colon = line.find(':');
        if (colon != std::string::npos && SameLetters(line.substr(0, colon), name)) {
            return Trimmed(line.substr(colon + 1));
        }
    }
    return std::nullopt;
}

DWORD Transfer::Read(void* buffer, DWORD size, DWORD& read) {
    read = 0;
    const auto available = [this] { return window_.size() > windowStart_; };
    while (!available() && !done_) {
        if (paused_) {
            // Cleared before the call, because curl_easy_pause may run OnBody at once, and that
            // may set it again.
            paused_ = false;
            curl_easy_pause(easy_, CURLPAUSE_CONT);
        }
        Drive(available);
    }
    // Bytes that arrived before a failure are delivered first; the error comes from the call that
    // finds the window empty.
    if (available()) {
        read = static_cast<DWORD>(std::min<std::size_t>(size, window_.size() - windowStart_));
        std::memcpy(buffer, window_.data() + windowStart_, read);
        windowStart_ += read;
        return ERROR_SUCCESS;
    }
    // CURLE_OK is the normal end of the body here, whereas Failure takes it for a missing
    // response.
    return result_ == CURLE_OK ? ERROR_SUCCESS : Failure();
}

DWORD Transfer::Failure() const {
    switch (result_) {
        case CURLE_OK:
            return ERROR_WINHTTP_INVALID_SERVER_RESPONSE;  // ended without a response
        case CURLE_OUT_OF_MEMORY:
            return ERROR_NOT_ENOUGH_MEMORY;
        case CURLE_URL_MALFORMAT:
            return ERROR_WINHTTP_INVALID_URL;
        case CURLE_UNSUPPORTED_PROTOCOL:
            return ERROR_WINHTTP_UNRECOGNIZED_SCHEME;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return ERROR_WINHTTP_NAME_NOT_RESOLVED;
        case CURLE_COULDNT_CONNECT:
            return ERROR_WINHTTP_CANNOT_CONNECT;
        case CURLE_OPERATION_TIMEDOUT:
            return ERROR_WINHTTP_TIMEOUT;
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
            return ERROR_WINHTTP_SECURE_FAILURE;
        case CURLE_WEIRD_SERVER_REPLY:
            return ERROR_WINHTTP_INVALID_SERVER_RESPONSE;
        default:
            return ERROR_WINHTTP_CONNECTION_ERROR;  // the connection broke off
    }
}

}  // namespace Varnex::WinApi::Http
