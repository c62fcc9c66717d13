// One certificate as CryptoAPI hands it out: a CERT_CONTEXT whose bytes are kept exactly
// as given and whose CERT_INFO points into this object, with the certificate's properties.
// Extensions are listed as encoded, their values not decoded.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "winapi/src/crypto/der_reader.h"
#include "winapi/standin/crypto.h"

namespace Varnex::WinApi {

// Property identifiers as CryptoAPI numbers them; the value is the property's serialized
// bytes.
using CertificateProperties = std::map<DWORD, std::string>;

constexpr DWORD KeyProviderInfoProperty = 2;  // CERT_KEY_PROV_INFO_PROP_ID
constexpr DWORD CertificateElement = 32;      // CERT_CERT_PROP_ID, in serialized form

class Certificate {
public:
    // Nothing, with CryptoAPI's ASN.1 error in `error`, for bytes that are not one DER
    // certificate. Bytes after the certificate are kept, as Wine keeps them.
    static std::unique_ptr<Certificate> Parse(const BYTE* bytes, std::size_t size, HRESULT& error);

    Certificate(const Certificate&) = delete;
    Certificate& operator=(const Certificate&) = delete;

    // A copy with the same bytes and properties, belonging to `store`.
    std::unique_ptr<Certificate> CopyFor(HCERTSTORE store) const;

    const CERT_CONTEXT* Context() const { return &context_; }
    const std::vector<BYTE>& Encoded() const { return encoded_; }
    // The SHA-1 thumbprint in upper-case hex, as system stores name their entries.
    std::string Thumbprint() const;

    const CertificateProperties& Properties() const { return properties_; }
    void SetProperties(CertificateProperties properties) { properties_ = std::move(properties); }

private:
    struct Extension {
        std::string identifier;
        bool critical = false;
        std::vector<BYTE> value;
    };

    Certificate() = default;
    bool Decode();
    bool DecodeExtensions(const Der::Element& tagged);

    std::vector<BYTE> encoded_;
    std::vector<BYTE> serial_;
    std::string signatureAlgorithm_;
    std::vector<BYTE> signatureParameters_;
    std::vector<BYTE> issuer_;
    std::vector<BYTE> subject_;
    std::string keyAlgorithm_;
    std::vector<BYTE> keyParameters_;
    std::vector<BYTE> publicKey_;
    std::vector<Extension> extensionParts_;
    std::vector<CERT_EXTENSION> extensions_;
    CERT_INFO info_{};
    CERT_CONTEXT context_{};
    CertificateProperties properties_;
};

// The name CERT_NAME_SIMPLE_DISPLAY_TYPE gives, in UTF-8: the subject's (or with
// `issuer` the issuer's) first common name, organizational unit, organization or e-mail
// attribute, in that order of preference; else the first e-mail of the alternative
// name; else the name's first attribute; else nothing.
std::string SimpleDisplayName(const CERT_CONTEXT& certificate, bool issuer);

}  // namespace Varnex::WinApi
