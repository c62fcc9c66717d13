// Installs certificates into certificate stores through whatever SystemManager and Cert
// the platform supplies. Every failure is a result code and a log line.
#pragma once

#include <string>

#include "core/core_status.h"
#include "crypto/cert.h"
#include "crypto/store_kind.h"

namespace Varnex::Crypto {

// The certificate as one log line shows it; its texts made safe for the log.
std::string Description(const Cert& cert);

class Manager {
public:
    // Downloads the DER certificate at `url` into the Downloads folder and adds it to the
    // store. The file keeps the name after the address's last "/" (the whole address when
    // there is none or nothing follows it).
    static Core::ErrorCode AddCertToStore(const std::string& url, StoreKind kind);
    static Core::ErrorCode AddCertToStore(const Cert& cert, StoreKind kind);
};

}  // namespace Varnex::Crypto
