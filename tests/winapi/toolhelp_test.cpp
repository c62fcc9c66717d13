// Process snapshots (tool help): the processes that run when the snapshot is taken, with
// their parents, and how enumeration and its handle behave.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/winapi/child_program.h"
#include "tests/winapi/last_error.h"
#include "winapi/windows_api.h"

namespace Varnex::WinApiTests {
namespace {

struct Listed {
    DWORD parentId = 0;
    std::string programName;
};

// Every entry of the snapshot, by process id; fails the test when enumeration does not
// end with ERROR_NO_MORE_FILES.
std::map<DWORD, Listed> Entries(HANDLE snapshot) {
    std::map<DWORD, Listed> entries;
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more;
         more = Process32Next(snapshot, &entry)) {
        entries[entry.th32ProcessID] = {entry.th32ParentProcessID, entry.szExeFile};
    }
    EXPECT_LAST_ERROR(ERROR_NO_MORE_FILES);
    return entries;
}

std::string FileName(const std::wstring& path) {
    const std::wstring name = path.substr(path.find_last_of(L"\\/") + 1);
    return std::string(name.begin(), name.end());  // the test child's name is ASCII
}

TEST(ProcessSnapshot, ListsThisProcessAndItsRunningChildWithItsParent) {
    const std::wstring program = ChildProgram();
    const HeldInput held = StartWithHeldInput(program, Quoted(program) + L" drain 0");
    ASSERT_TRUE(held.started);

    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    ASSERT_NE(snapshot, INVALID_HANDLE_VALUE) << GetLastError();
    const auto entries = Entries(snapshot);
    CloseHandle(held.writeEnd);
    EXPECT_EQ(WaitForSingleObject(held.process.hProcess, INFINITE), WAIT_OBJECT_0);
    CloseHandle(held.process.hThread);
    CloseHandle(held.process.hProcess);

    EXPECT_EQ(entries.count(GetCurrentProcessId()), 1u);
    const auto child = entries.find(held.process.dwProcessId);
    ASSERT_NE(child, entries.end()) << "child " << held.process.dwProcessId << " not listed";
    EXPECT_EQ(child->second.parentId, GetCurrentProcessId());
    EXPECT_EQ(child->second.programName, FileName(program));

    // The snapshot keeps the table of its moment: the child that has ended since is still
    // there when enumeration starts over.
    EXPECT_EQ(Entries(snapshot).count(held.process.dwProcessId), 1u);
    EXPECT_TRUE(CloseHandle(snapshot));
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    EXPECT_FALSE(Process32First(snapshot, &entry));
    EXPECT_LAST_ERROR(ERROR_INVALID_HANDLE);
}

TEST(ProcessSnapshot, EntryMustDeclareItsSize) {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    ASSERT_NE(snapshot, INVALID_HANDLE_VALUE) << GetLastError();
    for (const DWORD size : {DWORD{0}, DWORD{sizeof(PROCESSENTRY32) - 1}}) {
        PROCESSENTRY32 entry{};
        entry.dwSize = size;
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(Process32First(snapshot, &entry)) << size;
        EXPECT_LAST_ERROR(ERROR_INSUFFICIENT_BUFFER) << size;
        EXPECT_FALSE(Process32Next(snapshot, &entry)) << size;
        EXPECT_LAST_ERROR(ERROR_INSUFFICIENT_BUFFER) << size;
    }
    CloseHandle(snapshot);
}

TEST(ProcessSnapshot, WithoutAnythingToSnapshotFails) {
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(CreateToolhelp32Snapshot(0, 0), INVALID_HANDLE_VALUE);
    EXPECT_LAST_ERROR(ERROR_CALL_NOT_IMPLEMENTED);
}

}  // namespace
}  // namespace Varnex::WinApiTests
