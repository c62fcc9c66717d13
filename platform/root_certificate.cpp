#include "platform/root_certificate.h"

#include "platform/scoped_handle.h"
#include "platform/system_store.h"

namespace Varnex::Platform {
namespace {

constexpr const char* RootStore = "ROOT";

void AppendRootCertificates(DWORD location, std::vector<std::string>& ders) {
    CertStoreHandle store;
    if (OpenSystemStore(RootStore,
                        location | CERT_STORE_READONLY_FLAG | CERT_STORE_OPEN_EXISTING_FLAG,
                        store)) {
        return;
    }
    // Each call frees the context it is given; leaving early frees the current one.
    CertContextHandle current;
    while (PCCERT_CONTEXT next = CertEnumCertificatesInStore(store.Get(), current.Take())) {
        current.Set(next);
        ders.emplace_back(reinterpret_cast<const char*>(next->pbCertEncoded), next->cbCertEncoded);
    }
}

}  // namespace

CallFailure AddMachineRootCertificate(std::string_view der) {
    CertStoreHandle store;
    if (CallFailure failure = OpenSystemStore(RootStore, CERT_SYSTEM_STORE_LOCAL_MACHINE, store)) {
        return failure;
    }
    return AddToStore(store.Get(), der);
}

std::vector<std::string> TrustedRootCertificates() {
    std::vector<std::string> ders;
    AppendRootCertificates(CERT_SYSTEM_STORE_LOCAL_MACHINE, ders);
    AppendRootCertificates(CERT_SYSTEM_STORE_CURRENT_USER, ders);
    return ders;
}

}  // namespace Varnex::Platform
