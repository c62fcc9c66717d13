// Opening a process by its id and reading its times: what the installer's wait uses to
// tell the processes an installer started from older ones that name its id as their
// parent's.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/winapi/child_program.h"
#include "tests/winapi/last_error.h"
#include "winapi/windows_api.h"

namespace Varnex::WinApiTests {
namespace {

struct Times {
    std::uint64_t creation = 0;
    std::uint64_t exit = 0;
};

std::uint64_t Steps(const FILETIME& time) {
    return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// The creation and exit times of a process; fails the test when they cannot be read.
Times TimesOf(HANDLE process) {
    FILETIME created{};
    FILETIME exited{};
    FILETIME kernel{};
    FILETIME user{};
    EXPECT_TRUE(GetProcessTimes(process, &created, &exited, &kernel, &user)) << GetLastError();
    return {Steps(created), Steps(exited)};
}

// Creation times advance with the system clock's tick (10 ms on Linux, up to 15.6 ms on
// Windows): a process started this long after another cannot share its tick.
constexpr DWORD TicksApart = 50;

TEST(ProcessTimes, AChildIsCreatedAfterItsParentAndEveryHandleSaysSo) {
    const Times parent = TimesOf(GetCurrentProcess());
    Sleep(TicksApart);
    const std::wstring program = ChildProgram();
    const HeldInput held = StartWithHeldInput(program, Quoted(program) + L" drain 0");
    ASSERT_TRUE(held.started);

    const Times child = TimesOf(held.process.hProcess);
    EXPECT_GT(child.creation, parent.creation);
    const HANDLE opened =
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, held.process.dwProcessId);
    ASSERT_NE(opened, nullptr) << GetLastError();
    EXPECT_EQ(TimesOf(opened).creation, child.creation);
    EXPECT_TRUE(CloseHandle(opened));

    CloseHandle(held.writeEnd);
    EXPECT_EQ(WaitForSingleObject(held.process.hProcess, INFINITE), WAIT_OBJECT_0);
    CloseHandle(held.process.hThread);
    CloseHandle(held.process.hProcess);
}

// Windows keeps an ended process, its id and its times, while a handle refers to it.
TEST(ProcessTimes, AnEndedProcessIsKeptWhileAHandleHoldsIt) {
    const std::wstring program = ChildProgram();
    const HeldInput held = StartWithHeldInput(program, Quoted(program) + L" drain 0");
    ASSERT_TRUE(held.started);
    const DWORD id = held.process.dwProcessId;
    const Times running = TimesOf(held.process.hProcess);
    CloseHandle(held.writeEnd);
    ASSERT_EQ(WaitForSingleObject(held.process.hProcess, INFINITE), WAIT_OBJECT_0);

    const Times ended = TimesOf(held.process.hProcess);
    EXPECT_EQ(ended.creation, running.creation);
    EXPECT_GE(ended.exit, ended.creation);
    const HANDLE opened = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
    ASSERT_NE(opened, nullptr) << GetLastError();
    EXPECT_EQ(TimesOf(opened).creation, running.creation);

    EXPECT_TRUE(CloseHandle(opened));
    EXPECT_TRUE(CloseHandle(held.process.hThread));
    EXPECT_TRUE(CloseHandle(held.process.hProcess));
}

TEST(ProcessTimes, WhatIsNoProcessIsRefused) {
    // Process id 0 is the System Idle Process, which cannot be opened.
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, 0), nullptr);
    EXPECT_LAST_ERROR(ERROR_INVALID_PARAMETER);

    SECURITY_ATTRIBUTES plain{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, &plain, 0));
    FILETIME created{};
    FILETIME exited{};
    FILETIME kernel{};
    FILETIME user{};
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(GetProcessTimes(readEnd, &created, &exited, &kernel, &user));
    EXPECT_LAST_ERROR(ERROR_INVALID_HANDLE);
    CloseHandle(readEnd);
    CloseHandle(writeEnd);
}

#ifndef _WIN32
// Windows frees an ended process with the last handle to it, yet its own services may
// hold one a while longer (Wine's server does, for some hundred milliseconds): only the
// stand-in, where nothing else holds one, is held to the moment.
TEST(ProcessTimes, AnEndedProcessGoesWithTheLastHandleToIt) {
    const std::wstring program = ChildProgram();
    const HeldInput held = StartWithHeldInput(program, Quoted(program) + L" drain 0");
    ASSERT_TRUE(held.started);
    const DWORD id = held.process.dwProcessId;
    CloseHandle(held.writeEnd);
    ASSERT_EQ(WaitForSingleObject(held.process.hProcess, INFINITE), WAIT_OBJECT_0);
    const HANDLE opened = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
    ASSERT_NE(opened, nullptr) << GetLastError();
    CloseHandle(held.process.hThread);
    CloseHandle(held.process.hProcess);

    // The opened handle is one more to the process: it alone keeps it.
    const HANDLE again = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
    EXPECT_NE(again, nullptr) << GetLastError();
    CloseHandle(again);
    CloseHandle(opened);
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id), nullptr);
    EXPECT_LAST_ERROR(ERROR_INVALID_PARAMETER);
}
#endif

}  // namespace
}  // namespace Varnex::WinApiTests
