// How the host runs a program file of the simulated Windows: a script through its "#!"
// interpreter (with the optional single argument, as the kernel does), an ELF file
// directly, or through its program loader when the file lacks the run bit, which
// Windows does not ask for.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "winapi/standin/base.h"

namespace Varnex::WinApi {

struct LaunchPlan {
    std::string executable;
    std::vector<std::string> arguments;  // argv, the first one included
};

// `arguments` are the program's argv as Windows gives it (the first is the program
// name). Nothing, with a Windows error number, when the file cannot be run.
std::optional<LaunchPlan> PlanLaunch(const std::filesystem::path& program,
                                     const std::vector<std::string>& arguments, DWORD& error);

}  // namespace Varnex::WinApi
