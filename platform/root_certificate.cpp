#include "platform/root_certificate.h"

#include "platform/scoped_handle.h"

namespace Varnex::Platform {

CallFailure AddMachineRootCertificate(std::string_view der) {
    constexpr DWORD Encoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;
    CertStoreHandle store(CertOpenStore(CERT_STORE_PROV_SYSTEM_REGISTRY_A, Encoding, 0,
                                        CERT_SYSTEM_STORE_LOCAL_MACHINE, "ROOT"));
    if (!store.IsValid()) return {"CertOpenStore", WinApi::LastSystemError()};
    if (!CertAddEncodedCertificateToStore(
            store.Get(), Encoding, reinterpret_cast<const BYTE*>(der.data()),
            static_cast<DWORD>(der.size()), CERT_STORE_ADD_REPLACE_EXISTING, nullptr)) {
        return {"CertAddEncodedCertificateToStore", WinApi::LastSystemError()};
    }
    return {};
}

}  // namespace Varnex::Platform
