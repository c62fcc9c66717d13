// Runs a program and collects what it writes.
#pragma once

#include <string>
#include <system_error>

namespace Varnex::Platform {

// Runs `program` (a full path) with `arguments`, hidden, with standard output and
// standard error on one pipe, and waits for it to end. Returns the first 4096 bytes it
// wrote, as they came; empty when it could not be started or wrote nothing. When it could
// not be started, `failure` (if given) receives the Windows error.
std::string RunAndCapture(const std::wstring& program, const std::string& arguments,
                          std::error_code* failure = nullptr);

}  // namespace Varnex::Platform
