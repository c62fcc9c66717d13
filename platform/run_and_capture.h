// Runs a program and collects what it writes.
#pragma once

#include <chrono>
#include <string>
#include <system_error>

namespace Varnex::Platform {

// How long a program run for its output may take before it is ended.
inline constexpr std::chrono::milliseconds RunTimeLimit = std::chrono::seconds(30);

// Runs `program` (a full path) with `arguments`, hidden, with standard output and
// standard error on one pipe, and waits for it to end. Returns the first 4096 bytes it
// wrote, as they came; empty when it could not be started or wrote nothing. When it could
// not be started, `failure` (if given) receives the Windows error. A program still running
// after `timeLimit` is terminated: a WARN line names it and its output counts as empty.
std::string RunAndCapture(const std::wstring& program, const std::string& arguments,
                          std::error_code* failure = nullptr,
                          std::chrono::milliseconds timeLimit = RunTimeLimit);

}  // namespace Varnex::Platform
