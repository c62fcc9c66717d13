// The one road into the system certificate stores of the registry: opening one, and adding
// a certificate to it. The certificate manager's stores (SystemManager) and the vendor's
// root (AddMachineRootCertificate) both take it.
#pragma once

#include <string_view>

#include "platform/call_failure.h"
#include "platform/scoped_handle.h"

namespace Varnex::Platform {

// Opens the store `name` at `location` (CERT_SYSTEM_STORE_CURRENT_USER or
// CERT_SYSTEM_STORE_LOCAL_MACHINE, with any further flag of CertOpenStore) into `store`.
CallFailure OpenSystemStore(const char* name, DWORD location, CertStoreHandle& store);

// Adds a certificate to `store`, as a context or as its DER encoding, replacing the same
// certificate when it is there already.
CallFailure AddToStore(HCERTSTORE store, PCCERT_CONTEXT certificate);
CallFailure AddToStore(HCERTSTORE store, std::string_view der);

}  // namespace Varnex::Platform
