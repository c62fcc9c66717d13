#include "winapi/src/crypto/certificate.h"

#include <openssl/sha.h>

#include <algorithm>
#include <ctime>
#include <stdexcept>

#include "winapi/src/crypto/der_reader.h"
#include "winapi/src/crypto/openssl_owners.h"
#include "winapi/windows_api.h"

namespace Varnex::WinApi {
namespace {

std::vector<BYTE> Bytes(const Der::Element& element) {
    return {element.contents, element.contents + element.length};
}

std::vector<BYTE> Whole(const Der::Element& element) {
    return {element.start, element.start + element.size};
}

CRYPT_INTEGER_BLOB Blob(std::vector<BYTE>& bytes) {
    return {static_cast<DWORD>(bytes.size()), bytes.data()};
}

// An AlgorithmIdentifier: its OID as text, and its parameters as encoded.
bool Algorithm(const Der::Element& element, std::string& identifier,
               std::vector<BYTE>& parameters) {
    Der::Reader reader(element);
    Der::Element oid;
    if (!reader.Take(0x06, oid)) return false;
    identifier = Der::ObjectIdentifier(oid);
    parameters = Bytes(reader.Rest());
    return true;
}

FILETIME FileTime(const ASN1_TIME* time) {
    std::tm calendar{};
    ASN1_TIME_to_tm(time, &calendar);
    constexpr long long SecondsFrom1601To1970 = 11644473600LL;
    const auto ticks =
        static_cast<unsigned long long>(::timegm(&calendar) + SecondsFrom1601To1970) * 10000000ULL;
    return {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

}  // namespace

std::unique_ptr<Certificate> Certificate::Parse(const BYTE* bytes, std::size_t size,
                                                HRESULT& error) {
    Der::Element outer;
    if (size == 0) {
        error = CRYPT_E_ASN1_EOD;
        return nullptr;
    }
    if (bytes[0] != 0x30) {
        error = CRYPT_E_ASN1_BADTAG;
        return nullptr;
    }
    if ((error = Der::Read(bytes, size, outer)) != S_OK) return nullptr;

    std::unique_ptr<Certificate> certificate(new Certificate);
    certificate->encoded_.assign(bytes, bytes + size);
    if (!certificate->Decode()) {
        error = CRYPT_E_ASN1_CORRUPT;
        return nullptr;
    }
    return certificate;
}

bool Certificate::Decode() {
    const OpenSsl::Certificate parsed =
        OpenSsl::ParsedCertificate(encoded_.data(), encoded_.size());
    if (!parsed) return false;

    // OpenSSL has checked the structure; the parts are taken from the bytes themselves.
    Der::Element certificate, toBeSigned, serial, signature, issuer, validity, subject, keyInfo,
        keyAlgorithm, key, version;
    if (Der::Read(encoded_.data(), encoded_.size(), certificate) != S_OK) return false;
    Der::Reader outer(certificate);
    if (!outer.Take(0x30, toBeSigned)) return false;
    Der::Reader fields(toBeSigned);
    fields.Take(0xA0, version);
    if (!fields.Take(0x02, serial) || !fields.Take(0x30, signature) || !fields.Take(0x30, issuer) ||
        !fields.Take(0x30, validity) || !fields.Take(0x30, subject) ||
        !fields.Take(0x30, keyInfo)) {
        return false;
    }
    Der::Element issuerUniqueId, subjectUniqueId, extensions;
    fields.Take(0x81, issuerUniqueId);
    fields.Take(0x82, subjectUniqueId);
    if (fields.Take(0xA3, extensions) && !DecodeExtensions(extensions)) return false;
    Der::Reader keyFields(keyInfo);
    if (!keyFields.Take(0x30, keyAlgorithm) || !keyFields.Take(0x03, key) || key.length == 0) {
        return false;
    }
    if (!Algorithm(signature, signatureAlgorithm_, signatureParameters_) ||
        !Algorithm(keyAlgorithm, keyAlgorithm_, keyParameters_)) {
        return false;
    }
    // CryptoAPI keeps integers least significant byte first.
    serial_ = Bytes(serial);
    std::reverse(serial_.begin(), serial_.end());
    issuer_ = Whole(issuer);
    subject_ = Whole(subject);
    publicKey_.assign(key.contents + 1, key.contents + key.length);

    info_.dwVersion = static_cast<DWORD>(X509_get_version(parsed.get()));
    info_.SerialNumber = Blob(serial_);
    info_.SignatureAlgorithm = {signatureAlgorithm_.data(), Blob(signatureParameters_)};
    info_.Issuer = Blob(issuer_);
    info_.NotBefore = FileTime(X509_get0_notBefore(parsed.get()));
    info_.NotAfter = FileTime(X509_get0_notAfter(parsed.get()));
    info_.Subject = Blob(subject_);
    info_.SubjectPublicKeyInfo = {{keyAlgorithm_.data(), Blob(keyParameters_)},
                                  {static_cast<DWORD>(publicKey_.size()), publicKey_.data(),
                                   static_cast<DWORD>(key.contents[0] & 7)}};
    info_.cExtension = static_cast<DWORD>(extensions_.size());
    info_.rgExtension = extensions_.empty() ? nullptr : extensions_.data();
    context_ = {X509_ASN_ENCODING, encoded_.data(), static_cast<DWORD>(encoded_.size()), &info_,
                nullptr};
    return true;
}

// [3] EXPLICIT SEQUENCE OF Extension: identifier, critical (FALSE when left out) and the
// value, the contents of its OCTET STRING.
bool Certificate::DecodeExtensions(const Der::Element& tagged) {
    Der::Reader outer(tagged);
    Der::Element list;
    if (!outer.Take(0x30, list)) return false;
    Der::Reader items(list);
    Der::Element item;
    while (items.Take(0x30, item)) {
        Der::Reader parts(item);
        Der::Element identifier, critical, value;
        if (!parts.Take(0x06, identifier)) return false;
        const bool isCritical =
            parts.Take(0x01, critical) && critical.length == 1 && critical.contents[0] != 0;
        if (!parts.Take(0x04, value)) return false;
        extensionParts_.push_back({Der::ObjectIdentifier(identifier), isCritical, Bytes(value)});
    }
    // The list is complete: the pointers into it stay valid.
    for (Extension& part : extensionParts_) {
        extensions_.push_back({part.identifier.data(), part.critical, Blob(part.value)});
    }
    return true;
}

std::unique_ptr<Certificate> Certificate::CopyFor(HCERTSTORE store) const {
    std::unique_ptr<Certificate> copy(new Certificate);
    copy->encoded_ = encoded_;
    if (!copy->Decode()) throw std::logic_error("a decoded certificate no longer decodes");
    copy->properties_ = properties_;
    copy->context_.hCertStore = store;
    return copy;
}

std::string Certificate::Thumbprint() const {
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(encoded_.data(), encoded_.size(), digest);
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (const unsigned char byte : digest) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

}  // namespace Varnex::WinApi
