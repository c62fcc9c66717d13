// Carries out one varnex-reg command on the simulated machine's registry, printing as
// reg.exe prints. Returns the exit code: 0 on success, 1 on an error ("ERROR: ..." on
// `err`).
#pragma once

#include <iosfwd>

#include "tools/reg/reg_command.h"

namespace Varnex::Tools::Reg {

// Without /f, asks on `out` and reads the answer from `in` before changing anything.
int Run(const Command& command, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace Varnex::Tools::Reg
