#include "winapi/src/crypto/key_containers.h"

#include <fcntl.h>
#include <openssl/pem.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "winapi/src/crypto/openssl_owners.h"
#include "winapi/src/machine/machine.h"

namespace fs = std::filesystem;

namespace Varnex::WinApi::KeyContainers {
namespace {

fs::path Folder() { return Machine::Root() / "keys"; }

// '%' itself is encoded too, so different containers get different file names, and a '/' cannot
// lead out of the folder: "a/b" becomes a%2Fb.pem.
fs::path FileOf(const std::string& container) {
    static const char digits[] = "0123456789ABCDEF";
    std::string name;
    for (const unsigned char c : container) {
        // The c < 0x80 test keeps a locale's isalnum from letting bytes of a multi-byte character
        // through.
        if ((c < 0x80 && std::isalnum(c)) || c == '-' || c == '_' || c == '.') {
            name += static_cast<char>(c);
        } else {
            name += '%';
            name += digits[c >> 4];
            name += digits[c & 15];
        }
    }
    return Folder() / (name + ".pem");
}

OpenSsl::Key ParseKey(const std::string& pem) {
    const OpenSsl::Bio input = OpenSsl::MemoryBio(pem);
    return OpenSsl::Key(input ? PEM_read_bio_PrivateKey(input.get(), nullptr, nullptr, nullptr)
                              : nullptr);
}

}  // namespace

Holding KeyFor(const std::string& container, const std::vector<BYTE>& certificate) {
    std::ifstream file(FileOf(container), std::ios::binary);
    if (!file) return Holding::Nothing;
    std::stringstream pem;
    pem << file.rdbuf();
    // A file that does not parse as a key counts as OtherKey, since Matches is false for it.
    return Matches(pem.str(), certificate) ? Holding::MatchingKey : Holding::OtherKey;
}

bool Matches(const std::string& pemKey, const std::vector<BYTE>& certificate) {
    const OpenSsl::Key key = ParseKey(pemKey);
    const OpenSsl::Certificate parsed =
        OpenSsl::ParsedCertificate(certificate.data(), certificate.size());
    return key && parsed && X509_check_private_key(parsed.get(), key.get()) == 1;
}

bool Save(const std::string& container, const std::string& pemKey, std::string& error) {
    if (!ParseKey(pemKey)) {
        error = "not a PEM private key";
        return false;
    }
    std::error_code failure;
    fs::create_directories(Folder(), failure);
    // create_directories leaves the mode of an existing folder alone, so chmod sets it on each
    // save.
    if (failure || ::chmod(Folder().c_str(), 0700) != 0) {
        error = Folder().string() + ": " + (failure ? failure.message() : std::strerror(errno));
        return false;
    }
    const fs::path file = FileOf(container);
    const int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // open applies its mode only to a file it creates, so fchmod narrows an existing one before
    // the key is written.
    bool written =
        descriptor >= 0 && ::fchmod(descriptor, 0600) == 0 &&
        ::write(descriptor, pemKey.data(), pemKey.size()) == static_cast<ssize_t>(pemKey.size());
    if (!written) error = file.string() + ": " + std::strerror(errno);
    // A write error can surface as late as close. It is reported only when nothing failed earlier,
    // so the first reason is kept.
    if (descriptor >= 0 && ::close(descriptor) != 0 && written) {
        error = file.string() + ": " + std::strerror(errno);
        written = false;
    }
    return written;
}

}  // namespace Varnex::WinApi::KeyContainers
