// Starting the test child (test_child.cpp, built next to the test program) and
// collecting what it writes, through the Windows API only.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/support/program_beside.h"
#include "tests/winapi/last_error.h"
#include "winapi/windows_api.h"

namespace Varnex::WinApiTests {

// The test child's full path.
inline std::wstring ChildProgram() { return TestSupport::ProgramBeside(L"" VARNEX_TEST_CHILD); }

inline std::wstring Quoted(const std::wstring& text) { return L"\"" + text + L"\""; }

struct Captured {
    bool started = false;
    DWORD startError = ERROR_SUCCESS;
    DWORD exitCode = 0;
    std::string output;  // standard output and standard error together
};

struct RunOptions {
    BOOL inheritHandles = TRUE;
    DWORD creationFlags = 0;
    LPVOID environment = nullptr;
    LPCWSTR directory = nullptr;
};

// Runs the program with both output streams on one pipe, reads the pipe to its end,
// then waits for the process.
inline Captured RunCaptured(const std::wstring& application, std::wstring commandLine,
                            const RunOptions& options = {}) {
    Captured result;
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inheritable, 0)) {
        ADD_FAILURE() << "CreatePipe failed: " << GetLastError();
        return result;
    }
    EXPECT_TRUE(SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0));

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    PROCESS_INFORMATION process{};
    result.started =
        CreateProcessW(application.empty() ? nullptr : application.c_str(), commandLine.data(),
                       nullptr, nullptr, options.inheritHandles, options.creationFlags,
                       options.environment, options.directory, &startup, &process) != FALSE;
    if (!result.started) result.startError = GetLastError();
    CloseHandle(writeEnd);
    if (result.started) {
        char buffer[4096];
        DWORD read = 0;
        while (ReadFile(readEnd, buffer, sizeof buffer, &read, nullptr)) {
            result.output.append(buffer, read);
        }
        EXPECT_LAST_ERROR(ERROR_BROKEN_PIPE);
        EXPECT_EQ(WaitForSingleObject(process.hProcess, INFINITE), WAIT_OBJECT_0);
        EXPECT_TRUE(GetExitCodeProcess(process.hProcess, &result.exitCode));
        EXPECT_TRUE(CloseHandle(process.hThread));
        EXPECT_TRUE(CloseHandle(process.hProcess));
    }
    CloseHandle(readEnd);
    return result;
}

// The test child with the given arguments.
inline Captured RunChild(const std::wstring& arguments, const RunOptions& options = {}) {
    const std::wstring program = ChildProgram();
    return RunCaptured(program, Quoted(program) + L" " + arguments, options);
}

// A program whose standard input is a pipe the test writes nothing to: the program cannot
// see its input end before the test closes `writeEnd`. Its standard output goes to
// `output` when given, else nowhere.
struct HeldInput {
    BOOL started = FALSE;
    HANDLE writeEnd = nullptr;
    PROCESS_INFORMATION process{};
};

inline HeldInput StartWithHeldInput(const std::wstring& application, std::wstring commandLine,
                                    HANDLE output = nullptr) {
    HeldInput held;
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr;
    if (!CreatePipe(&readEnd, &held.writeEnd, &inheritable, 0)) {
        ADD_FAILURE() << "CreatePipe failed: " << GetLastError();
        return held;
    }
    EXPECT_TRUE(SetHandleInformation(held.writeEnd, HANDLE_FLAG_INHERIT, 0));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = readEnd;
    startup.hStdOutput = output;
    held.started = CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                  0, nullptr, nullptr, &startup, &held.process);
    EXPECT_TRUE(held.started) << GetLastError();
    CloseHandle(readEnd);
    return held;
}

}  // namespace Varnex::WinApiTests
