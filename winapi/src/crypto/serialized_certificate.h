// A certificate in the serialized form Windows writes into a system store's "Blob" value:
// elements one after another, each a DWORD identifier, a DWORD 1 (the encoding), a DWORD
// length and its bytes; the properties first, the encoded certificate last (element 32).
#pragma once

#include <optional>
#include <string>

#include "winapi/src/crypto/certificate.h"

namespace Varnex::WinApi::SerializedCertificate {

struct Contents {
    CertificateProperties properties;
    std::string encoded;
};

// Nothing for a blob whose elements overrun it or that holds no certificate.
std::optional<Contents> Parse(const std::string& blob);
std::string Write(const CertificateProperties& properties, const std::vector<BYTE>& encoded);

}  // namespace Varnex::WinApi::SerializedCertificate
