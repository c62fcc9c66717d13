// The local machine's trusted root certificates.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/call_failure.h"

namespace Varnex::Platform {

// Adds a DER-encoded certificate to the local machine's "ROOT" store, replacing the same
// certificate when it is there already.
CallFailure AddMachineRootCertificate(std::string_view der);

// The DER encodings of the certificates in the local machine's and the current user's
// "ROOT" stores, the roots Windows trusts; a store that cannot be opened adds none.
std::vector<std::string> TrustedRootCertificates();

}  // namespace Varnex::Platform
