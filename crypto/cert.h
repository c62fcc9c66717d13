// One X.509 certificate as the certificate code sees it: its description, filled by the
// platform from a certificate context the platform holds.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Varnex::Crypto {

class Cert {
public:
    // The platform's certificate context, opaque above the platform layer.
    using ContextHandle = const void*;

    virtual ~Cert() = default;

    // Takes ownership of `context` (freeing the one held before) and describes it.
    virtual void Attach(ContextHandle context) = 0;
    // Builds a context from DER bytes and attaches it. Throws std::system_error carrying
    // the system's error number when the bytes are no certificate.
    virtual void FromEncoded(const std::vector<std::uint8_t>& bytes) = 0;
    // Frees the context; the description stays.
    virtual void Release() = 0;

    bool hasPrivateKey = false;
    std::string name;           // the subject's simple display name, UTF-8, "\" turned into "/"
    std::string issuer;         // the issuer's, the same way
    std::string serialNb;       // lower-case hex, most significant byte first
    std::string dateValidFrom;  // day.month.year (UTC), no leading zeros
    std::string dateValidTo;
    // Its basic constraints say it is a certification authority's certificate.
    bool certificationAuthority = false;
};

using Certs = std::vector<std::shared_ptr<Cert>>;

}  // namespace Varnex::Crypto
