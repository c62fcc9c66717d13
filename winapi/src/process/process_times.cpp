#include "winapi/src/process/process_times.h"

#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <limits>
#include <string>

namespace Varnex::WinApi {
namespace {

constexpr std::uint64_t StepsPerSecond = 10000000;
constexpr std::uint64_t SecondsFrom1601To1970 = 11644473600;

// Seconds since 1970 at boot; 0 when /proc/stat does not say, which still orders
// processes by their starts.
std::uint64_t ReadBootTime() {
    std::ifstream stat("/proc/stat");
    for (std::string name; stat >> name;) {
        if (name == "btime") {
            std::uint64_t seconds = 0;
            stat >> seconds;
            return seconds;
        }
        stat.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    return 0;
}

std::uint64_t TicksPerSecond() {
    static const long ticks = ::sysconf(_SC_CLK_TCK);
    return ticks > 0 ? static_cast<std::uint64_t>(ticks) : 100;
}

}  // namespace

std::uint64_t StartTime(std::uint64_t ticks) {
    static const std::uint64_t boot = (ReadBootTime() + SecondsFrom1601To1970) * StepsPerSecond;
    return boot + TicksDuration(ticks);
}

std::uint64_t TicksDuration(std::uint64_t ticks) {
    const std::uint64_t perSecond = TicksPerSecond();
    return ticks / perSecond * StepsPerSecond + ticks % perSecond * StepsPerSecond / perSecond;
}

std::uint64_t Duration(const timeval& time) {
    return static_cast<std::uint64_t>(time.tv_sec) * StepsPerSecond +
           static_cast<std::uint64_t>(time.tv_usec) * 10;
}

std::uint64_t Now() {
    const auto since1970 = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    return SecondsFrom1601To1970 * StepsPerSecond +
           static_cast<std::uint64_t>(since1970.count()) / 100;
}

ProcessTimes ListedTimes(const ProcessTable::Entry& entry) {
    return {StartTime(entry.startTicks), 0, TicksDuration(entry.kernelTicks),
            TicksDuration(entry.userTicks)};
}

}  // namespace Varnex::WinApi
