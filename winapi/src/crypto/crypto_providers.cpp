// Crypto providers. The simulated machine lists its providers in HKLM as Windows does;
// the stand-in implements only the AES verification context, so acquiring any listed
// provider fails as a provider whose DLL cannot be found.
#include <cstdio>
#include <cstring>
#include <optional>
#include <system_error>
#include <vector>

#include "winapi/src/base/fail.h"
#include "winapi/src/base/guarded.h"
#include "winapi/src/crypto/crypto_provider.h"
#include "winapi/src/registry/registry_name.h"
#include "winapi/src/registry/registry_store.h"
#include "winapi/src/text/text.h"
#include "winapi/windows_api.h"

using namespace Varnex::WinApi;

namespace {

const std::vector<std::string> DefaultsPath = {"SOFTWARE", "Microsoft", "Cryptography", "Defaults"};

// A key below HKLM\...\Cryptography\Defaults of the snapshot; nothing when it is missing.
const RegistryNode* DefaultsKey(const RegistryStore::Snapshot& snapshot,
                                const std::vector<std::string>& below) {
    std::vector<std::string> path = DefaultsPath;
    path.insert(path.end(), below.begin(), below.end());
    return snapshot.root->Find(path);
}

RegistryStore::Snapshot LocalMachine() {
    RegistryStore::Snapshot snapshot;
    if (const DWORD error = RegistryStore::Read(RegistryStore::Hive::LocalMachine, snapshot)) {
        throw std::system_error(static_cast<int>(error), SystemCategory());
    }
    return snapshot;
}

// A provider's "Type"; 0 when it has none.
DWORD ProviderType(const RegistryNode& provider) {
    const RegistryValue* type = provider.FindValue("Type");
    return type && type->type == REG_DWORD ? static_cast<DWORD>(LittleEndianNumber(type->data)) : 0;
}

// The default provider of a type (Provider Types\Type NNN, "Name"), as UTF-8.
std::optional<std::string> DefaultProvider(const RegistryStore::Snapshot& snapshot, DWORD type) {
    char typeKey[16];
    std::snprintf(typeKey, sizeof typeKey, "Type %03u", static_cast<unsigned>(type));
    const RegistryNode* key = DefaultsKey(snapshot, {"Provider Types", typeKey});
    const RegistryValue* name = key ? key->FindValue("Name") : nullptr;
    if (!name || !RegistryValue::IsText(name->type)) return std::nullopt;
    return std::string(name->data.c_str());
}

constexpr DWORD KnownAcquireFlags = CRYPT_VERIFYCONTEXT | CRYPT_NEWKEYSET | CRYPT_DELETEKEYSET |
                                    CRYPT_MACHINE_KEYSET | CRYPT_SILENT |
                                    CRYPT_DEFAULT_CONTAINER_OPTIONAL;

// The one context the stand-in implements: ephemeral, without a container.
BOOL AcquireAesVerificationContext(HCRYPTPROV* phProv, bool withContainer, DWORD dwFlags) {
    if (dwFlags != CRYPT_VERIFYCONTEXT)
        return Fail(dwFlags & ~CRYPT_VERIFYCONTEXT ? NTE_BAD_FLAGS : NTE_BAD_KEYSET);
    if (withContainer) return Fail(NTE_BAD_FLAGS);
    *phProv = AddProvider(std::make_shared<CryptoProvider>(AesProviderName, PROV_RSA_AES, ""));
    return TRUE;
}

BOOL AcquireListedProvider(HCRYPTPROV* phProv, LPCSTR szContainer, LPCSTR szProvider,
                           DWORD dwProvType, DWORD dwFlags) {
    if (dwFlags & ~KnownAcquireFlags) return Fail(NTE_BAD_FLAGS);
    const RegistryStore::Snapshot snapshot = LocalMachine();
    std::optional<std::string> name;
    if (szProvider) {
        name = Text::AnsiToUtf8(szProvider);
    } else if (!(name = DefaultProvider(snapshot, dwProvType)) && dwProvType == PROV_RSA_AES) {
        name = AesProviderName;
    }
    if (!name) return Fail(NTE_PROV_TYPE_NOT_DEF);
    if (RegistryName::Equal(*name, AesProviderName)) {
        if (dwProvType != PROV_RSA_AES) return Fail(NTE_PROV_TYPE_NO_MATCH);
        return AcquireAesVerificationContext(phProv, szContainer != nullptr, dwFlags);
    }
    const RegistryNode* provider = DefaultsKey(snapshot, {"Provider", *name});
    if (!provider) return Fail(NTE_KEYSET_NOT_DEF);
    if (ProviderType(*provider) != dwProvType) return Fail(NTE_PROV_TYPE_NO_MATCH);
    return Fail(NTE_PROV_DLL_NOT_FOUND);
}

std::string Terminated(const std::string& text) {
    return std::string(text.c_str(), text.size() + 1);
}

}  // namespace

namespace Varnex::WinApi {

BOOL DeliverParameter(const void* data, DWORD size, BYTE* buffer, DWORD* bufferSize) {
    const DWORD offered = *bufferSize;
    *bufferSize = size;
    if (!buffer) return TRUE;
    if (offered < size) return Fail(ERROR_MORE_DATA);
    std::memcpy(buffer, data, size);
    return TRUE;
}

}  // namespace Varnex::WinApi

BOOL WINAPI CryptAcquireContextW(HCRYPTPROV* phProv, LPCWSTR szContainer, LPCWSTR, DWORD dwProvType,
                                 DWORD dwFlags) {
    return GuardedCall(FALSE, ERROR_NOT_ENOUGH_MEMORY, [&] {
        if (!phProv) return Fail(ERROR_INVALID_PARAMETER);
        if (dwProvType != PROV_RSA_AES) return Fail(NTE_BAD_PROV_TYPE);
        return AcquireAesVerificationContext(phProv, szContainer != nullptr, dwFlags);
    });
}

BOOL WINAPI CryptAcquireContextA(HCRYPTPROV* phProv, LPCSTR szContainer, LPCSTR szProvider,
                                 DWORD dwProvType, DWORD dwFlags) {
    return GuardedCall(FALSE, ERROR_CANTREAD, [&] {
        if (!phProv) return Fail(ERROR_INVALID_PARAMETER);
        return AcquireListedProvider(phProv, szContainer, szProvider, dwProvType, dwFlags);
    });
}

BOOL WINAPI CryptReleaseContext(HCRYPTPROV hProv, DWORD dwFlags) {
    if (dwFlags != 0) return Fail(NTE_BAD_FLAGS);
    if (!Handles::RemoveAs<CryptoProvider>(reinterpret_cast<HANDLE>(hProv)))
        return Fail(NTE_BAD_UID);
    return TRUE;
}

BOOL WINAPI CryptGetProvParam(HCRYPTPROV hProv, DWORD dwParam, BYTE* pbData, DWORD* pdwDataLen,
                              DWORD dwFlags) {
    return GuardedCall(FALSE, ERROR_NOT_ENOUGH_MEMORY, [&] {
        const auto provider = FindProvider(hProv);
        if (!provider) return Fail(NTE_BAD_UID);
        if (dwFlags != 0) return Fail(NTE_BAD_FLAGS);
        if (!pdwDataLen) return Fail(ERROR_INVALID_PARAMETER);
        switch (dwParam) {
            case PP_NAME:
            case PP_CONTAINER: {
                const std::string text = Terminated(
                    Text::Utf8ToAnsi(dwParam == PP_NAME ? provider->name : provider->container));
                return DeliverParameter(text.data(), static_cast<DWORD>(text.size()), pbData,
                                        pdwDataLen);
            }
            case PP_PROVTYPE:
                return DeliverParameter(&provider->type, sizeof provider->type, pbData, pdwDataLen);
            default:
                return Fail(NTE_BAD_TYPE);
        }
    });
}

BOOL WINAPI CryptEnumProvidersA(DWORD dwIndex, DWORD* pdwReserved, DWORD dwFlags,
                                DWORD* pdwProvType, LPSTR szProvName, DWORD* pcbProvName) {
    return GuardedCall(FALSE, ERROR_CANTREAD, [&] {
        if (pdwReserved || !pdwProvType || !pcbProvName) return Fail(ERROR_INVALID_PARAMETER);
        if (dwFlags != 0) return Fail(NTE_BAD_FLAGS);
        const RegistryStore::Snapshot snapshot = LocalMachine();
        const RegistryNode* providers = DefaultsKey(snapshot, {"Provider"});
        if (!providers || dwIndex >= providers->SubKeys().size()) return Fail(ERROR_NO_MORE_ITEMS);
        const RegistryNode& provider = providers->SubKeys()[dwIndex];
        *pdwProvType = ProviderType(provider);
        const std::string name = Terminated(Text::Utf8ToAnsi(provider.Name()));
        return DeliverParameter(name.data(), static_cast<DWORD>(name.size()),
                                reinterpret_cast<BYTE*>(szProvName), pcbProvName);
    });
}
