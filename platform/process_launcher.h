// Starting programs: the one place that calls CreateProcess. A child inherits only the
// handles it is given, whatever else this process holds open and inheritable.
#pragma once

#include <string>
#include <system_error>

#include "platform/command_line.h"
#include "platform/scoped_handle.h"

namespace Varnex::Platform {

struct LaunchRequest {
    std::wstring program;  // full path
    CommandLine commandLine;
    // An inheritable handle (a pipe's write end) for standard output and standard error;
    // none when empty. The child gets no standard input.
    HANDLE output = nullptr;
    bool hidden = true;
};

struct StartedProcess {
    KernelHandle process;
    DWORD id = 0;
};

// Starts the program in this process's environment and current folder. The error is the
// failed call's, as a system error code.
std::error_code Launch(const LaunchRequest& request, StartedProcess& started);

}  // namespace Varnex::Platform
