// The host's process table as Windows' tool-help functions list it: what /proc says
// about each process at the moment it is read. Processes that have ended (zombies) are
// not listed, as Windows lists no ended process.
//
// Windows keeps a process's creator as its parent for good; Linux hands a process whose
// parent ended to another. Every process the stand-in starts leads a process group of its
// own, which the processes it starts join, so a process whose parent lies outside its
// group is listed as the child of its group's leader. A limit: a grandchild whose own
// parent has ended is then listed as the leader's child too, unless it left the group.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "winapi/standin/base.h"

namespace Varnex::WinApi::ProcessTable {

struct Entry {
    DWORD id = 0;
    DWORD parentId = 0;
    DWORD group = 0;  // the process group
    DWORD threads = 0;
    // In clock ticks: the start after boot, and the time run in user and in kernel mode.
    std::uint64_t startTicks = 0;
    std::uint64_t userTicks = 0;
    std::uint64_t kernelTicks = 0;
    bool ended = false;
    std::string programName;  // UTF-8, the file name without its folder
};

// Every process still there when its turn to be read comes; a process that ends while
// the table is read is left out.
std::vector<Entry> Read();

// The process with this id as /proc shows it now, ended (a zombie) or not, its parent as
// the host says; nothing when there is none.
std::optional<Entry> Find(DWORD id);

}  // namespace Varnex::WinApi::ProcessTable
