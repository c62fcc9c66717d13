// Crypto providers, smart-card readers and certificate stores through CryptoAPI and the
// smart-card service.
#pragma once

#include "crypto/system_manager.h"
#include "platform/scoped_handle.h"

namespace Varnex::Platform {

class SystemManager final : public Crypto::SystemManager {
public:
    // The provider the container stores belong to.
    static constexpr const char* GostProviderName =
        "Crypto-Pro GOST R 34.10-2012 Cryptographic Service Provider";

    std::string GostProviderParameter() override;
    ProviderList EnumProviders() override;
    std::set<std::string> SmartCardReaders() override;
    Core::ErrorCode OpenStore(Crypto::StoreKind kind) override;
    Core::ErrorCode OpenContainerStore(const std::string& container) override;
    void Close() override;
    Crypto::Certs EnumCerts() override;
    // Throws std::system_error with "CertAddCertificateContextToStore", also when no store
    // is open or the certificate is no platform certificate with a context.
    void AddCert(const Crypto::Cert& cert) override;

private:
    // Declared in this order so that the store closes before its provider is released.
    CryptProviderHandle provider_;
    CertStoreHandle store_;
};

}  // namespace Varnex::Platform
