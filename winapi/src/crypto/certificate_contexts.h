// The certificate contexts handed out to callers, counted by reference as CryptoAPI
// counts them: CertDuplicateCertificateContext gives the same pointer once more, and
// CertFreeCertificateContext gives one back; the last one frees the certificate. A context
// taken from a store keeps that store's contents alive, as CertCloseStore documents.
#pragma once

#include <memory>

#include "winapi/src/crypto/certificate.h"

namespace Varnex::WinApi::CertificateContexts {

// One more reference to `certificate` for a caller; `owner` lives while any is held.
PCCERT_CONTEXT Reference(std::shared_ptr<const Certificate> certificate,
                         std::shared_ptr<const void> owner = nullptr);

// The certificate behind a context handed out and not yet freed; nothing for any other.
std::shared_ptr<const Certificate> Find(PCCERT_CONTEXT context);

// False for a context that is not held.
bool AddReference(PCCERT_CONTEXT context);
void Release(PCCERT_CONTEXT context);

}  // namespace Varnex::WinApi::CertificateContexts
