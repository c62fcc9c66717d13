// A certificate held as a CryptoAPI certificate context, with its description.
#pragma once

#include "crypto/cert.h"
#include "platform/scoped_handle.h"

namespace Varnex::Platform {

class Cert final : public Crypto::Cert {
public:
    // `context` is a PCCERT_CONTEXT.
    void Attach(ContextHandle context) override;
    // Throws std::system_error with "CertCreateCertificateContext".
    void FromEncoded(const std::vector<std::uint8_t>& bytes) override;
    void Release() override;

    // The context held, or nothing.
    PCCERT_CONTEXT Context() const { return context_.Get(); }

private:
    CertContextHandle context_;
};

}  // namespace Varnex::Platform
