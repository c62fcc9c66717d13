#include "winapi/src/crypto/sha256.h"

#include <rhash.h>

namespace Varnex::WinApi {
namespace {

// librhash's own SHA-256, not OpenSSL's through it.
::rhash_context* NewContext() {
    static const bool initialized = (rhash_set_openssl_mask(0), rhash_library_init(), true);
    static_cast<void>(initialized);
    return rhash_init(RHASH_SHA256);
}

}  // namespace

Sha256::Sha256() : context_(NewContext()) {}

Sha256::~Sha256() {
    if (context_) rhash_free(context_);
}

void Sha256::Add(const void* data, std::size_t size) {
    if (context_) rhash_update(context_, data, size);
}

Sha256::Digest Sha256::Finish() {
    Digest digest{};
    if (context_) rhash_final(context_, digest.data());
    return digest;
}

Sha256::Digest Sha256::Of(std::string_view data) {
    Sha256 hash;
    hash.Add(data.data(), data.size());
    return hash.Finish();
}

}  // namespace Varnex::WinApi
