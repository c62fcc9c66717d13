#include "platform/cert.h"

#include <cstdio>
#include <string>
#include <system_error>

#include "platform/text_conversion.h"

namespace Varnex::Platform {
namespace {

constexpr DWORD NameBufferSize = 4096;

std::string SimpleDisplayName(PCCERT_CONTEXT context, DWORD flags) {
    std::string buffer(NameBufferSize, '\0');
    const DWORD written = CertGetNameStringA(context, CERT_NAME_SIMPLE_DISPLAY_TYPE, flags, nullptr,
                                             buffer.data(), NameBufferSize);
    buffer.resize(written > 0 ? written - 1 : 0);
    return ForwardSlashes(AnsiToUtf8(buffer));
}

// CryptoAPI keeps the serial number least significant byte first.
std::string SerialText(const CRYPT_INTEGER_BLOB& serial) {
    std::string text;
    for (DWORD i = serial.cbData; i > 0; --i) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", serial.pbData[i - 1]);
        text += digits;
    }
    return text;
}

// day.month.year of the UTC date; `date` stays as it is when the time is no date.
void SetDate(const FILETIME& time, std::string& date) {
    SYSTEMTIME calendar{};
    if (!FileTimeToSystemTime(&time, &calendar)) return;
    date = std::to_string(calendar.wDay) + "." + std::to_string(calendar.wMonth) + "." +
           std::to_string(calendar.wYear);
}

// Asks for the key without letting a provider show anything; a provider handle handed
// over for release is released at once.
bool PrivateKeyAtHand(PCCERT_CONTEXT context) {
    HCRYPTPROV_OR_NCRYPT_KEY_HANDLE key = 0;
    DWORD keySpec = 0;
    BOOL callerFrees = FALSE;
    if (!CryptAcquireCertificatePrivateKey(context, CRYPT_ACQUIRE_SILENT_FLAG, nullptr, &key,
                                           &keySpec, &callerFrees)) {
        return false;
    }
    const CryptProviderHandle provider(callerFrees ? key : 0);
    return true;
}

// The cA flag of the basic-constraints extension; no extension, or one that does not
// decode, makes no authority.
bool CertificationAuthority(const CERT_INFO& info) {
    const PCERT_EXTENSION extension =
        CertFindExtension(szOID_BASIC_CONSTRAINTS2, info.cExtension, info.rgExtension);
    if (!extension) return false;
    CERT_BASIC_CONSTRAINTS2_INFO constraints{};
    DWORD size = sizeof constraints;
    return CryptDecodeObject(X509_ASN_ENCODING, X509_BASIC_CONSTRAINTS2, extension->Value.pbData,
                             extension->Value.cbData, 0, &constraints, &size) &&
           constraints.fCA;
}

}  // namespace

void Cert::Attach(ContextHandle context) {
    context_.Set(static_cast<PCCERT_CONTEXT>(context));
    if (!context_.IsValid()) return;
    const PCCERT_CONTEXT held = context_.Get();
    name = SimpleDisplayName(held, 0);
    issuer = SimpleDisplayName(held, CERT_NAME_ISSUER_FLAG);
    serialNb = SerialText(held->pCertInfo->SerialNumber);
    SetDate(held->pCertInfo->NotBefore, dateValidFrom);
    SetDate(held->pCertInfo->NotAfter, dateValidTo);
    hasPrivateKey = PrivateKeyAtHand(held);
    certificationAuthority = CertificationAuthority(*held->pCertInfo);
}

void Cert::FromEncoded(const std::vector<std::uint8_t>& bytes) {
    context_.Close();
    const PCCERT_CONTEXT context = CertCreateCertificateContext(
        X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, bytes.data(), static_cast<DWORD>(bytes.size()));
    if (!context)
        throw std::system_error(WinApi::LastSystemError(), "CertCreateCertificateContext");
    Attach(context);
}

void Cert::Release() { context_.Close(); }

}  // namespace Varnex::Platform
