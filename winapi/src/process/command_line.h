// A Windows command line split into arguments by the rules Windows programs use
// (CommandLineToArgvW and the C runtime): the first argument is the program name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Varnex::WinApi {

std::vector<std::wstring> SplitCommandLine(std::wstring_view line);

}  // namespace Varnex::WinApi
