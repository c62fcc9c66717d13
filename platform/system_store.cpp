#include "platform/system_store.h"

namespace Varnex::Platform {
namespace {

constexpr DWORD Encoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;

CallFailure Failed(const char* function) { return {function, WinApi::LastSystemError()}; }

}  // namespace

CallFailure OpenSystemStore(const char* name, DWORD location, CertStoreHandle& store) {
    store.Set(CertOpenStore(CERT_STORE_PROV_SYSTEM_REGISTRY_A, Encoding, 0, location, name));
    if (!store.IsValid()) return Failed("CertOpenStore");
    return {};
}

CallFailure AddToStore(HCERTSTORE store, PCCERT_CONTEXT certificate) {
    if (!CertAddCertificateContextToStore(store, certificate, CERT_STORE_ADD_REPLACE_EXISTING,
                                          nullptr)) {
        return Failed("CertAddCertificateContextToStore");
    }
    return {};
}

CallFailure AddToStore(HCERTSTORE store, std::string_view der) {
    if (!CertAddEncodedCertificateToStore(
            store, Encoding, reinterpret_cast<const BYTE*>(der.data()),
            static_cast<DWORD>(der.size()), CERT_STORE_ADD_REPLACE_EXISTING, nullptr)) {
        return Failed("CertAddEncodedCertificateToStore");
    }
    return {};
}

}  // namespace Varnex::Platform
