// WinVerifyTrust for the signature the simulated machine's installers carry: the
// signature must match the content and its signer must chain, through the certificates
// the signature carries, to a root of the machine's "Root" stores. No revocation check:
// the machine has no network of its own to ask.
#include <cstddef>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "winapi/src/base/guarded.h"
#include "winapi/src/crypto/openssl_owners.h"
#include "winapi/src/files/open_file.h"
#include "winapi/src/files/sharing.h"
#include "winapi/src/http/root_certificates.h"
#include "winapi/src/machine/machine.h"
#include "winapi/src/text/text.h"
#include "winapi/src/trust/signed_file.h"
#include "winapi/windows_api.h"

using namespace Varnex::WinApi;

namespace {

using OpenSsl::Bio;
using OpenSsl::Pkcs7;
using OpenSsl::Store;
using OpenSsl::StoreContext;

bool SameGuid(const GUID& one, const GUID& other) {
    return std::memcmp(&one, &other, sizeof(GUID)) == 0;
}

// The bytes of the file a path names, or nothing with the reason in `error`.
std::optional<std::string> ReadPath(LPCWSTR path, LONG& error) {
    const auto utf8 = Text::WideToUtf8(path);
    DWORD refused = ERROR_SUCCESS;
    const auto host = utf8 ? Machine::HostPath(*utf8, refused) : std::nullopt;
    if (!host) {
        error = static_cast<LONG>(utf8 ? refused : ERROR_INVALID_PARAMETER);
        return std::nullopt;
    }
    // Opened for reading, sharing reading.
    refused = Sharing::Refusal(*host, Sharing::Read, Sharing::Read, Sharing::MachineLock());
    if (refused != ERROR_SUCCESS) {
        error = static_cast<LONG>(refused);
        return std::nullopt;
    }
    std::ifstream file(*host, std::ios::binary);
    if (!file) {
        error = static_cast<LONG>(ERROR_FILE_NOT_FOUND);
        return std::nullopt;
    }
    std::stringstream bytes;
    bytes << file.rdbuf();  // an empty file sets the failure bit and has no bytes
    return bytes.str();
}

// The subject's bytes: through its handle when one is given, which Windows then reads
// instead of the path.
std::optional<std::string> ReadSubject(const WINTRUST_FILE_INFO& subject, LONG& error) {
    if (!subject.hFile || subject.hFile == INVALID_HANDLE_VALUE) {
        return ReadPath(subject.pcwszFilePath, error);
    }
    const auto file = Handles::FindAs<OpenFile>(subject.hFile);
    DWORD refused = ERROR_INVALID_HANDLE;
    auto content = file ? file->Content(refused) : std::nullopt;
    if (!content) error = static_cast<LONG>(refused);
    return content;
}

// Windows' name for why the signer's chain failed.
LONG ChainError(int verifyError) {
    switch (verifyError) {
        case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
        case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
            return CERT_E_UNTRUSTEDROOT;
        case X509_V_ERR_CERT_HAS_EXPIRED:
        case X509_V_ERR_CERT_NOT_YET_VALID:
            return CERT_E_EXPIRED;
        default:
            return CERT_E_CHAINING;
    }
}

Store TrustedRoots() {
    Store store(X509_STORE_new());
    if (!store) throw std::bad_alloc();
    for (const std::string& encoded : RootCertificates::Read()) {
        const OpenSsl::Certificate root =
            OpenSsl::ParsedCertificate(encoded.data(), encoded.size());
        if (root) X509_STORE_add_cert(store.get(), root.get());
    }
    return store;
}

// The signer's chain up to a trusted root, with the signature's certificates as
// intermediates.
LONG VerifyChain(PKCS7& signature, X509* signer) {
    const Store roots = TrustedRoots();
    const StoreContext context(X509_STORE_CTX_new());
    if (!context ||
        X509_STORE_CTX_init(context.get(), roots.get(), signer, signature.d.sign->cert) != 1) {
        throw std::bad_alloc();
    }
    if (X509_verify_cert(context.get()) == 1) return ERROR_SUCCESS;
    return ChainError(X509_STORE_CTX_get_error(context.get()));
}

LONG VerifySignedFile(const std::string& file) {
    const auto parts = SignedFile::Split(file);
    if (!parts) return TRUST_E_NOSIGNATURE;
    const Bio encoded = OpenSsl::MemoryBio(parts->signature);
    const Pkcs7 signature(d2i_PKCS7_bio(encoded.get(), nullptr));
    if (!signature || !PKCS7_type_is_signed(signature.get())) return TRUST_E_NOSIGNATURE;
    // The stack is ours, its certificates the signature's.
    const OpenSsl::CertificateStack signers(PKCS7_get0_signers(signature.get(), nullptr, 0));
    if (!signers || sk_X509_num(signers.get()) != 1) return TRUST_E_NOSIGNATURE;

    // The digest first: a changed file is refused whoever signed it.
    const Store none(X509_STORE_new());
    const Bio content = OpenSsl::MemoryBio(parts->content);
    if (PKCS7_verify(signature.get(), nullptr, none.get(), content.get(), nullptr,
                     PKCS7_NOVERIFY | PKCS7_BINARY) != 1) {
        return TRUST_E_BAD_DIGEST;
    }
    return VerifyChain(*signature, sk_X509_value(signers.get(), 0));
}

LONG Verify(GUID* action, const WINTRUST_DATA* data) {
    if (!action || !SameGuid(*action, WINTRUST_ACTION_GENERIC_VERIFY_V2)) {
        return TRUST_E_PROVIDER_UNKNOWN;
    }
    if (!data || data->cbStruct < offsetof(WINTRUST_DATA, hWVTStateData)) {
        return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    }
    // The stand-in keeps no state between calls, so there is nothing to close.
    if (data->dwStateAction == WTD_STATEACTION_CLOSE) return ERROR_SUCCESS;
    if (data->dwUnionChoice != WTD_CHOICE_FILE || !data->pFile || !data->pFile->pcwszFilePath) {
        return TRUST_E_SUBJECT_FORM_UNKNOWN;
    }
    LONG error = ERROR_SUCCESS;
    const auto file = ReadSubject(*data->pFile, error);
    return file ? VerifySignedFile(*file) : error;
}

}  // namespace

LONG WINAPI WinVerifyTrust(HWND, GUID* pgActionID, LPVOID pWVTData) {
    return static_cast<LONG>(Guarded(static_cast<DWORD>(TRUST_E_SYSTEM_ERROR), [&] {
        return static_cast<DWORD>(Verify(pgActionID, static_cast<WINTRUST_DATA*>(pWVTData)));
    }));
}
