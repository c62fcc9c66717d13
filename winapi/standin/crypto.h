// Stand-in for the Windows API: CryptoAPI hashing.
#pragma once

#include "winapi/standin/base.h"

using HCRYPTPROV = ULONG_PTR;
using HCRYPTHASH = ULONG_PTR;
using HCRYPTKEY = ULONG_PTR;
using ALG_ID = unsigned int;

constexpr DWORD PROV_RSA_AES = 24;
constexpr DWORD CRYPT_VERIFYCONTEXT = 0xF0000000;

constexpr ALG_ID CALG_SHA_256 = 0x0000800c;

constexpr DWORD HP_ALGID = 0x0001;
constexpr DWORD HP_HASHVAL = 0x0002;
constexpr DWORD HP_HASHSIZE = 0x0004;

// CryptoAPI's error numbers, as GetLastError reports them.
constexpr HRESULT NTE_BAD_UID = static_cast<HRESULT>(0x80090001u);
constexpr HRESULT NTE_BAD_HASH = static_cast<HRESULT>(0x80090002u);
constexpr HRESULT NTE_BAD_ALGID = static_cast<HRESULT>(0x80090008u);
constexpr HRESULT NTE_BAD_FLAGS = static_cast<HRESULT>(0x80090009u);
constexpr HRESULT NTE_BAD_TYPE = static_cast<HRESULT>(0x8009000Au);
constexpr HRESULT NTE_BAD_HASH_STATE = static_cast<HRESULT>(0x8009000Cu);
constexpr HRESULT NTE_BAD_PROV_TYPE = static_cast<HRESULT>(0x80090014u);
constexpr HRESULT NTE_BAD_KEYSET = static_cast<HRESULT>(0x80090016u);

// Only the ephemeral context (CRYPT_VERIFYCONTEXT) of an AES provider exists here.
BOOL WINAPI CryptAcquireContextW(HCRYPTPROV* phProv, LPCWSTR szContainer, LPCWSTR szProvider,
                                 DWORD dwProvType, DWORD dwFlags);
BOOL WINAPI CryptReleaseContext(HCRYPTPROV hProv, DWORD dwFlags);
BOOL WINAPI CryptCreateHash(HCRYPTPROV hProv, ALG_ID Algid, HCRYPTKEY hKey, DWORD dwFlags,
                            HCRYPTHASH* phHash);
BOOL WINAPI CryptHashData(HCRYPTHASH hHash, const BYTE* pbData, DWORD dwDataLen, DWORD dwFlags);
// HP_HASHVAL finishes the hash; data added afterwards is refused (NTE_BAD_HASH_STATE).
BOOL WINAPI CryptGetHashParam(HCRYPTHASH hHash, DWORD dwParam, BYTE* pbData, DWORD* pdwDataLen,
                              DWORD dwFlags);
BOOL WINAPI CryptDestroyHash(HCRYPTHASH hHash);

// Crypto providers. The simulated machine lists its providers in the registry as Windows
// does (HKLM\SOFTWARE\Microsoft\Cryptography\Defaults\Provider\<name>, DWORD "Type";
// HKLM\...\Defaults\Provider Types\Type NNN, "Name" for a type's default provider), but
// implements none of them beyond the AES verification context above.
constexpr DWORD CRYPT_NEWKEYSET = 0x00000008;
constexpr DWORD CRYPT_DELETEKEYSET = 0x00000010;
constexpr DWORD CRYPT_MACHINE_KEYSET = 0x00000020;
constexpr DWORD CRYPT_SILENT = 0x00000040;
constexpr DWORD CRYPT_DEFAULT_CONTAINER_OPTIONAL = 0x00000080;

constexpr DWORD PP_NAME = 4;
constexpr DWORD PP_CONTAINER = 6;
constexpr DWORD PP_PROVTYPE = 16;
constexpr DWORD PP_USER_CERTSTORE = 42;

constexpr HRESULT NTE_PROV_TYPE_NOT_DEF = static_cast<HRESULT>(0x80090017u);
constexpr HRESULT NTE_PROV_TYPE_ENTRY_BAD = static_cast<HRESULT>(0x80090018u);
constexpr HRESULT NTE_KEYSET_NOT_DEF = static_cast<HRESULT>(0x80090019u);
constexpr HRESULT NTE_PROV_TYPE_NO_MATCH = static_cast<HRESULT>(0x8009001Bu);
constexpr HRESULT NTE_PROV_DLL_NOT_FOUND = static_cast<HRESULT>(0x8009001Eu);
constexpr HRESULT NTE_BAD_KEY_STATE = static_cast<HRESULT>(0x8009000Bu);
constexpr HRESULT NTE_NO_KEY = static_cast<HRESULT>(0x8009000Du);
constexpr HRESULT CRYPT_E_NOT_FOUND = static_cast<HRESULT>(0x80092004u);
constexpr HRESULT CRYPT_E_EXISTS = static_cast<HRESULT>(0x80092005u);
constexpr HRESULT CRYPT_E_NO_KEY_PROPERTY = static_cast<HRESULT>(0x8009200Bu);
constexpr HRESULT CRYPT_E_PENDING_CLOSE = static_cast<HRESULT>(0x8009200Fu);
constexpr HRESULT CRYPT_E_ASN1_EOD = static_cast<HRESULT>(0x80093102u);
constexpr HRESULT CRYPT_E_ASN1_BADTAG = static_cast<HRESULT>(0x8009310Bu);
constexpr HRESULT CRYPT_E_ASN1_CORRUPT = static_cast<HRESULT>(0x80093103u);

// A provider name is Windows' own; a container name in the "\\.\Reader\Name" form or a
// bare name. With a provider the simulated machine lists, acquiring fails with
// NTE_PROV_DLL_NOT_FOUND (no provider is implemented); with one it does not list,
// NTE_KEYSET_NOT_DEF; a type with no default provider, NTE_PROV_TYPE_NOT_DEF; a type other
// than the listed one, NTE_PROV_TYPE_NO_MATCH. The AES provider (by name, or as the default
// of PROV_RSA_AES) gives the verification context, as CryptAcquireContextW does.
BOOL WINAPI CryptAcquireContextA(HCRYPTPROV* phProv, LPCSTR szContainer, LPCSTR szProvider,
                                 DWORD dwProvType, DWORD dwFlags);
// PP_NAME, PP_CONTAINER (ANSI text) and PP_PROVTYPE; NTE_BAD_TYPE for any other parameter.
BOOL WINAPI CryptGetProvParam(HCRYPTPROV hProv, DWORD dwParam, BYTE* pbData, DWORD* pdwDataLen,
                              DWORD dwFlags);
// The providers sorted as the registry enumerates them; ERROR_NO_MORE_ITEMS past the last,
// ERROR_MORE_DATA (and the size needed, with its terminator) for a small name buffer.
BOOL WINAPI CryptEnumProvidersA(DWORD dwIndex, DWORD* pdwReserved, DWORD dwFlags,
                                DWORD* pdwProvType, LPSTR szProvName, DWORD* pcbProvName);

// Certificates and certificate stores.
using HCERTSTORE = void*;
using HCRYPTPROV_LEGACY = ULONG_PTR;
using HCRYPTPROV_OR_NCRYPT_KEY_HANDLE = ULONG_PTR;

struct CRYPT_INTEGER_BLOB {
    DWORD cbData;
    BYTE* pbData;
};
using CRYPT_OBJID_BLOB = CRYPT_INTEGER_BLOB;
using CERT_NAME_BLOB = CRYPT_INTEGER_BLOB;
using CRYPT_DATA_BLOB = CRYPT_INTEGER_BLOB;

struct CRYPT_BIT_BLOB {
    DWORD cbData;
    BYTE* pbData;
    DWORD cUnusedBits;
};

struct CRYPT_ALGORITHM_IDENTIFIER {
    LPSTR pszObjId;
    CRYPT_OBJID_BLOB Parameters;
};

struct CERT_PUBLIC_KEY_INFO {
    CRYPT_ALGORITHM_IDENTIFIER Algorithm;
    CRYPT_BIT_BLOB PublicKey;
};

struct CERT_EXTENSION {
    LPSTR pszObjId;
    BOOL fCritical;
    CRYPT_OBJID_BLOB Value;
};
using PCERT_EXTENSION = CERT_EXTENSION*;

// The decoded certificate. SerialNumber is least significant byte first, as CryptoAPI
// keeps integers; Issuer and Subject hold the DER names.
struct CERT_INFO {
    DWORD dwVersion;
    CRYPT_INTEGER_BLOB SerialNumber;
    CRYPT_ALGORITHM_IDENTIFIER SignatureAlgorithm;
    CERT_NAME_BLOB Issuer;
    FILETIME NotBefore;
    FILETIME NotAfter;
    CERT_NAME_BLOB Subject;
    CERT_PUBLIC_KEY_INFO SubjectPublicKeyInfo;
    CRYPT_BIT_BLOB IssuerUniqueId;
    CRYPT_BIT_BLOB SubjectUniqueId;
    DWORD cExtension;
    PCERT_EXTENSION rgExtension;
};
using PCERT_INFO = CERT_INFO*;

// pbCertEncoded holds the DER bytes exactly as given.
struct CERT_CONTEXT {
    DWORD dwCertEncodingType;
    BYTE* pbCertEncoded;
    DWORD cbCertEncoded;
    PCERT_INFO pCertInfo;
    HCERTSTORE hCertStore;
};
using PCERT_CONTEXT = CERT_CONTEXT*;
using PCCERT_CONTEXT = const CERT_CONTEXT*;

constexpr DWORD X509_ASN_ENCODING = 0x00000001;
constexpr DWORD PKCS_7_ASN_ENCODING = 0x00010000;

// Store providers are small integers passed as LPCSTR.
#define CERT_STORE_PROV_MEMORY (reinterpret_cast<LPCSTR>(static_cast<std::uintptr_t>(2)))
#define CERT_STORE_PROV_SYSTEM_REGISTRY_A \
    (reinterpret_cast<LPCSTR>(static_cast<std::uintptr_t>(12)))

constexpr DWORD CERT_SYSTEM_STORE_LOCATION_SHIFT = 16;
constexpr DWORD CERT_SYSTEM_STORE_CURRENT_USER = 1u << CERT_SYSTEM_STORE_LOCATION_SHIFT;
constexpr DWORD CERT_SYSTEM_STORE_LOCAL_MACHINE = 2u << CERT_SYSTEM_STORE_LOCATION_SHIFT;
constexpr DWORD CERT_STORE_READONLY_FLAG = 0x00008000;
constexpr DWORD CERT_STORE_OPEN_EXISTING_FLAG = 0x00004000;
constexpr DWORD CERT_STORE_CREATE_NEW_FLAG = 0x00002000;

constexpr DWORD CERT_CLOSE_STORE_FORCE_FLAG = 0x00000001;
constexpr DWORD CERT_CLOSE_STORE_CHECK_FLAG = 0x00000002;

constexpr DWORD CERT_STORE_ADD_NEW = 1;
constexpr DWORD CERT_STORE_ADD_USE_EXISTING = 2;
constexpr DWORD CERT_STORE_ADD_REPLACE_EXISTING = 3;
constexpr DWORD CERT_STORE_ADD_ALWAYS = 4;

constexpr DWORD CERT_NAME_SIMPLE_DISPLAY_TYPE = 4;
constexpr DWORD CERT_NAME_ISSUER_FLAG = 0x00000001;

constexpr DWORD CRYPT_ACQUIRE_CACHE_FLAG = 0x00000001;
constexpr DWORD CRYPT_ACQUIRE_SILENT_FLAG = 0x00000040;
constexpr DWORD AT_KEYEXCHANGE = 1;
constexpr DWORD AT_SIGNATURE = 2;
constexpr DWORD CERT_NCRYPT_KEY_SPEC = 0xFFFFFFFF;

// Opens a system store of the simulated registry, kept as Windows keeps it:
// <hive>\SOFTWARE\Microsoft\SystemCertificates\<name>\Certificates\<SHA-1 thumbprint>,
// value "Blob" (the certificate's properties, then the certificate). Changes go to the
// registry as they are made. Also opens an empty memory store.
HCERTSTORE WINAPI CertOpenStore(LPCSTR lpszStoreProvider, DWORD dwEncodingType,
                                HCRYPTPROV_LEGACY hCryptProv, DWORD dwFlags, const void* pvPara);
BOOL WINAPI CertCloseStore(HCERTSTORE hCertStore, DWORD dwFlags);
// Frees pPrevCertContext and returns the next certificate (its reference is the caller's),
// or nullptr with CRYPT_E_NOT_FOUND at the end.
PCCERT_CONTEXT WINAPI CertEnumCertificatesInStore(HCERTSTORE hCertStore,
                                                  PCCERT_CONTEXT pPrevCertContext);
PCCERT_CONTEXT WINAPI CertDuplicateCertificateContext(PCCERT_CONTEXT pCertContext);
// A certificate counts as present when its SHA-1 thumbprint is; CRYPT_E_EXISTS for
// CERT_STORE_ADD_NEW when it is.
BOOL WINAPI CertAddCertificateContextToStore(HCERTSTORE hCertStore, PCCERT_CONTEXT pCertContext,
                                             DWORD dwAddDisposition,
                                             PCCERT_CONTEXT* ppStoreContext);
BOOL WINAPI CertAddEncodedCertificateToStore(HCERTSTORE hCertStore, DWORD dwCertEncodingType,
                                             const BYTE* pbCertEncoded, DWORD cbCertEncoded,
                                             DWORD dwAddDisposition, PCCERT_CONTEXT* ppCertContext);
// Nothing, with an ASN.1 error (CRYPT_E_ASN1_*), for bytes that are not one DER
// certificate; E_INVALIDARG for an encoding other than X.509. The context's CERT_INFO
// lists the certificate's extensions in their order, each value as encoded.
PCCERT_CONTEXT WINAPI CertCreateCertificateContext(DWORD dwCertEncodingType,
                                                   const BYTE* pbCertEncoded, DWORD cbCertEncoded);
BOOL WINAPI CertFreeCertificateContext(PCCERT_CONTEXT pCertContext);

// The first extension with the object identifier, or nothing.
PCERT_EXTENSION WINAPI CertFindExtension(LPCSTR pszObjId, DWORD cExtensions,
                                         CERT_EXTENSION rgExtensions[]);

#define szOID_BASIC_CONSTRAINTS2 "2.5.29.19"
// Structure types are small integers passed as LPCSTR.
#define X509_BASIC_CONSTRAINTS2 (reinterpret_cast<LPCSTR>(static_cast<std::uintptr_t>(15)))

struct CERT_BASIC_CONSTRAINTS2_INFO {
    BOOL fCA;
    BOOL fPathLenConstraint;
    DWORD dwPathLenConstraint;
};

// Decodes X509_BASIC_CONSTRAINTS2 (also named by szOID_BASIC_CONSTRAINTS2) alone; any
// other type or encoding is ERROR_FILE_NOT_FOUND, as when Windows finds no decoder. Bytes
// that are no such structure give an ASN.1 error. Without pvStructInfo only the size
// needed is set; a smaller *pcbStructInfo gives ERROR_MORE_DATA and that size.
BOOL WINAPI CryptDecodeObject(DWORD dwCertEncodingType, LPCSTR lpszStructType,
                              const BYTE* pbEncoded, DWORD cbEncoded, DWORD dwFlags,
                              void* pvStructInfo, DWORD* pcbStructInfo);
// The characters written with the terminator (1 and an empty text when there is no name);
// the size needed when cchNameString is 0.
DWORD WINAPI CertGetNameStringA(PCCERT_CONTEXT pCertContext, DWORD dwType, DWORD dwFlags,
                                void* pvTypePara, LPSTR pszNameString, DWORD cchNameString);
// Succeeds when the certificate's key-provider property names a key container that the
// simulated machine holds and whose key matches the certificate; otherwise
// CRYPT_E_NO_KEY_PROPERTY (no property) or NTE_BAD_KEYSET (no such container).
BOOL WINAPI
CryptAcquireCertificatePrivateKey(PCCERT_CONTEXT pCert, DWORD dwFlags, void* pvParameters,
                                  HCRYPTPROV_OR_NCRYPT_KEY_HANDLE* phCryptProvOrNCryptKey,
                                  DWORD* pdwKeySpec, BOOL* pfCallerFreeProvOrNCryptKey);
