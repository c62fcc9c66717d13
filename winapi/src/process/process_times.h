// Process times as GetProcessTimes gives them, made from what the host says of its
// processes, and what a process handle refers to.
#pragma once

#include <cstdint>
#include <optional>

#include "winapi/src/base/handles.h"
#include "winapi/src/process/process_table.h"

struct timeval;

namespace Varnex::WinApi {

// In 100-nanosecond steps: the creation and exit as times since 1601-01-01 (UTC), the
// time run in kernel and in user mode as durations. What cannot be known is zero.
struct ProcessTimes {
    std::uint64_t creation = 0;
    std::uint64_t exit = 0;
    std::uint64_t kernel = 0;
    std::uint64_t user = 0;
};

// When a process started `ticks` clock ticks after boot. Every process's time comes from
// the one boot time of the host's /proc/stat, read once, so the times of any two
// processes compare as their starts do, to the clock tick (as Windows' to its own).
std::uint64_t StartTime(std::uint64_t ticks);

// Clock ticks, and a host duration, in 100-nanosecond steps.
std::uint64_t TicksDuration(std::uint64_t ticks);
std::uint64_t Duration(const timeval& time);

// The host's time now.
std::uint64_t Now();

// A process still listed: its creation and the time it has run so far; no exit time.
ProcessTimes ListedTimes(const ProcessTable::Entry& entry);

// What a process handle refers to.
class ProcessObject : public Handles::Object {
public:
    virtual ProcessTimes Times() = 0;
};

}  // namespace Varnex::WinApi
