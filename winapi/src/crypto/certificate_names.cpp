// CertGetNameStringA's simple display name, with the attributes in the order Microsoft
// documents for CERT_NAME_SIMPLE_DISPLAY_TYPE.
#include <cstring>

#include "winapi/src/base/guarded.h"
#include "winapi/src/crypto/certificate.h"
#include "winapi/src/crypto/openssl_owners.h"
#include "winapi/src/text/text.h"
#include "winapi/windows_api.h"

namespace Varnex::WinApi {
namespace {

std::string Utf8(const ASN1_STRING* text) {
    unsigned char* converted = nullptr;
    const int length = ASN1_STRING_to_UTF8(&converted, text);
    if (length < 0) return {};
    std::string result(reinterpret_cast<const char*>(converted), static_cast<std::size_t>(length));
    OPENSSL_free(converted);
    return result;
}

std::string Attribute(const X509_NAME* name, int index) {
    return Utf8(X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index)));
}

// The first e-mail address (rfc822Name) of the subject's or issuer's alternative name.
std::optional<std::string> AlternativeEmail(const CERT_CONTEXT& certificate, bool issuer) {
    const OpenSsl::Certificate parsed =
        OpenSsl::ParsedCertificate(certificate.pbCertEncoded, certificate.cbCertEncoded);
    if (!parsed) return std::nullopt;
    const OpenSsl::GeneralNames names(static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(
        parsed.get(), issuer ? NID_issuer_alt_name : NID_subject_alt_name, nullptr, nullptr)));
    for (int i = 0; names && i < sk_GENERAL_NAME_num(names.get()); ++i) {
        const GENERAL_NAME* name = sk_GENERAL_NAME_value(names.get(), i);
        if (name->type == GEN_EMAIL) return Utf8(name->d.rfc822Name);
    }
    return std::nullopt;
}

}  // namespace

std::string SimpleDisplayName(const CERT_CONTEXT& certificate, bool issuer) {
    const CERT_NAME_BLOB& blob =
        issuer ? certificate.pCertInfo->Issuer : certificate.pCertInfo->Subject;
    const unsigned char* cursor = blob.pbData;
    const OpenSsl::Name name(d2i_X509_NAME(nullptr, &cursor, static_cast<long>(blob.cbData)));
    if (!name) return {};
    for (const int preferred : {NID_commonName, NID_organizationalUnitName, NID_organizationName,
                                NID_pkcs9_emailAddress}) {
        const int index = X509_NAME_get_index_by_NID(name.get(), preferred, -1);
        if (index >= 0) return Attribute(name.get(), index);
    }
    if (auto email = AlternativeEmail(certificate, issuer)) return *email;
    return X509_NAME_entry_count(name.get()) > 0 ? Attribute(name.get(), 0) : std::string();
}

}  // namespace Varnex::WinApi

DWORD WINAPI CertGetNameStringA(PCCERT_CONTEXT pCertContext, DWORD dwType, DWORD dwFlags, void*,
                                LPSTR pszNameString, DWORD cchNameString) {
    using namespace Varnex::WinApi;
    std::string name;
    const DWORD error = Guarded(ERROR_INVALID_DATA, [&] {
        if (pCertContext && dwType == CERT_NAME_SIMPLE_DISPLAY_TYPE) {
            name = Text::Utf8ToAnsi(
                SimpleDisplayName(*pCertContext, (dwFlags & CERT_NAME_ISSUER_FLAG) != 0));
        }
        return ERROR_SUCCESS;
    });
    if (error != ERROR_SUCCESS) name.clear();
    const auto needed = static_cast<DWORD>(name.size() + 1);
    if (!pszNameString || cchNameString == 0) return needed;
    // A buffer too small for the whole name gets an empty one, as Wine does.
    if (cchNameString < needed) name.clear();
    std::memcpy(pszNameString, name.c_str(), name.size() + 1);
    return static_cast<DWORD>(name.size() + 1);
}
