// SHA-256 through librhash. Every program of the machine digests as it starts (its mutex,
// its fingerprint), and OpenSSL's first digest reads its configuration files first, so
// the stand-in's digests keep OpenSSL out of start-up.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

struct rhash_context;

namespace Varnex::WinApi {

class Sha256 {
public:
    using Digest = std::array<unsigned char, 32>;

    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    // False when the context could not be made.
    bool Valid() const { return context_ != nullptr; }
    void Add(const void* data, std::size_t size);
    // The digest of what was added; the context is spent.
    Digest Finish();

    static Digest Of(std::string_view data);

private:
    ::rhash_context* context_;
};

}  // namespace Varnex::WinApi
