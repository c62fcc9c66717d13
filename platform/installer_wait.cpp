#include "platform/installer_wait.h"

namespace Varnex::Platform {
namespace {

CreationTime CreatedAt(HANDLE process) {
    FILETIME created{};
    FILETIME exited{};
    FILETIME kernel{};
    FILETIME user{};
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return std::nullopt;
    return (static_cast<std::uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

}  // namespace

WatchedInstaller Watch(const StartedProcess& installer) {
    return {installer.id, CreatedAt(installer.process.Get())};
}

bool HoldsTheWait(const WatchedInstaller& installer, DWORD processId, DWORD parentId,
                  const std::function<CreationTime()>& createdAt) {
    if (processId == installer.id) return true;
    if (parentId != installer.id || !installer.created) return false;
    const CreationTime created = createdAt();
    return created && *created >= *installer.created;
}

CreationTime CreationTimeOf(DWORD processId) {
    const KernelHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (!process.IsValid()) return std::nullopt;
    return CreatedAt(process.Get());
}

bool StillAtWork(const WatchedInstaller& installer) {
    const KernelHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot.IsValid()) return false;
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL found = Process32First(snapshot.Get(), &entry); found;
         found = Process32Next(snapshot.Get(), &entry)) {
        const DWORD processId = entry.th32ProcessID;
        if (HoldsTheWait(installer, processId, entry.th32ParentProcessID,
                         [processId] { return CreationTimeOf(processId); })) {
            return true;
        }
    }
    return false;
}

}  // namespace Varnex::Platform
