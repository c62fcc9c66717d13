// CryptAcquireCertificatePrivateKey over the simulated machine's key containers. It never
// asks the user anything, whatever the flags.
#include "winapi/src/base/fail.h"
#include "winapi/src/base/guarded.h"
#include "winapi/src/crypto/certificate_contexts.h"
#include "winapi/src/crypto/crypto_provider.h"
#include "winapi/src/crypto/key_containers.h"
#include "winapi/src/crypto/key_provider_info.h"
#include "winapi/windows_api.h"

using namespace Varnex::WinApi;

// Goes from certificate to key in steps: find the context, read its key property, then check that
// the container named there holds the key of this very certificate. The outputs are written only
// after these checks pass.
BOOL WINAPI CryptAcquireCertificatePrivateKey(
    PCCERT_CONTEXT pCert, DWORD, void*, HCRYPTPROV_OR_NCRYPT_KEY_HANDLE* phCryptProvOrNCryptKey,
    DWORD* pdwKeySpec, BOOL* pfCallerFreeProvOrNCryptKey) {
    return GuardedCall(FALSE, ERROR_NOT_ENOUGH_MEMORY, [&] {
        const auto certificate = CertificateContexts::Find(pCert);
        if (!certificate || !phCryptProvOrNCryptKey) return Fail(E_INVALIDARG);
        const auto property = certificate->Properties().find(KeyProviderInfoProperty);
        if (property == certificate->Properties().end()) return Fail(CRYPT_E_NO_KEY_PROPERTY);
        const auto info = KeyProviderInfo::Parse(property->second);
        // A property that does not parse is reported like a missing one.
        if (!info) return Fail(CRYPT_E_NO_KEY_PROPERTY);
        // An absent container and one with another key both end in NTE_BAD_KEYSET.
        if (KeyContainers::KeyFor(info->container, certificate->Encoded()) !=
            KeyContainers::Holding::MatchingKey) {
            return Fail(NTE_BAD_KEYSET);
        }
        *phCryptProvOrNCryptKey = AddProvider(
            std::make_shared<CryptoProvider>(info->provider, info->providerType, info->container));
        if (pdwKeySpec) *pdwKeySpec = info->keySpec;
        // Each successful call adds a provider of its own, so the caller has to release the
        // handle.
        if (pfCallerFreeProvOrNCryptKey) *pfCallerFreeProvOrNCryptKey = TRUE;
        return TRUE;
    });
}
