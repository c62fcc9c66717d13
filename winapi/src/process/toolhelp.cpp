// Tool-help snapshots of the host's process table, and Sleep.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "winapi/src/base/fail.h"
#include "winapi/src/base/guarded.h"
#include "winapi/src/base/handles.h"
#include "winapi/src/process/process_table.h"
#include "winapi/src/text/text.h"
#include "winapi/windows_api.h"

using namespace Varnex::WinApi;

namespace {

// The table as it was when the snapshot was taken, and where enumeration stands.
class ProcessSnapshot final : public Handles::Object {
public:
    explicit ProcessSnapshot(std::vector<ProcessTable::Entry> entries)
        : entries_(std::move(entries)) {}

    // The entry at `index`, which becomes the position; nothing past the end.
    std::optional<ProcessTable::Entry> At(std::size_t index) {
        std::lock_guard<std::mutex> guard(lock_);
        // The position is capped at one past the size, so repeated calls at the end cannot make it
        // grow. With 3 entries, At(2) sets it to 3, At(3) sets it to 4 and returns nothing, and
        // At(4) leaves it at 4.
        next_ = std::min(index, entries_.size()) + 1;
        if (index >= entries_.size()) return std::nullopt;
        return entries_[index];
    }

    // Continues from the stored position, which is 0 on a fresh snapshot, so it also works without
    // a call to At(0) first. The inner block releases the lock before At takes it again; a
    // std::mutex locked twice by one thread would hang.
    std::optional<ProcessTable::Entry> Next() {
        std::size_t index;
        {
            std::lock_guard<std::mutex> guard(lock_);
            index = next_;
        }
        return At(index);
    }

private:
    std::mutex lock_;
    const std::vector<ProcessTable::Entry> entries_;
    std::size_t next_ = 0;
};

constexpr LONG NormalPriority = 8;

void Fill(const ProcessTable::Entry& entry, PROCESSENTRY32& target) {
    // The caller's size survives the clearing, so the same structure passes the size check in
    // Enumerate on the next call.
    const DWORD size = target.dwSize;
    target = PROCESSENTRY32{};
    target.dwSize = size;
    target.th32ProcessID = entry.id;
    target.th32ParentProcessID = entry.parentId;
    target.cntThreads = entry.threads;
    target.pcPriClassBase = NormalPriority;
    const std::string name = Text::Utf8ToAnsi(entry.programName);
    // The structure was zeroed above, so copying at most MAX_PATH - 1 bytes leaves a terminating
    // zero even when the name is cut.
    std::strncpy(target.szExeFile, name.c_str(), MAX_PATH - 1);
}

// Process32First and Process32Next: the entry `step` picks, or ERROR_NO_MORE_FILES.
template <class Step>
BOOL Enumerate(HANDLE snapshot, LPPROCESSENTRY32 entry, const Step& step) {
    return GuardedCall(FALSE, ERROR_INVALID_HANDLE, [&] {
        const auto found = Handles::FindAs<ProcessSnapshot>(snapshot);
        if (!found) return Fail(ERROR_INVALID_HANDLE);
        // Checked before the step is taken, so a refused call does not move the position.
        if (!entry || entry->dwSize < sizeof(PROCESSENTRY32)) {
            return Fail(ERROR_INSUFFICIENT_BUFFER);
        }
        const auto process = step(*found);
        if (!process) return Fail(ERROR_NO_MORE_FILES);
        Fill(*process, *entry);
        return TRUE;
    });
}

}  // namespace

HANDLE WINAPI CreateToolhelp32Snapshot(DWORD dwFlags, DWORD) {
    return GuardedCall(INVALID_HANDLE_VALUE, ERROR_NOT_ENOUGH_MEMORY, [&] {
        // Process snapshots are the only kind offered; a request that adds threads or modules is
        // refused whole.
        if ((dwFlags & ~TH32CS_INHERIT) != TH32CS_SNAPPROCESS) {
            SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
            return INVALID_HANDLE_VALUE;
        }
        return Handles::Add(std::make_shared<ProcessSnapshot>(ProcessTable::Read()));
    });
}

BOOL WINAPI Process32First(HANDLE hSnapshot, LPPROCESSENTRY32 lppe) {
    return Enumerate(hSnapshot, lppe, [](ProcessSnapshot& snapshot) { return snapshot.At(0); });
}

BOOL WINAPI Process32Next(HANDLE hSnapshot, LPPROCESSENTRY32 lppe) {
    return Enumerate(hSnapshot, lppe, [](ProcessSnapshot& snapshot) { return snapshot.Next(); });
}

void WINAPI Sleep(DWORD dwMilliseconds) {
    // INFINITE is the largest DWORD, and taken as milliseconds it would end after about 49.7 days,
    // hence the endless loop.
    if (dwMilliseconds == INFINITE) {
        for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(dwMilliseconds));
}
