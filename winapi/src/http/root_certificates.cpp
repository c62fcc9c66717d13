/*
 * Collects the root certificates of the machine-wide and the per-user registry store into one list
 * of byte strings; a store that cannot be opened is skipped, so the list may be empty.
 */
#include "winapi/src/http/root_certificates.h"

#include "winapi/windows_api.h"

namespace Varnex::WinApi::RootCertificates {

std::vector<std::string> Read() {
    std::vector<std::string> certificates;
    for (const DWORD location : {CERT_SYSTEM_STORE_LOCAL_MACHINE, CERT_SYSTEM_STORE_CURRENT_USER}) {
        const HCERTSTORE store = CertOpenStore(
            CERT_STORE_PROV_SYSTEM_REGISTRY_A, X509_ASN_ENCODING, 0,
            location | CERT_STORE_OPEN_EXISTING_FLAG | CERT_STORE_READONLY_FLAG, "Root");
        if (!store) continue;
        // The enumeration releases the context passed back to it, so leaving this loop early would
        // leak one.
        for (PCCERT_CONTEXT certificate = nullptr;
             (certificate = CertEnumCertificatesInStore(store, certificate));) {
            certificates.emplace_back(reinterpret_cast<const char*>(certificate->pbCertEncoded),
                                      certificate->cbCertEncoded);
        }
        CertCloseStore(store, 0);
    }
    return certificates;
}

}  // namespace Varnex::WinApi::RootCertificates
