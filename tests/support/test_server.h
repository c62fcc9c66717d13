// The tests' local web server (tests/support/test_server.py): HTTP and HTTPS on 127.0.0.1,
// on ports the system picks. CTest starts it before the test programs that ask for it
// (`varnex_add_gtest(<target> NEEDS_TEST_SERVER)`) and stops it after them, in both builds;
// the variable VARNEX_TEST_SERVER names its state folder (under Wine as Z:<host path>).
//
//   const TestServer& server = TestServer::Get();  // fails the test when it is not running
//   ASSERT_TRUE(server.Running());
//   ... download server.Url("/bytes/1000?chunks=300,300") ...
//   EXPECT_EQ(body, TestServer::Pattern(1000));
//
// Addresses (GET and HEAD):
//   /bytes/N          N bytes of a fixed pattern, byte i being (i * 31 + 7) % 251: Pattern(N)
//   /files/NAME       the file NAME (names joined by "/", never "..") of the server's files
//                     folder (<state>/files, unless the server was started with --files);
//                     404 when there is none
//   /redirect?to=URL  a redirect to URL (absolute) in Location; &code=301, 302 (the default),
//                     303, 307 or 308
//   /echo             a text body: the request line as received, then each header as
//                     "Name: value" in the order received, each line ending in "\n"
//   anything else     404; a malformed parameter gives 400 with the reason as the body
// Address (POST alone; POST elsewhere, and GET or HEAD here, give 405):
//   /vendor/download  the crypto-provider vendor's download service, VendorUrl(). The body
//                     must be the wizard's registration form: multipart/form-data (the
//                     boundary in Content-Type) of exactly the parts product, username,
//                     company and email in this order, each with the one header
//                     `Content-Disposition: form-data; name="..."` and a value that is not
//                     empty; else 400 with the reason. The answer is 200 with the
//                     distribution as body and the headers DISTRIBUTION-NUMBER, GOST (the
//                     body's digest as varnex-cpverify prints it, without its line end) and
//                     VERSION. Its own parameters:
//     file=NAME       the body is the file NAME of the files folder (404 when absent)
//     bytes=N         else N bytes of the pattern, Pattern(N); 4096 by default
//     empty=1         an empty body, whatever else is asked; the headers still come
//     echo=1          the body is the form as received, a line "name=value\n" a field, the
//                     values' bytes as they came (text/plain)
//     number=TEXT     DISTRIBUTION-NUMBER exactly as given, blanks too ("7" by default)
//     version=TEXT    VERSION ("5.0.13000" by default)
//     digest=KIND     GOST: 2012 (GR3411_2012_256, the default), 1994 (GR3411), lower
//                     (that of 2012 in lower case), none (no GOST header), empty (the header
//                     with an empty value)
//     names=SPELLING  the three names: upper (as above, the default), title
//                     (Distribution-Number, Gost, Version) or lower
//                     The digest is always that of the body sent (of echo's, of empty's).
//                     The server makes it with the hash tool it is started with (start
//                     --hash-tool PATH), which CTest gives in the native build only: in the
//                     Windows build the route answers 500 with "no hash tool".
// Query parameters, which combine with any address and with each other:
//   status=CODE       answer with CODE (200 to 599); the body as usual
//   length=none       no Content-Length: the body ends when the connection closes
//   chunked=1         Transfer-Encoding: chunked (and no Content-Length)
//   chunks=A,B,...    the body written in pieces of A, B, ... bytes, the rest in one last
//                     piece, each sent at once, with a pause between pieces (pause=MS,
//                     default 150) so that a client receives them separately; with
//                     chunked=1 each piece is one chunk
//   short=K           Content-Length announces the whole body, but only its first K bytes
//                     come, then the connection closes in order (over TLS with close_notify)
//   drop=K            as short=K, but the connection then ends in a reset (TCP RST)
//   delay=MS          a wait of MS ms between the headers and the body, and between pieces
//                     when no pause= is given
// Every answer is HTTP/1.1 with "Connection: close"; Content-Type is
// application/octet-stream for /bytes, /files and the vendor's distribution,
// text/plain; charset=utf-8 for the rest.
//
// HTTPS presents a certificate for the IP address 127.0.0.1 and the DNS name localhost,
// signed by a certificate authority made when the server starts: CaDer(), CaThumbprint().
// A third listener, UntrustedUrl(), answers the same over HTTPS with a certificate for the
// same names that signs itself, so that no machine trusts it.
// The files folder also holds the certificate tests' files under certs/, made at start
// (tests/support/test_certificates.py describes each): FileBytes("certs/leaf.der").
// The state folder holds http_port, https_port, untrusted_https_port, ca.der, ca.sha1, pid
// and server.log (one line per request and what became of it).
//
// Standard C++ only, so that the Windows build's tests read it too.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <system_error>

namespace Varnex::TestSupport {

class TestServer {
public:
    // The server of this test run. When it is not running, every call fails the calling
    // test, so that no test passes for want of its server.
    static const TestServer& Get() {
        static const TestServer server;
        if (!server.Running()) {
            ADD_FAILURE() << "the local test server is not running: run the tests through ctest ("
                          << server.problem_ << ")";
        }
        return server;
    }

    bool Running() const { return problem_.empty(); }

    // "http://127.0.0.1:PORT" or "https://127.0.0.1:PORT" followed by the path and query.
    std::string Url(const std::string& pathAndQuery, bool secure = false) const {
        return (secure ? "https://127.0.0.1:" + std::to_string(httpsPort_)
                       : "http://127.0.0.1:" + std::to_string(httpPort_)) +
               pathAndQuery;
    }
    // The same over HTTPS with a certificate that no authority signed, which nobody trusts.
    std::string UntrustedUrl(const std::string& pathAndQuery) const {
        return "https://127.0.0.1:" + std::to_string(untrustedHttpsPort_) + pathAndQuery;
    }
    // The vendor's download service, with "?query" when a query is given.
    std::string VendorUrl(const std::string& query = "", bool secure = false) const {
        return Url("/vendor/download" + (query.empty() ? "" : "?" + query), secure);
    }
    int HttpPort() const { return httpPort_; }
    int HttpsPort() const { return httpsPort_; }

    // The certificate authority's certificate in DER, and its SHA-1 thumbprint as 40
    // upper-case hexadecimal digits.
    std::string CaDer() const { return caDer_; }
    std::string CaThumbprint() const { return caThumbprint_; }

    // The bytes of the file NAME of the files folder; empty (and a failed test) when it
    // cannot be read.
    std::string FileBytes(const std::string& name) const {
        std::ifstream file(folder_ + "/files/" + name, std::ios::binary);
        if (!file) ADD_FAILURE() << "cannot read " << folder_ << "/files/" << name;
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }

    // Serves `content` as the file NAME of the files folder (its folders made) and gives
    // its address. The file is written whole beside it and then renamed into place, since
    // test programs running at the same time may serve files under the server at once.
    std::string Serve(const std::string& name, const std::string& content) const {
        const std::filesystem::path file = std::filesystem::u8path(folder_ + "/files/" + name);
        std::filesystem::path part = file;
        part += ".part" + std::to_string(std::random_device()());
        std::error_code error;
        std::filesystem::create_directories(file.parent_path(), error);
        if (!(std::ofstream(part, std::ios::binary) << content)) {
            ADD_FAILURE() << "cannot write " << part.u8string();
        }
        std::filesystem::rename(part, file, error);
        if (error) ADD_FAILURE() << "cannot serve " << file.u8string() << ": " << error.message();
        return Url("/files/" + name);
    }

    // The bytes /bytes/N sends.
    static std::string Pattern(std::size_t size) {
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i) {
            bytes[i] = static_cast<char>((i % 251 * 31 + 7) % 251);
        }
        return bytes;
    }

private:
    TestServer() {
        const char* folder = std::getenv("VARNEX_TEST_SERVER");
        if (!folder || !*folder) {
            problem_ = "VARNEX_TEST_SERVER is not set";
            return;
        }
        folder_ = folder;
        std::string text;
        if (!Read("http_port", text) || !Port(text, httpPort_) || !Read("https_port", text) ||
            !Port(text, httpsPort_) || !Read("untrusted_https_port", text) ||
            !Port(text, untrustedHttpsPort_) || !Read("ca.der", caDer_) || caDer_.empty() ||
            !Read("ca.sha1", caThumbprint_)) {
            if (problem_.empty()) problem_ = "a file of " + folder_ + " holds no valid value";
            return;
        }
        while (!caThumbprint_.empty() &&
               std::isspace(static_cast<unsigned char>(caThumbprint_.back()))) {
            caThumbprint_.pop_back();
        }
    }

    // The whole file `name` of the state folder, as bytes.
    bool Read(const char* name, std::string& content) {
        const std::string path = folder_ + "/" + name;
        std::ifstream file(path, std::ios::binary);
        if (!file) {
            problem_ = "cannot read " + path;
            return false;
        }
        content.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        return true;
    }

    static bool Port(const std::string& text, int& port) {
        port = 0;
        for (const char c : text) {
            if (c == '\n' || c == '\r') break;
            if (c < '0' || c > '9' || port > 65535) return false;
            port = port * 10 + (c - '0');
        }
        return port > 0 && port <= 65535;
    }

    std::string folder_;
    std::string problem_;
    int httpPort_ = 0;
    int httpsPort_ = 0;
    int untrustedHttpsPort_ = 0;
    std::string caDer_;
    std::string caThumbprint_;
};

}  // namespace Varnex::TestSupport
