// Certificate stores: memory stores, and the system stores of the simulated registry. A
// system store reads its entries when it opens and writes every change through to the
// registry at once, as Windows' registry stores do; an entry whose blob is malformed is
// left out. New certificates come first in enumeration, as Wine lists them; a replaced one
// keeps its place.
#include <algorithm>
#include <mutex>
#include <optional>
#include <vector>

#include "winapi/src/base/fail.h"
#include "winapi/src/base/guarded.h"
#include "winapi/src/base/handles.h"
#include "winapi/src/crypto/certificate_contexts.h"
#include "winapi/src/crypto/serialized_certificate.h"
#include "winapi/src/crypto/system_stores.h"
#include "winapi/src/text/text.h"
#include "winapi/windows_api.h"

using namespace Varnex::WinApi;

namespace {

constexpr DWORD LocationMask = 0x00FF0000;  // CERT_SYSTEM_STORE_LOCATION_MASK

class CertificateStore {
public:
    CertificateStore(std::optional<SystemStores::Location> location, bool readOnly)
        : location_(std::move(location)), readOnly_(readOnly) {}

    void SetHandle(HCERTSTORE handle) { handle_ = handle; }

    void Load(const std::vector<SystemStores::Entry>& entries) {
        for (const SystemStores::Entry& entry : entries) {
            auto contents = SerializedCertificate::Parse(entry.blob);
            if (!contents) continue;
            HRESULT error = S_OK;
            std::shared_ptr<Certificate> certificate =
                Certificate::Parse(reinterpret_cast<const BYTE*>(contents->encoded.data()),
                                   contents->encoded.size(), error);
            if (!certificate) continue;
            certificate->SetProperties(std::move(contents->properties));
            entries_.push_back(certificate->CopyFor(handle_));
        }
    }

    // The certificate after `previous` (the first for none); nothing at the end or when
    // `previous` is no longer in the store.
    std::shared_ptr<const Certificate> After(const Certificate* previous) {
        std::lock_guard<std::mutex> guard(lock_);
        auto next = entries_.begin();
        if (previous) {
            next = std::find_if(entries_.begin(), entries_.end(),
                                [&](const auto& entry) { return entry.get() == previous; });
            if (next != entries_.end()) ++next;
        }
        return next == entries_.end() ? nullptr : *next;
    }

    // The certificate the store holds after adding `certificate`, or nothing with the
    // error in `error`.
    std::shared_ptr<const Certificate> Add(const Certificate& certificate, DWORD disposition,
                                           DWORD& error) {
        if (readOnly_) {
            error = ERROR_ACCESS_DENIED;
            return nullptr;
        }
        const std::string thumbprint = certificate.Thumbprint();
        std::lock_guard<std::mutex> guard(lock_);
        const auto existing =
            std::find_if(entries_.begin(), entries_.end(),
                         [&](const auto& entry) { return entry->Thumbprint() == thumbprint; });
        const bool present = existing != entries_.end();
        if (present && disposition == CERT_STORE_ADD_NEW) {
            error = static_cast<DWORD>(CRYPT_E_EXISTS);
            return nullptr;
        }
        if (present && disposition == CERT_STORE_ADD_USE_EXISTING) return *existing;

        std::shared_ptr<const Certificate> copy = certificate.CopyFor(handle_);
        if (location_) {
            error = SystemStores::Write(
                *location_,
                {thumbprint, SerializedCertificate::Write(copy->Properties(), copy->Encoded())});
            if (error != ERROR_SUCCESS) return nullptr;
        }
        if (present && disposition == CERT_STORE_ADD_REPLACE_EXISTING) {
            *existing = copy;
        } else {
            entries_.insert(entries_.begin(), copy);
        }
        return copy;
    }

private:
    std::mutex lock_;
    const std::optional<SystemStores::Location> location_;
    const bool readOnly_;
    HCERTSTORE handle_ = nullptr;
    std::vector<std::shared_ptr<const Certificate>> entries_;
};

class StoreHandle final : public Handles::Object {
public:
    explicit StoreHandle(std::shared_ptr<CertificateStore> store) : store(std::move(store)) {}
    const std::shared_ptr<CertificateStore> store;
};

std::shared_ptr<CertificateStore> FindStore(HCERTSTORE handle) {
    const auto found = Handles::FindAs<StoreHandle>(handle);
    return found ? found->store : nullptr;
}

HCERTSTORE Publish(const std::shared_ptr<CertificateStore>& store) {
    const HANDLE handle = Handles::Add(std::make_shared<StoreHandle>(store));
    store->SetHandle(handle);
    return handle;
}

std::optional<SystemStores::Location> SystemLocation(DWORD flags, const void* name) {
    if (!name) return std::nullopt;
    switch (flags & LocationMask) {
        case CERT_SYSTEM_STORE_CURRENT_USER:
            return SystemStores::Location{RegistryStore::Hive::CurrentUser,
                                          Text::AnsiToUtf8(static_cast<LPCSTR>(name))};
        case CERT_SYSTEM_STORE_LOCAL_MACHINE:
            return SystemStores::Location{RegistryStore::Hive::LocalMachine,
                                          Text::AnsiToUtf8(static_cast<LPCSTR>(name))};
        default:
            return std::nullopt;
    }
}

HCERTSTORE OpenSystemStore(DWORD flags, const void* name) {
    const auto location = SystemLocation(flags, name);
    if (!location || location->name.empty()) {
        SetLastError(static_cast<DWORD>(E_INVALIDARG));
        return nullptr;
    }
    auto entries = SystemStores::Read(*location);
    if (!entries) {
        if (flags & CERT_STORE_OPEN_EXISTING_FLAG) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return nullptr;
        }
        if (const DWORD error = SystemStores::Create(*location)) {
            SetLastError(error);
            return nullptr;
        }
        entries.emplace();
    } else if (flags & CERT_STORE_CREATE_NEW_FLAG) {
        SetLastError(ERROR_FILE_EXISTS);
        return nullptr;
    }
    auto store =
        std::make_shared<CertificateStore>(location, (flags & CERT_STORE_READONLY_FLAG) != 0);
    const HCERTSTORE handle = Publish(store);
    store->Load(*entries);
    return handle;
}

BOOL AddToStore(HCERTSTORE hCertStore, const Certificate& certificate, DWORD disposition,
                PCCERT_CONTEXT* added) {
    if (added) *added = nullptr;
    const auto store = FindStore(hCertStore);
    if (!store) return Fail(ERROR_INVALID_HANDLE);
    if (disposition < CERT_STORE_ADD_NEW || disposition > CERT_STORE_ADD_ALWAYS)
        return Fail(E_INVALIDARG);
    DWORD error = ERROR_SUCCESS;
    auto held = store->Add(certificate, disposition, error);
    if (!held) return Fail(error);
    if (added) *added = CertificateContexts::Reference(std::move(held), store);
    return TRUE;
}

}  // namespace

HCERTSTORE WINAPI CertOpenStore(LPCSTR lpszStoreProvider, DWORD, HCRYPTPROV_LEGACY, DWORD dwFlags,
                                const void* pvPara) {
    return GuardedCall<HCERTSTORE>(nullptr, ERROR_CANTREAD, [&]() -> HCERTSTORE {
        if (lpszStoreProvider == CERT_STORE_PROV_MEMORY) {
            return Publish(std::make_shared<CertificateStore>(std::nullopt, false));
        }
        if (lpszStoreProvider == CERT_STORE_PROV_SYSTEM_REGISTRY_A) {
            return OpenSystemStore(dwFlags, pvPara);
        }
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    });
}

BOOL WINAPI CertCloseStore(HCERTSTORE hCertStore, DWORD dwFlags) {
    return GuardedCall(FALSE, ERROR_NOT_ENOUGH_MEMORY, [&] {
        if (!hCertStore) return TRUE;
        std::weak_ptr<CertificateStore> store = FindStore(hCertStore);
        if (!Handles::RemoveAs<StoreHandle>(hCertStore)) return Fail(E_INVALIDARG);
        // Contexts still held keep the store; the check only tells.
        if ((dwFlags & CERT_CLOSE_STORE_CHECK_FLAG) && !store.expired())
            return Fail(CRYPT_E_PENDING_CLOSE);
        return TRUE;
    });
}

PCCERT_CONTEXT WINAPI CertEnumCertificatesInStore(HCERTSTORE hCertStore,
                                                  PCCERT_CONTEXT pPrevCertContext) {
    return GuardedCall<PCCERT_CONTEXT>(nullptr, ERROR_NOT_ENOUGH_MEMORY, [&]() -> PCCERT_CONTEXT {
        const auto previous = CertificateContexts::Find(pPrevCertContext);
        CertificateContexts::Release(pPrevCertContext);
        const auto store = FindStore(hCertStore);
        if (!store) {
            SetLastError(static_cast<DWORD>(E_INVALIDARG));
            return nullptr;
        }
        auto next = store->After(previous.get());
        if (!next) {
            SetLastError(static_cast<DWORD>(CRYPT_E_NOT_FOUND));
            return nullptr;
        }
        return CertificateContexts::Reference(std::move(next), store);
    });
}

BOOL WINAPI CertAddCertificateContextToStore(HCERTSTORE hCertStore, PCCERT_CONTEXT pCertContext,
                                             DWORD dwAddDisposition,
                                             PCCERT_CONTEXT* ppStoreContext) {
    return GuardedCall(FALSE, ERROR_CANTWRITE, [&] {
        const auto certificate = CertificateContexts::Find(pCertContext);
        if (!certificate) return Fail(E_INVALIDARG);
        return AddToStore(hCertStore, *certificate, dwAddDisposition, ppStoreContext);
    });
}

BOOL WINAPI CertAddEncodedCertificateToStore(HCERTSTORE hCertStore, DWORD dwCertEncodingType,
                                             const BYTE* pbCertEncoded, DWORD cbCertEncoded,
                                             DWORD dwAddDisposition,
                                             PCCERT_CONTEXT* ppCertContext) {
    return GuardedCall(FALSE, ERROR_CANTWRITE, [&] {
        if (ppCertContext) *ppCertContext = nullptr;
        if (!(dwCertEncodingType & X509_ASN_ENCODING)) return Fail(E_INVALIDARG);
        HRESULT error = S_OK;
        const auto certificate =
            Certificate::Parse(pbCertEncoded, pbCertEncoded ? cbCertEncoded : 0, error);
        if (!certificate) return Fail(error);
        return AddToStore(hCertStore, *certificate, dwAddDisposition, ppCertContext);
    });
}
