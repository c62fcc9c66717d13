// Named mutexes: a name exists while any process holds a handle to it.
#include <gtest/gtest.h>

#include <string>

#include "tests/winapi/child_program.h"
#include "tests/winapi/last_error.h"
#include "winapi/windows_api.h"

namespace Varnex::WinApiTests {
namespace {

// Test programs may run at the same time, under Wine in one prefix: each name is this
// process's own.
std::wstring Unique(const wchar_t* name) {
    // With process id 1234 and the word "open" this gives "VarnexTest.1234.open". The "Local\"
    // prefix is left to the caller, so that a test can also try a name without it.
    return L"VarnexTest." + std::to_wstring(GetCurrentProcessId()) + L"." + name;
}

struct Created {
    HANDLE handle = nullptr;
    DWORD error = ERROR_SUCCESS;
};

// The handle alone doesn't tell a new mutex from an existing one: CreateMutexW succeeds for both,
// and the last error tells them apart. The caller owns the handle and closes it.
Created Create(const std::wstring& name) {
    SetLastError(ERROR_INVALID_FUNCTION);  // neither answer
    Created created;
    // FALSE leaves the mutex unowned, so closing the handle is all the cleanup it needs. An empty
    // name arrives here as a pointer to an empty string, not as null.
    created.handle = CreateMutexW(nullptr, FALSE, name.c_str());
    created.error = GetLastError();
    return created;
}

TEST(NamedMutex, ExistsWhileAnyHandleIsOpen) {
    const std::wstring name = L"Local\\" + Unique(L"open");
    const Created first = Create(name);
    ASSERT_NE(first.handle, nullptr) << first.error;
    EXPECT_EQ(first.error, ERROR_SUCCESS);
    const Created second = Create(name);
    ASSERT_NE(second.handle, nullptr) << second.error;
    EXPECT_EQ(second.error, ERROR_ALREADY_EXISTS);
    EXPECT_NE(second.handle, first.handle);

    // The creator's handle is not the name's owner.
    EXPECT_TRUE(CloseHandle(first.handle));
    // By now the second handle alone keeps the name in use. Once it and this third one are closed,
    // the same name must count as new again.
    const Created third = Create(name);
    EXPECT_EQ(third.error, ERROR_ALREADY_EXISTS);
    EXPECT_TRUE(CloseHandle(third.handle));
    EXPECT_TRUE(CloseHandle(second.handle));

    const Created again = Create(name);
    ASSERT_NE(again.handle, nullptr) << again.error;
    EXPECT_EQ(again.error, ERROR_SUCCESS);
    EXPECT_TRUE(CloseHandle(again.handle));
}

TEST(NamedMutex, WhichNamesMeetTheHeldOne) {
    // The capital N matters: one case below differs from this name in that letter alone.
    const std::wstring name = Unique(L"Names");
    const Created held = Create(L"Local\\" + name);
    ASSERT_NE(held.handle, nullptr) << held.error;
    const struct {
        const char* what;
        std::wstring name;
        DWORD error;
    } cases[] = {
        {"without a prefix, in the session too", name, ERROR_ALREADY_EXISTS},
        {"another letter case", L"Local\\" + Unique(L"names"), ERROR_SUCCESS},
        {"another name", L"Local\\" + Unique(L"Names2"), ERROR_SUCCESS},
        {"empty: a mutex without a name", L"", ERROR_SUCCESS},
    };
    // Each round closes its own handle, so a case can meet the held mutex but not one left by an
    // earlier case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Created other = Create(c.name);
        ASSERT_NE(other.handle, nullptr) << other.error;
        EXPECT_EQ(other.error, c.error);
        EXPECT_TRUE(CloseHandle(other.handle));
    }
    SetLastError(ERROR_INVALID_FUNCTION);
    // Called directly, as Create cannot pass a null name.
    const HANDLE unnamed = CreateMutexW(nullptr, FALSE, nullptr);
    EXPECT_NE(unnamed, nullptr);
    EXPECT_LAST_ERROR(ERROR_SUCCESS);
    CloseHandle(unnamed);

    // Only the namespace prefix may end in a backslash.
    const Created nested = Create(L"Local\\" + Unique(L"missing") + L"\\inner");
    EXPECT_EQ(nested.handle, nullptr);
    EXPECT_EQ(nested.error, ERROR_PATH_NOT_FOUND);
    EXPECT_TRUE(CloseHandle(held.handle));
}

TEST(NamedMutex, OtherProcessesMeetIt) {
    const std::wstring name = L"Local\\" + Unique(L"shared");
    const Created held = Create(name);
    ASSERT_NE(held.handle, nullptr) << held.error;
    // The child answers from a process of its own, so the name is looked up in the system and not
    // in anything this process remembers.
    EXPECT_EQ(RunChild(L"mutex " + name).output, "[exists]");
    EXPECT_TRUE(CloseHandle(held.handle));
    EXPECT_EQ(RunChild(L"mutex " + name).output, "[created]");
}

// Reads what the child wrote up to and with the first "]".
std::string Report(HANDLE output) {
    std::string report;
    char c = 0;
    DWORD read = 0;
    // One byte at a time, stopping at the bracket: the writer lives on with the pipe open, so
    // reading to the end would block. A failed or empty read returns what came so far.
    while (report.find(']') == std::string::npos && ReadFile(output, &c, 1, &read, nullptr) &&
           read == 1) {
        report += c;
    }
    return report;
}

TEST(NamedMutex, AProcessThatEndsLetsGoOfIt) {
    const std::wstring name = L"Local\\" + Unique(L"ended");
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, &inheritable, 0));
    // The child is to inherit the write end alone.
    ASSERT_TRUE(SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0));
    const std::wstring program = ChildProgram();
    const HeldInput holder =
        StartWithHeldInput(program, Quoted(program) + L" mutex " + name, writeEnd);
    // Once this copy is closed, a child that dies early breaks the pipe, and Report returns
    // instead of waiting forever.
    CloseHandle(writeEnd);
    ASSERT_TRUE(holder.started);
    // Also the synchronisation point: after this report the child has its mutex, so the next
    // Create cannot run ahead of it.
    EXPECT_EQ(Report(readEnd), "[created]");

    const Created whileHeld = Create(name);
    EXPECT_EQ(whileHeld.error, ERROR_ALREADY_EXISTS);
    // Must be closed before the child is ended, or this process's own handle would keep the name
    // alive.
    CloseHandle(whileHeld.handle);

    // Ended from outside, it closes nothing itself.
    EXPECT_TRUE(TerminateProcess(holder.process.hProcess, 1));
    // TerminateProcess only starts the ending; the child's handles are sure to be closed once the
    // wait returns.
    EXPECT_EQ(WaitForSingleObject(holder.process.hProcess, INFINITE), WAIT_OBJECT_0);
    const Created afterwards = Create(name);
    EXPECT_EQ(afterwards.error, ERROR_SUCCESS);
    CloseHandle(afterwards.handle);

    CloseHandle(holder.writeEnd);
    CloseHandle(holder.process.hThread);
    CloseHandle(holder.process.hProcess);
    CloseHandle(readEnd);
}

}  // namespace
}  // namespace Varnex::WinApiTests
