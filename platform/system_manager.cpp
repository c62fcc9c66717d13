#include "platform/system_manager.h"

#include <string_view>
#include <system_error>
#include <vector>

#include "core/factory.h"
#include "platform/cert.h"
#include "platform/system_store.h"
#include "platform/text_conversion.h"

namespace Varnex::Platform {
namespace {

using Core::ErrorCode;

constexpr DWORD GostProviderType = 75;
constexpr DWORD GostParameter = 158;
constexpr DWORD ProviderNameBufferSize = 1024;
constexpr std::string_view RutokenReader = "Aktiv Co. ruToken";
constexpr const char* ContainerPrefix = "\\\\.\\";

[[noreturn]] void ThrowLastError(const char* function) {
    throw std::system_error(WinApi::LastSystemError(), function);
}

[[noreturn]] void Throw(LONG error, const char* function) {
    throw std::system_error(WinApi::SystemError(error), function);
}

void ThrowOn(const CallFailure& failure) {
    if (failure) throw std::system_error(failure.error, failure.function);
}

// The service's multi-string, freed with its context.
class ReaderList {
public:
    explicit ReaderList(SCARDCONTEXT context) : context_(context) {}
    ReaderList(const ReaderList&) = delete;
    ReaderList& operator=(const ReaderList&) = delete;
    ~ReaderList() {
        if (names_) SCardFreeMemory(context_, names_);
    }

    // The address the service writes the list's address to.
    LPSTR Receive() { return reinterpret_cast<LPSTR>(&names_); }
    const char* Names() const { return names_; }

private:
    SCARDCONTEXT context_;
    LPSTR names_ = nullptr;
};

}  // namespace

std::string SystemManager::GostProviderParameter() {
    CryptProviderHandle provider;
    if (!CryptAcquireContextA(provider.Receive(), nullptr, nullptr, GostProviderType,
                              CRYPT_VERIFYCONTEXT)) {
        ThrowLastError("CryptAcquireContext");
    }
    DWORD size = 0;
    if (!CryptGetProvParam(provider.Get(), GostParameter, nullptr, &size, 0)) {
        ThrowLastError("CryptGetProvParam");
    }
    std::vector<BYTE> value(size);
    if (!CryptGetProvParam(provider.Get(), GostParameter, value.data(), &size, 0)) {
        ThrowLastError("CryptGetProvParam");
    }
    value.resize(size);
    const std::string text(value.begin(), value.end());
    return text.substr(0, text.find('\0'));
}

SystemManager::ProviderList SystemManager::EnumProviders() {
    ProviderList providers;
    char name[ProviderNameBufferSize];
    for (DWORD index = 0;; ++index) {
        DWORD type = 0;
        DWORD size = sizeof name;
        if (!CryptEnumProvidersA(index, nullptr, 0, &type, name, &size)) break;
        providers.emplace(AnsiToUtf8(std::string_view(name, size > 0 ? size - 1 : 0)), type);
    }
    return providers;
}

std::set<std::string> SystemManager::SmartCardReaders() {
    SmartCardContextHandle context;
    const LONG established =
        SCardEstablishContext(SCARD_SCOPE_USER, nullptr, nullptr, context.Receive());
    if (established != SCARD_S_SUCCESS) Throw(established, "SCardEstablishContext");

    ReaderList list(context.Get());
    DWORD size = SCARD_AUTOALLOCATE;
    const LONG listed = SCardListReadersA(context.Get(), nullptr, list.Receive(), &size);
    if (listed == SCARD_E_NO_READERS_AVAILABLE) return {};
    if (listed != SCARD_S_SUCCESS) Throw(listed, "SCardListReadersA");
    if (!list.Names()) Throw(SCARD_F_INTERNAL_ERROR, "SCardListReadersA");

    std::set<std::string> readers;
    for (const char* name = list.Names(); *name; name += std::string_view(name).size() + 1) {
        const std::string_view text(name);
        if (text.find(RutokenReader) == std::string_view::npos) readers.insert(AnsiToUtf8(text));
    }
    return readers;
}

ErrorCode SystemManager::OpenStore(Crypto::StoreKind kind) {
    Close();
    const char* name = nullptr;
    DWORD location = CERT_SYSTEM_STORE_CURRENT_USER;
    switch (kind) {
        case Crypto::StoreKind::UserPersonal:
            name = "My";
            break;
        case Crypto::StoreKind::UserRoot:
            name = "ROOT";
            break;
        case Crypto::StoreKind::MachinePersonal:
            name = "My";
            location = CERT_SYSTEM_STORE_LOCAL_MACHINE;
            break;
        case Crypto::StoreKind::MachineRoot:
            name = "Root";
            location = CERT_SYSTEM_STORE_LOCAL_MACHINE;
            break;
        default:
            return ErrorCode::UnknownStoreType;
    }
    ThrowOn(OpenSystemStore(name, location, store_));
    return ErrorCode::Success;
}

ErrorCode SystemManager::OpenContainerStore(const std::string& container) {
    Close();
    const ProviderList providers = EnumProviders();
    const auto gost = providers.find(GostProviderName);
    if (gost == providers.end()) return ErrorCode::NoCryptoProvider;

    const std::string containerName = Utf8ToAnsi(ContainerPrefix + container);
    if (!CryptAcquireContextA(provider_.Receive(), containerName.c_str(), GostProviderName,
                              gost->second, CRYPT_DEFAULT_CONTAINER_OPTIONAL)) {
        ThrowLastError("CryptAcquireContextA");
    }
    HCERTSTORE store = nullptr;
    DWORD size = sizeof store;
    if (!CryptGetProvParam(provider_.Get(), PP_USER_CERTSTORE, reinterpret_cast<BYTE*>(&store),
                           &size, 0)) {
        const std::error_code error = WinApi::LastSystemError();
        Close();
        throw std::system_error(error, "CryptGetProvParam");
    }
    store_.Set(store);
    return ErrorCode::Success;
}

void SystemManager::Close() {
    store_.Close();
    provider_.Close();
}

Crypto::Certs SystemManager::EnumCerts() {
    Crypto::Certs certs;
    if (!store_.IsValid()) return certs;
    // Each call frees the context it is given; leaving early frees the current one.
    CertContextHandle current;
    while (PCCERT_CONTEXT next = CertEnumCertificatesInStore(store_.Get(), current.Take())) {
        current.Set(next);
        std::shared_ptr<Crypto::Cert> cert = Core::Factory<Crypto::Cert>::Make();
        if (!cert) return {};
        if (const PCCERT_CONTEXT copy = CertDuplicateCertificateContext(next)) {
            cert->Attach(copy);
            certs.push_back(std::move(cert));
        }
    }
    return certs;
}

void SystemManager::AddCert(const Crypto::Cert& cert) {
    const auto* platformCert = dynamic_cast<const Cert*>(&cert);
    if (!store_.IsValid()) Throw(ERROR_INVALID_HANDLE, "CertAddCertificateContextToStore");
    if (!platformCert || !platformCert->Context()) {
        Throw(ERROR_INVALID_PARAMETER, "CertAddCertificateContextToStore");
    }
    ThrowOn(AddToStore(store_.Get(), platformCert->Context()));
}

}  // namespace Varnex::Platform
