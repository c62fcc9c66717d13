#include "platform/root_certificate.h"

#include "platform/scoped_handle.h"

namespace Varnex::Platform {
namespace {

constexpr DWORD Encoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;

void AppendRootCertificates(DWORD location, std::vector<std::string>& ders) {
    const CertStoreHandle store(
        CertOpenStore(CERT_STORE_PROV_SYSTEM_REGISTRY_A, Encoding, 0,
                      location | CERT_STORE_READONLY_FLAG | CERT_STORE_OPEN_EXISTING_FLAG, "ROOT"));
    if (!store.IsValid()) return;
    // Each call frees the context it is given; leaving early frees the current one.
    CertContextHandle current;
    while (PCCERT_CONTEXT next = CertEnumCertificatesInStore(store.Get(), current.Take())) {
        current.Set(next);
        ders.emplace_back(reinterpret_cast<const char*>(next->pbCertEncoded), next->cbCertEncoded);
    }
}

}  // namespace

CallFailure AddMachineRootCertificate(std::string_view der) {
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

std::vector<std::string> TrustedRootCertificates() {
    std::vector<std::string> ders;
    AppendRootCertificates(CERT_SYSTEM_STORE_LOCAL_MACHINE, ders);
    AppendRootCertificates(CERT_SYSTEM_STORE_CURRENT_USER, ders);
    return ders;
}

}  // namespace Varnex::Platform
