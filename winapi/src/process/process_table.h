// The host's process table as Windows' tool-help functions list it: what /proc says
// about each process at the moment it is read.
#pragma once

#include <string>
#include <vector>

#include "winapi/standin/base.h"

namespace Varnex::WinApi::ProcessTable {

struct Entry {
    DWORD id = 0;
    DWORD parentId = 0;
    DWORD threads = 0;
    std::string programName;  // UTF-8, the file name without its folder
};

// Every process still there when its turn to be read comes; a process that ends while
// the table is read is left out.
std::vector<Entry> Read();

}  // namespace Varnex::WinApi::ProcessTable
