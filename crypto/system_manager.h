// The system's crypto providers, smart-card readers and certificate stores. The object
// holds at most one open store (and the provider context it came from); opening another
// closes them first. Failures of system calls throw std::system_error carrying the
// system's error number, with the failing function's name as its text.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "core/core_status.h"
#include "crypto/cert.h"
#include "crypto/store_kind.h"

namespace Varnex::Crypto {

class SystemManager {
public:
    // Provider name to provider type.
    using ProviderList = std::map<std::string, std::uint32_t>;

    virtual ~SystemManager() = default;

    // Parameter 158 of the default provider of type 75.
    virtual std::string GostProviderParameter() = 0;
    // Never throws; empty when nothing could be listed.
    virtual ProviderList EnumProviders() = 0;
    // Every reader but the Rutoken ones; empty when there is none.
    virtual std::set<std::string> SmartCardReaders() = 0;
    // Success, or UnknownStoreType (nothing opened) for a kind outside the table.
    virtual Core::ErrorCode OpenStore(StoreKind kind) = 0;
    // The certificate store of a key container of the CryptoPro GOST 2012 provider;
    // NoCryptoProvider when that provider is not registered.
    virtual Core::ErrorCode OpenContainerStore(const std::string& container) = 0;
    virtual void Close() = 0;
    // The open store's certificates in store order.
    virtual Certs EnumCerts() = 0;
    // Adds the certificate to the open store, replacing a copy already there.
    virtual void AddCert(const Cert& cert) = 0;
};

}  // namespace Varnex::Crypto
