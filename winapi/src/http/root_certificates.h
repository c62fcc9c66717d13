// The certificates the simulated machine trusts as roots, beside the system's CA bundle:
// its "Root" stores, kept in the registry as Windows keeps them.
#pragma once

#include <string>
#include <vector>

namespace Varnex::WinApi::RootCertificates {

// The encoded (DER) certificates of HKLM's and HKCU's "Root" system stores, read as
// CertOpenStore reads them.
std::vector<std::string> Read();

}  // namespace Varnex::WinApi::RootCertificates
