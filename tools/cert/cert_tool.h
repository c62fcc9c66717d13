// Carries out one varnex-cert command on the simulated machine's system certificate
// stores and key containers. Returns the exit code: 0 on success, 1 on an error
// ("ERROR: ..." on `err`).
#pragma once

#include <iosfwd>

#include "tools/cert/cert_command.h"

namespace Varnex::Tools::Cert {

int Run(const Command& command, std::ostream& out, std::ostream& err);

}  // namespace Varnex::Tools::Cert
