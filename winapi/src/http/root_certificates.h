// The certificates the simulated machine trusts as roots, beside the system's CA bundle:
// its "Root" stores, kept in the registry as Windows keeps them.
#pragma once

#include <string>
#include <vector>

namespace Varnex::WinApi::RootCertificates {

// The encoded (DER) certificates of HKLM's and HKCU's "Root" system stores: each entry's
// "Blob" value holds the serialized certificate, whose element 32 is the certificate.
std::vector<std::string> Read();

// The certificate element of one serialized store entry; empty when there is none.
std::string FromSerialized(const std::string& blob);

}  // namespace Varnex::WinApi::RootCertificates
