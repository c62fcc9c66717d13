// CryptoAPI hashing (SHA-256) on the AES verification context.
#include <memory>
#include <mutex>

#include "winapi/src/base/fail.h"
#include "winapi/src/base/handles.h"
#include "winapi/src/crypto/crypto_provider.h"
#include "winapi/src/crypto/sha256.h"
#include "winapi/windows_api.h"

using namespace Varnex::WinApi;

namespace {

class Hash final : public Handles::Object {
public:
    bool Begin() const { return sha256_.Valid(); }

    // False once the value has been taken.
    bool Add(const BYTE* data, DWORD size) {
        std::lock_guard<std::mutex> guard(lock_);
        if (finished_) return false;
        sha256_.Add(data, size);
        return true;
    }

    // The digest; taking it ends the hash.
    const std::basic_string<BYTE>& Value() {
        std::lock_guard<std::mutex> guard(lock_);
        if (!finished_) {
            const Sha256::Digest digest = sha256_.Finish();
            value_.assign(digest.begin(), digest.end());
            finished_ = true;
        }
        return value_;
    }

    static DWORD Size() { return static_cast<DWORD>(Sha256::Digest().size()); }

private:
    std::mutex lock_;
    Sha256 sha256_;
    bool finished_ = false;
    std::basic_string<BYTE> value_;
};

HANDLE AsHandle(ULONG_PTR value) { return reinterpret_cast<HANDLE>(value); }

}  // namespace

BOOL WINAPI CryptCreateHash(HCRYPTPROV hProv, ALG_ID Algid, HCRYPTKEY hKey, DWORD dwFlags,
                            HCRYPTHASH* phHash) {
    if (!phHash) return Fail(static_cast<HRESULT>(ERROR_INVALID_PARAMETER));
    if (!FindProvider(hProv)) return Fail(NTE_BAD_UID);
    if (Algid != CALG_SHA_256) return Fail(NTE_BAD_ALGID);
    if (hKey != 0 || dwFlags != 0) return Fail(NTE_BAD_FLAGS);
    auto hash = std::make_shared<Hash>();
    if (!hash->Begin()) return Fail(static_cast<HRESULT>(ERROR_NOT_ENOUGH_MEMORY));
    *phHash = reinterpret_cast<HCRYPTHASH>(Handles::Add(std::move(hash)));
    return TRUE;
}

BOOL WINAPI CryptHashData(HCRYPTHASH hHash, const BYTE* pbData, DWORD dwDataLen, DWORD dwFlags) {
    const auto hash = Handles::FindAs<Hash>(AsHandle(hHash));
    if (!hash) return Fail(NTE_BAD_HASH);
    if (dwFlags != 0) return Fail(NTE_BAD_FLAGS);
    if (!pbData && dwDataLen != 0) return Fail(static_cast<HRESULT>(ERROR_INVALID_PARAMETER));
    return hash->Add(pbData, dwDataLen) ? TRUE : Fail(NTE_BAD_HASH_STATE);
}

BOOL WINAPI CryptGetHashParam(HCRYPTHASH hHash, DWORD dwParam, BYTE* pbData, DWORD* pdwDataLen,
                              DWORD dwFlags) {
    const auto hash = Handles::FindAs<Hash>(AsHandle(hHash));
    if (!hash) return Fail(NTE_BAD_HASH);
    if (dwFlags != 0) return Fail(NTE_BAD_FLAGS);
    if (!pdwDataLen) return Fail(static_cast<HRESULT>(ERROR_INVALID_PARAMETER));
    switch (dwParam) {
        case HP_ALGID: {
            const ALG_ID algorithm = CALG_SHA_256;
            return DeliverParameter(reinterpret_cast<const BYTE*>(&algorithm), sizeof algorithm,
                                    pbData, pdwDataLen);
        }
        case HP_HASHSIZE: {
            const DWORD size = Hash::Size();
            return DeliverParameter(reinterpret_cast<const BYTE*>(&size), sizeof size, pbData,
                                    pdwDataLen);
        }
        case HP_HASHVAL: {
            // Only a buffer that takes the value finishes the hash.
            const bool fits = pbData && *pdwDataLen >= Hash::Size();
            return DeliverParameter(fits ? hash->Value().data() : nullptr, Hash::Size(), pbData,
                                    pdwDataLen);
        }
        default:
            return Fail(NTE_BAD_TYPE);
    }
}

BOOL WINAPI CryptDestroyHash(HCRYPTHASH hHash) {
    if (!Handles::RemoveAs<Hash>(AsHandle(hHash))) return Fail(NTE_BAD_HASH);
    return TRUE;
}
