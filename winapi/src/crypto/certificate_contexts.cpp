#include "winapi/src/crypto/certificate_contexts.h"

#include <map>
#include <mutex>

#include "winapi/src/base/guarded.h"
#include "winapi/windows_api.h"

namespace Varnex::WinApi::CertificateContexts {
namespace {

struct Held {
    std::shared_ptr<const Certificate> certificate;
    std::shared_ptr<const void> owner;
    unsigned long references = 0;
};

std::mutex lock;
std::map<PCCERT_CONTEXT, Held>& Table() {
    static auto* table = new std::map<PCCERT_CONTEXT, Held>;  // contexts may be freed late
    return *table;
}

}  // namespace

PCCERT_CONTEXT Reference(std::shared_ptr<const Certificate> certificate,
                         std::shared_ptr<const void> owner) {
    const PCCERT_CONTEXT context = certificate->Context();
    std::lock_guard<std::mutex> guard(lock);
    Held& held = Table()[context];
    if (held.references++ == 0) held = {std::move(certificate), std::move(owner), 1};
    return context;
}

std::shared_ptr<const Certificate> Find(PCCERT_CONTEXT context) {
    std::lock_guard<std::mutex> guard(lock);
    const auto found = Table().find(context);
    return found == Table().end() ? nullptr : found->second.certificate;
}

bool AddReference(PCCERT_CONTEXT context) {
    std::lock_guard<std::mutex> guard(lock);
    const auto found = Table().find(context);
    if (found == Table().end()) return false;
    ++found->second.references;
    return true;
}

void Release(PCCERT_CONTEXT context) {
    Held released;  // freed after the lock is given up
    std::lock_guard<std::mutex> guard(lock);
    const auto found = Table().find(context);
    if (found == Table().end() || --found->second.references > 0) return;
    released = std::move(found->second);
    Table().erase(found);
}

}  // namespace Varnex::WinApi::CertificateContexts

using namespace Varnex::WinApi;

PCCERT_CONTEXT WINAPI CertCreateCertificateContext(DWORD dwCertEncodingType,
                                                   const BYTE* pbCertEncoded, DWORD cbCertEncoded) {
    return GuardedCall<PCCERT_CONTEXT>(nullptr, ERROR_NOT_ENOUGH_MEMORY, [&]() -> PCCERT_CONTEXT {
        if (!(dwCertEncodingType & X509_ASN_ENCODING)) {
            SetLastError(static_cast<DWORD>(E_INVALIDARG));
            return nullptr;
        }
        HRESULT error = S_OK;
        std::shared_ptr<const Certificate> certificate =
            Certificate::Parse(pbCertEncoded, pbCertEncoded ? cbCertEncoded : 0, error);
        if (!certificate) {
            SetLastError(static_cast<DWORD>(error));
            return nullptr;
        }
        return CertificateContexts::Reference(std::move(certificate));
    });
}

PCCERT_CONTEXT WINAPI CertDuplicateCertificateContext(PCCERT_CONTEXT pCertContext) {
    return GuardedCall<PCCERT_CONTEXT>(nullptr, ERROR_NOT_ENOUGH_MEMORY, [&] {
        if (pCertContext) CertificateContexts::AddReference(pCertContext);
        return pCertContext;
    });
}

BOOL WINAPI CertFreeCertificateContext(PCCERT_CONTEXT pCertContext) {
    return GuardedCall(FALSE, ERROR_NOT_ENOUGH_MEMORY, [&] {
        CertificateContexts::Release(pCertContext);
        return TRUE;
    });
}
