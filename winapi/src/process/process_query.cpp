// Opening a process by its id, and its times.
#include <unistd.h>

#include "winapi/src/base/fail.h"
#include "winapi/src/base/guarded.h"
#include "winapi/src/process/child_process.h"
#include "winapi/src/process/process_times.h"
#include "winapi/windows_api.h"

using namespace Varnex::WinApi;

namespace {

// A process this one did not start (or no longer holds), opened by its id: known by its
// start, which tells it from a later process given the same id.
class OpenedProcess final : public ProcessObject {
public:
    explicit OpenedProcess(const ProcessTable::Entry& entry)
        : id_(entry.id), startTicks_(entry.startTicks) {}

    // What it has run is known while the host still lists it; when it ended is not.
    ProcessTimes Times() override {
        const auto listed = ProcessTable::Find(id_);
        if (listed && listed->startTicks == startTicks_) return ListedTimes(*listed);
        return {StartTime(startTicks_), 0, 0, 0};
    }

private:
    const DWORD id_;
    const std::uint64_t startTicks_;
};

FILETIME FileTime(std::uint64_t steps) {
    return {static_cast<DWORD>(steps), static_cast<DWORD>(steps >> 32)};
}

}  // namespace

HANDLE WINAPI OpenProcess(DWORD dwDesiredAccess, BOOL bInheritHandle, DWORD dwProcessId) {
    return GuardedCall<HANDLE>(nullptr, ERROR_NOT_ENOUGH_MEMORY, [&]() -> HANDLE {
        if ((dwDesiredAccess & ~PROCESS_QUERY_LIMITED_INFORMATION) != 0) {
            SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
            return nullptr;
        }
        const bool inheritable = bInheritHandle != FALSE;
        if (auto started = ChildProcess::Held(dwProcessId)) {
            return Handles::Add(std::move(started), inheritable);
        }
        // A zombie is a process that has ended and that its parent still holds, as a
        // Windows process is kept while a handle refers to it.
        const auto listed = ProcessTable::Find(dwProcessId);
        if (!listed) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        return Handles::Add(std::make_shared<OpenedProcess>(*listed), inheritable);
    });
}

BOOL WINAPI GetProcessTimes(HANDLE hProcess, LPFILETIME lpCreationTime, LPFILETIME lpExitTime,
                            LPFILETIME lpKernelTime, LPFILETIME lpUserTime) {
    return GuardedCall(FALSE, ERROR_INVALID_HANDLE, [&] {
        if (!lpCreationTime || !lpExitTime || !lpKernelTime || !lpUserTime) {
            return Fail(ERROR_NOACCESS);
        }
        ProcessTimes times;
        if (hProcess == GetCurrentProcess()) {
            const auto self = ProcessTable::Find(static_cast<DWORD>(::getpid()));
            if (!self) return Fail(ERROR_INVALID_HANDLE);
            times = ListedTimes(*self);
        } else if (const auto process = Handles::FindAs<ProcessObject>(hProcess)) {
            times = process->Times();
        } else {
            return Fail(ERROR_INVALID_HANDLE);
        }
        *lpCreationTime = FileTime(times.creation);
        *lpExitTime = FileTime(times.exit);
        *lpKernelTime = FileTime(times.kernel);
        *lpUserTime = FileTime(times.user);
        return TRUE;
    });
}
