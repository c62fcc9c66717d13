// The local machine's trusted root certificates.
#pragma once

#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace Varnex::Platform {

// The Windows call that failed and its error; an empty function means success.
struct CallFailure {
    std::string function;
    std::error_code error;

    explicit operator bool() const { return !function.empty(); }
};

// Adds a DER-encoded certificate to the local machine's "ROOT" store, replacing the same
// certificate when it is there already.
CallFailure AddMachineRootCertificate(std::string_view der);

// The DER encodings of the certificates in the local machine's and the current user's
// "ROOT" stores, the roots Windows trusts; a store that cannot be opened adds none.
std::vector<std::string> TrustedRootCertificates();

}  // namespace Varnex::Platform
