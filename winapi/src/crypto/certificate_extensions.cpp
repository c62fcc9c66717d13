// Certificate extensions: finding one in a CERT_INFO, and decoding the one structure the
// program reads, the basic constraints.
#include <cstring>

#include "winapi/src/base/fail.h"
#include "winapi/src/base/guarded.h"
#include "winapi/src/crypto/der_reader.h"
#include "winapi/windows_api.h"

using namespace Varnex::WinApi;

namespace {

bool IsBasicConstraints2(LPCSTR type) {
    const auto number = reinterpret_cast<std::uintptr_t>(type);
    if (number >> 16 == 0) return type == X509_BASIC_CONSTRAINTS2;
    return std::strcmp(type, szOID_BASIC_CONSTRAINTS2) == 0;
}

// A non-negative INTEGER that fits a DWORD.
bool Unsigned(const Der::Element& integer, DWORD& value) {
    if (integer.length == 0 || integer.length > 5 || (integer.contents[0] & 0x80)) return false;
    if (integer.length == 5 && integer.contents[0] != 0) return false;
    unsigned long long number = 0;
    for (std::size_t i = 0; i < integer.length; ++i) number = (number << 8) | integer.contents[i];
    value = static_cast<DWORD>(number);
    return true;
}

// BasicConstraints ::= SEQUENCE { cA BOOLEAN DEFAULT FALSE,
//                                 pathLenConstraint INTEGER (0..MAX) OPTIONAL }
HRESULT DecodeBasicConstraints(const BYTE* bytes, DWORD size, CERT_BASIC_CONSTRAINTS2_INFO& info) {
    if (size == 0) return CRYPT_E_ASN1_EOD;
    if (bytes[0] != 0x30) return CRYPT_E_ASN1_BADTAG;
    // A length beyond the bytes given is corrupt here, as Wine has it; Windows does not say.
    Der::Element sequence;
    if (Der::Read(bytes, size, sequence) != S_OK) return CRYPT_E_ASN1_CORRUPT;
    Der::Reader fields(sequence);
    Der::Element authority, pathLength;
    info = {};
    if (fields.Take(0x01, authority)) {
        if (authority.length != 1) return CRYPT_E_ASN1_CORRUPT;
        info.fCA = authority.contents[0] != 0;
    }
    if (fields.Take(0x02, pathLength)) {
        if (!Unsigned(pathLength, info.dwPathLenConstraint)) return CRYPT_E_ASN1_CORRUPT;
        info.fPathLenConstraint = TRUE;
    }
    return fields.Rest().size == 0 ? S_OK : CRYPT_E_ASN1_CORRUPT;
}

}  // namespace

PCERT_EXTENSION WINAPI CertFindExtension(LPCSTR pszObjId, DWORD cExtensions,
                                         CERT_EXTENSION rgExtensions[]) {
    for (DWORD i = 0; pszObjId && i < cExtensions; ++i) {
        if (std::strcmp(rgExtensions[i].pszObjId, pszObjId) == 0) return &rgExtensions[i];
    }
    return nullptr;
}

BOOL WINAPI CryptDecodeObject(DWORD dwCertEncodingType, LPCSTR lpszStructType,
                              const BYTE* pbEncoded, DWORD cbEncoded, DWORD, void* pvStructInfo,
                              DWORD* pcbStructInfo) {
    return GuardedCall<BOOL>(FALSE, ERROR_NOT_ENOUGH_MEMORY, [&]() -> BOOL {
        if (!pcbStructInfo) return Fail(ERROR_INVALID_PARAMETER);
        if (!(dwCertEncodingType & (X509_ASN_ENCODING | PKCS_7_ASN_ENCODING)) || !lpszStructType ||
            !IsBasicConstraints2(lpszStructType)) {
            return Fail(ERROR_FILE_NOT_FOUND);
        }
        CERT_BASIC_CONSTRAINTS2_INFO info;
        if (const HRESULT error =
                DecodeBasicConstraints(pbEncoded, pbEncoded ? cbEncoded : 0, info);
            error != S_OK) {
            return Fail(error);
        }
        const DWORD offered = *pcbStructInfo;
        *pcbStructInfo = sizeof info;
        if (!pvStructInfo) return TRUE;
        if (offered < sizeof info) return Fail(ERROR_MORE_DATA);
        std::memcpy(pvStructInfo, &info, sizeof info);
        return TRUE;
    });
}
