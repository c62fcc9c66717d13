// A crypto provider context (HCRYPTPROV) of the stand-in: the AES verification context,
// the one provider it implements, or the context of a key container that
// CryptAcquireCertificatePrivateKey hands out. Hashes and CryptGetProvParam find it
// through the handle table.
#pragma once

#include <memory>
#include <string>

#include "winapi/src/base/handles.h"
#include "winapi/standin/crypto.h"

namespace Varnex::WinApi {

// The name Windows gives the default provider of PROV_RSA_AES.
inline constexpr char AesProviderName[] = "Microsoft Enhanced RSA and AES Cryptographic Provider";

class CryptoProvider final : public Handles::Object {
public:
    // Names in UTF-8; an empty container for a verification context.
    CryptoProvider(std::string name, DWORD type, std::string container)
        : name(std::move(name)), type(type), container(std::move(container)) {}

    const std::string name;
    const DWORD type;
    const std::string container;
};

inline HCRYPTPROV AddProvider(std::shared_ptr<CryptoProvider> provider) {
    return reinterpret_cast<HCRYPTPROV>(Handles::Add(std::move(provider)));
}

inline std::shared_ptr<CryptoProvider> FindProvider(HCRYPTPROV handle) {
    return Handles::FindAs<CryptoProvider>(reinterpret_cast<HANDLE>(handle));
}

// CryptoAPI's size rules for a parameter's value: no buffer asks for the size, a small
// one gets ERROR_MORE_DATA, and the size needed is reported either way.
BOOL DeliverParameter(const void* data, DWORD size, BYTE* buffer, DWORD* bufferSize);

}  // namespace Varnex::WinApi
