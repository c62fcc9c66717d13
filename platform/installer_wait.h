// Whether an installer is still at work: the installer itself, watched by its id while
// its handle is held (so that Windows cannot give the id to another process meanwhile),
// or a process it started; not the processes those start. A snapshot names a process's
// parent only by id, which Windows keeps after the parent has ended and may give to a new
// process: a process far older than the installer may name the installer's id as its
// parent's. So only a process created after the installer counts as its child.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/process_launcher.h"

namespace Varnex::Platform {

// When a process was created, in 100-nanosecond steps since 1601 (a FILETIME); none
// when it cannot be read.
using CreationTime = std::optional<std::uint64_t>;

struct WatchedInstaller {
    DWORD id = 0;
    CreationTime created;
};

WatchedInstaller Watch(const StartedProcess& installer);

// Whether a snapshot's entry for process `processId`, whose parent's id is `parentId`,
// holds the wait. `createdAt` gives the entry's creation time; it is asked only of an
// entry that names the installer as its parent. A child created at the installer's own
// clock tick counts; one whose creation time or the installer's is unknown does not.
bool HoldsTheWait(const WatchedInstaller& installer, DWORD processId, DWORD parentId,
                  const std::function<CreationTime()>& createdAt);

// The creation time of the process with this id.
CreationTime CreationTimeOf(DWORD processId);

// Whether an entry of a snapshot of all processes holds the wait; false when no snapshot
// can be taken.
bool StillAtWork(const WatchedInstaller& installer);

}  // namespace Varnex::Platform
