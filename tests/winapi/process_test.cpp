// Processes and pipes: command-line splitting, exit codes, capture through a pipe,
// waiting and start failures.
#include <gtest/gtest.h>

#include <cwctype>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/wine_departure.h"
#include "tests/winapi/child_program.h"
#include "tests/winapi/drive_c_folder.h"
#include "winapi/windows_api.h"

#ifndef _WIN32
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#endif

namespace Varnex::WinApiTests {
namespace {

namespace fs = std::filesystem;

void WriteText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// "Иван", "Петров" and "Отчёт" as UTF-8 and as wide text.
const std::string Ivan = "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD";
const std::string Petrov = "\xD0\x9F\xD0\xB5\xD1\x82\xD1\x80\xD0\xBE\xD0\xB2";
const std::string Report = "\xD0\x9E\xD1\x82\xD1\x87\xD1\x91\xD1\x82";
const std::wstring WideIvan = L"\x0418\x0432\x0430\x043D";
const std::wstring WidePetrov = L"\x041F\x0435\x0442\x0440\x043E\x0432";
const std::wstring WideReport = L"\x041E\x0442\x0447\x0451\x0442";

TEST(CommandLine, IsSplitByWindowsRules) {
    const struct {
        std::wstring arguments;
        std::string printed;
    } cases[] = {
        {LR"("abc" d e)", "[abc][d][e]"},
        {LR"(a\\b d"e f"g h)", R"([a\\b][de fg][h])"},
        {LR"(a\\\"b c d)", R"([a\"b][c][d])"},
        {LR"(a\\\\"b c" d e)", R"([a\\b c][d][e])"},
        {LR"("a \"b\" c")", R"([a "b" c])"},
        {LR"("C:\Dir\\" next)", R"([C:\Dir\][next])"},
        {LR"("" x)", "[][x]"},
        {L"tab\tseparated   by  blanks", "[tab][separated][by][blanks]"},
        {WideIvan + L" " + WidePetrov, "[" + Ivan + "][" + Petrov + "]"},
        {L"\"" + WideIvan + L" " + WidePetrov + L"\" " + WideReport + L"\"2024 " + WideReport +
             L"\"",
         "[" + Ivan + " " + Petrov + "][" + Report + "2024 " + Report + "]"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.printed);
        const Captured run = RunChild(L"args " + entry.arguments);
        ASSERT_TRUE(run.started) << run.startError;
        EXPECT_EQ(run.output, entry.printed);
    }
}

// The program name (argv[0]) by the C runtime's rule: quotes anywhere, no escapes.
TEST(CommandLine, ProgramNameKeepsBlanksInsideQuotes) {
    const struct {
        std::wstring name;
        std::string printed;
    } cases[] = {
        {LR"(a"b c"d)", "[ab cd]"},
        {LR"("C:\Program Files\Tool.exe")", R"([C:\Program Files\Tool.exe])"},
        {L"\"" + WideIvan + L" " + WidePetrov + L".exe\"", "[" + Ivan + " " + Petrov + ".exe]"},
        {L"tool\t", "[tool]"},
    };
    const std::wstring program = ChildProgram();
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.printed);
        const Captured run = RunCaptured(program, entry.name + L" name");
        ASSERT_TRUE(run.started) << run.startError;
        EXPECT_EQ(run.output, entry.printed);
    }
    // Wine's runtime reads these as it reads the later arguments.
    WINE_DEPARTS("a backslash escapes a quote in the program name")
    EXPECT_EQ(RunCaptured(program, LR"(a\"b c" name)").output, R"([a\b c])");
    WINE_DEPARTS("\"\" inside quotes is a quote in the program name")
    EXPECT_EQ(RunCaptured(program, LR"(x"y z""w" name)").output, "[xy zw]");
}

// Installers end with codes such as 3010 (restart needed), 1603 (fatal error) and 1641
// (restart started); a missing DLL gives 0xC0000135.
TEST(ExitCode, AllThirtyTwoBitsReachTheParent) {
    for (const DWORD code : {0u, 7u, 255u, 256u, 3010u, 1603u, 1641u, 0xC0000135u, 0xFFFFFFFFu}) {
        const Captured run = RunChild(L"exit " + std::to_wstring(code));
        ASSERT_TRUE(run.started) << run.startError;
        EXPECT_EQ(run.exitCode, code);
    }
}

TEST(ExitCode, CrashIsAnAccessViolation) {
    const Captured run = RunChild(L"crash");
    ASSERT_TRUE(run.started) << run.startError;
    EXPECT_EQ(run.exitCode, 0xC0000005u);
}

TEST(Process, IsStillActiveUntilItsInputEnds) {
    const std::wstring program = ChildProgram();
    const HeldInput held = StartWithHeldInput(program, Quoted(program) + L" drain 3");
    ASSERT_TRUE(held.started);
    const PROCESS_INFORMATION& process = held.process;

    // The child cannot end before its input does.
    DWORD code = 0;
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    ASSERT_TRUE(GetExitCodeProcess(process.hProcess, &code));
    EXPECT_EQ(code, STILL_ACTIVE);

    CloseHandle(held.writeEnd);
    EXPECT_EQ(WaitForSingleObject(process.hProcess, INFINITE), WAIT_OBJECT_0);
    ASSERT_TRUE(GetExitCodeProcess(process.hProcess, &code));
    EXPECT_EQ(code, 3u);
    EXPECT_TRUE(CloseHandle(process.hThread));
    EXPECT_TRUE(CloseHandle(process.hProcess));
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 0), WAIT_FAILED);
    EXPECT_FALSE(CloseHandle(process.hProcess));
    EXPECT_LAST_ERROR(ERROR_INVALID_HANDLE);
}

TEST(Process, TerminatedProcessEndsWithTheGivenCode) {
    const std::wstring program = ChildProgram();
    const HeldInput held = StartWithHeldInput(program, Quoted(program) + L" drain 3");
    ASSERT_TRUE(held.started);
    const HANDLE process = held.process.hProcess;
    EXPECT_TRUE(TerminateProcess(process, 42));
    EXPECT_EQ(WaitForSingleObject(process, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(process, &code));
    EXPECT_EQ(code, 42u);
    // Once it has ended there is nothing left to terminate.
    WINE_DEPARTS("TerminateProcess of a process that has ended succeeds") {
        EXPECT_FALSE(TerminateProcess(process, 7));
        EXPECT_LAST_ERROR(ERROR_ACCESS_DENIED);
    }
    CloseHandle(held.writeEnd);
    CloseHandle(held.process.hThread);
    CloseHandle(process);
}

TEST(Process, OutputAndErrorShareThePipe) {
    const Captured run = RunChild(L"greet");
    ASSERT_TRUE(run.started) << run.startError;
    EXPECT_EQ(run.output, "outerr");
}

TEST(Process, TalkativeChildIsReadToItsEnd) {
    const Captured run = RunChild(L"flood 200000");
    ASSERT_TRUE(run.started) << run.startError;
    EXPECT_EQ(run.output, std::string(200000, 'x'));
}

TEST(Pipe, PeekShowsWaitingDataWithoutTakingIt) {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, &inheritable, 0));
    ASSERT_TRUE(SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    PROCESS_INFORMATION process{};
    const std::wstring program = ChildProgram();
    std::wstring commandLine = Quoted(program) + L" args peek";
    ASSERT_TRUE(CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0,
                               nullptr, nullptr, &startup, &process));
    CloseHandle(writeEnd);
    ASSERT_EQ(WaitForSingleObject(process.hProcess, INFINITE), WAIT_OBJECT_0);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);

    char buffer[16] = {};
    DWORD copied = 0;
    DWORD available = 0;
    ASSERT_TRUE(PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr));
    EXPECT_EQ(available, 6u);
    ASSERT_TRUE(PeekNamedPipe(readEnd, buffer, 3, &copied, &available, nullptr));
    EXPECT_EQ(std::string(buffer, copied), "[pe");
    EXPECT_EQ(available, 6u);

    DWORD read = 0;
    ASSERT_TRUE(ReadFile(readEnd, buffer, sizeof buffer, &read, nullptr));
    std::string text(buffer, read);
    while (text.size() < 6 && ReadFile(readEnd, buffer, sizeof buffer, &read, nullptr)) {
        text.append(buffer, read);
    }
    EXPECT_EQ(text, "[peek]");

    // Drained, with no writer left.
    EXPECT_FALSE(PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr));
    EXPECT_LAST_ERROR(ERROR_BROKEN_PIPE);
    EXPECT_FALSE(ReadFile(readEnd, buffer, sizeof buffer, &read, nullptr));
    EXPECT_LAST_ERROR(ERROR_BROKEN_PIPE);
    EXPECT_EQ(read, 0u);
    CloseHandle(readEnd);
}

// Named by lpApplicationName, a program in a missing folder is a missing path; taken
// from the command line, it is a missing file either way.
TEST(Process, MissingProgramIsNotStarted) {
    const struct {
        const wchar_t* application;
        const wchar_t* commandLine;
        DWORD error;
    } cases[] = {
        {L"C:\\varnex-no-such-folder\\program.exe", L"program.exe arg", ERROR_PATH_NOT_FOUND},
        {L"C:\\Windows\\varnex-no-such-program.exe", L"program.exe arg", ERROR_FILE_NOT_FOUND},
        {L"", L"C:\\varnex-no-such-folder\\program.exe arg", ERROR_FILE_NOT_FOUND},
        {L"", L"\"C:\\varnex-no-such-folder\\program.exe\" arg", ERROR_FILE_NOT_FOUND},
        {L"", L"C:\\Windows\\varnex-no-such-program.exe arg", ERROR_FILE_NOT_FOUND},
        {L"", L"varnex-no-such-program arg", ERROR_FILE_NOT_FOUND},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(testing::Message() << entry.commandLine);
        const Captured run = RunCaptured(entry.application, entry.commandLine);
        EXPECT_FALSE(run.started);
        EXPECT_EQ(run.startError, entry.error);
    }
}

TEST(Process, FileThatIsNoProgramIsRefused) {
    const DriveCFolder folder("varnex-not-a-program");
    folder.WriteFile("text.exe", "just some text\r\n");
    const std::wstring file = folder.Windows() + L"\\text.exe";
    const Captured run = RunCaptured(file, Quoted(file));
    EXPECT_FALSE(run.started);
    EXPECT_EQ(run.startError, static_cast<DWORD>(ERROR_BAD_EXE_FORMAT));
}

std::wstring UpperCase(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towupper(c));
    return text;
}

std::wstring ForwardSlashes(std::wstring text) {
    for (wchar_t& c : text) c = c == L'\\' ? L'/' : c;
    return text;
}

// The one path rule, through CreateProcessW: every spelling here is the same file to
// Windows.
TEST(PathRule, ProgramIsFoundHoweverItsPathIsSpelled) {
    const DriveCFolder folder("varnex-path-rule");
    folder.MakeFolder("Sub Folder");
    fs::copy_file(fs::path(ChildProgram()), folder.Host() / "Sub Folder" / "Child.exe");
    const std::wstring root = folder.Windows();
    const std::wstring spellings[] = {
        root + L"\\Sub Folder\\Child.exe",
        UpperCase(root + L"\\sub folder\\child.exe"),
        ForwardSlashes(root + L"\\.\\Sub Folder\\..\\Sub Folder\\Child.exe"),
        L"C:\\..\\..\\" + root.substr(3) + L"\\Sub Folder\\Child.exe",
        root + L"\\Sub Folder.\\Child.exe. . ",
    };
    for (const std::wstring& spelling : spellings) {
        const Captured run = RunCaptured(spelling, L"child exit 7");
        EXPECT_TRUE(run.started) << run.startError;
        EXPECT_EQ(run.exitCode, 7u);
    }
}

#ifndef _WIN32
// The simulated machine's C: drive on the host.
fs::path DriveC() { return fs::path(std::getenv("VARNEX_MACHINE")) / "drive_c"; }

TEST(Process, ScriptRunsThroughItsInterpreterWithoutTheRunBit) {
    // The interpreter's one optional argument is the printf format.
    WriteText(DriveC() / "Tools" / "show.exe", "#!/usr/bin/printf [%s]\n");
    const Captured run = RunCaptured(L"C:\\Tools\\show.exe", LR"(show.exe one "two words")");
    ASSERT_TRUE(run.started) << run.startError;
    EXPECT_EQ(run.output, "[" + (DriveC() / "Tools" / "show.exe").string() + "][one][two words]");
}

TEST(PathRule, ProgramsOutsideTheMachineAreRefused) {
    const fs::path machine = std::getenv("VARNEX_MACHINE");
    WriteText(machine / "outside.exe", "#!/bin/sh\nexit 0\n");
    const std::wstring refused[] = {
        L"/bin/sh",
        L"../../../../../../../../../../bin/sh",
        (machine / "outside.exe").wstring(),
        (DriveC() / ".." / "outside.exe").wstring(),
        L"D:\\outside.exe",
        L"\\\\server\\share\\outside.exe",
    };
    for (const std::wstring& program : refused) {
        const Captured run = RunCaptured(program, L"x");
        EXPECT_FALSE(run.started);
        EXPECT_EQ(run.startError, ERROR_PATH_NOT_FOUND);
    }
}

TEST(Process, ProgramWithoutTheRunBitRunsThroughItsLoader) {
    const fs::path copy = DriveC() / "Tools" / "child-copy.exe";
    fs::create_directories(copy.parent_path());
    fs::copy_file(fs::path(ChildProgram()), copy, fs::copy_options::overwrite_existing);
    fs::permissions(copy, fs::perms::owner_read | fs::perms::owner_write);
    const Captured run = RunCaptured(L"C:/Tools/child-copy.exe", L"child-copy args a b");
    ASSERT_TRUE(run.started) << run.startError;
    EXPECT_EQ(run.output, "[a][b]");
}

TEST(Process, ProgramOpenForWritingIsASharingViolation) {
    const fs::path copy = DriveC() / "Tools" / "child-being-written.exe";
    fs::create_directories(copy.parent_path());
    fs::copy_file(fs::path(ChildProgram()), copy, fs::copy_options::overwrite_existing);
    std::ofstream writer(copy, std::ios::binary | std::ios::app);
    const Captured run = RunCaptured(L"C:/Tools/child-being-written.exe", L"child exit 0");
    EXPECT_FALSE(run.started);
    EXPECT_EQ(run.startError, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
}

TEST(Process, ProgramNamedAloneIsFoundInTheSystemFolder) {
    WriteText(DriveC() / "Windows" / "System32" / "varnex-hello.exe",
              "#!/bin/sh\nprintf 'hello %s' \"$1\"\n");
    const Captured run = RunCaptured(L"", L"varnex-hello world");
    ASSERT_TRUE(run.started) << run.startError;
    EXPECT_EQ(run.output, "hello world");
}

TEST(Process, EnvironmentAndFolderAreInheritedOrGiven) {
    WriteText(DriveC() / "Tools" / "where.exe",
              "#!/bin/sh\nprintf '%s|%s' \"$VARNEX_PROBE\" \"$(pwd)\"\n");
    ::setenv("VARNEX_PROBE", "inherited", 1);
    const Captured inherited = RunCaptured(L"C:\\Tools\\where.exe", L"where");
    ::unsetenv("VARNEX_PROBE");
    EXPECT_EQ(inherited.output, "inherited|" + fs::current_path().string());

    wchar_t block[] = L"VARNEX_PROBE=given\0";
    RunOptions options;
    options.creationFlags = CREATE_UNICODE_ENVIRONMENT;
    options.environment = block;
    options.directory = L"C:\\Tools";
    const Captured given = RunCaptured(L"C:\\Tools\\where.exe", L"where", options);
    EXPECT_EQ(given.output, "given|" + (DriveC() / "Tools").string());

    options.directory = L"C:\\varnex-no-such-folder";
    const Captured missing = RunCaptured(L"C:\\Tools\\where.exe", L"where", options);
    EXPECT_FALSE(missing.started);
    EXPECT_EQ(missing.startError, ERROR_DIRECTORY);
}

// The exit-code channel as a script uses it (winapi/README.md's convention), and what a signal
// gives.
TEST(ExitCode, ScriptsWriteTheirCodeToTheChannel) {
    const std::string child = fs::path(ChildProgram()).string();
    const struct {
        const char* what;
        std::string script;
        DWORD code;
    } cases[] = {
        {"written", R"(echo 3010 >&"$VARNEX_EXIT_CODE_FD"; exit 0)", 3010},
        {"written, over a failing status", R"(echo 1641 >&"$VARNEX_EXIT_CODE_FD"; exit 1)", 1641},
        {"nothing written", "exit 4", 4},
        {"the last line counts", R"(printf '7\n1603\n' >&"$VARNEX_EXIT_CODE_FD")", 1603},
        {"garbage", R"(echo 30l0 >&"$VARNEX_EXIT_CODE_FD"; exit 4)", 4},
        {"beyond 32 bits", R"(echo 4294967296 >&"$VARNEX_EXIT_CODE_FD"; exit 4)", 4},
        {"negative", R"(echo -1 >&"$VARNEX_EXIT_CODE_FD"; exit 4)", 4},
        // ExitProcess in a grandchild leaves the script's channel alone...
        {"grandchild ending through ExitProcess", "'" + child + "' exit 3010; exit 5", 5},
        // ...but a program the script becomes is the child itself.
        {"program the script becomes", "exec '" + child + "' exit 3010", 3010},
        {"access violation", "kill -SEGV $$", 0xC0000005},
        {"bus error", "kill -BUS $$", 0xC0000005},
        {"illegal instruction", "kill -ILL $$", 0xC000001D},
        {"division by zero", "kill -FPE $$", 0xC0000094},
        {"abort", "kill -ABRT $$", 3},
        {"terminated", "kill -TERM $$", 1},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.what);
        WriteText(DriveC() / "Tools" / "code.exe", "#!/bin/sh\n" + entry.script + "\n");
        const Captured run = RunCaptured(L"C:\\Tools\\code.exe", L"code");
        ASSERT_TRUE(run.started) << run.startError;
        EXPECT_EQ(run.exitCode, entry.code) << run.output;
    }
}

TEST(ExitCode, IsReadWithoutWaitingForAGrandchildThatKeepsTheChannel) {
    // The grandchild holds the channel until the script's input ends, which the test
    // holds back until the script's code is known.
    WriteText(DriveC() / "Tools" / "keeper.exe",
              "#!/bin/sh\nexec 3<&0\n"
              "(cat <&3 >/dev/null; echo 9 >&\"$VARNEX_EXIT_CODE_FD\") &\n"
              "echo 7 >&\"$VARNEX_EXIT_CODE_FD\"\n");
    const HeldInput held = StartWithHeldInput(L"C:\\Tools\\keeper.exe", L"keeper");
    ASSERT_TRUE(held.started);
    const PROCESS_INFORMATION& process = held.process;
    // A bound far above what the script takes, so that a wait for the grandchild fails
    // the test instead of hanging it.
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(process.hProcess, &code));
    EXPECT_EQ(code, 7u);
    CloseHandle(held.writeEnd);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

// Whether a process with this id exists, a zombie included.
bool Exists(DWORD id) { return ::kill(static_cast<pid_t>(id), 0) == 0; }

TEST(Process, LeavesNoZombieWhetherWaitedForOrNot) {
    const std::wstring program = ChildProgram();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION waited{};
    std::wstring commandLine = Quoted(program) + L" exit 0";
    ASSERT_TRUE(CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                               nullptr, nullptr, &startup, &waited));
    ASSERT_EQ(WaitForSingleObject(waited.hProcess, INFINITE), WAIT_OBJECT_0);
    EXPECT_FALSE(Exists(waited.dwProcessId));
    CloseHandle(waited.hThread);
    CloseHandle(waited.hProcess);

    // Its handles closed while it still runs; it ends when its input does.
    const HeldInput held = StartWithHeldInput(program, Quoted(program) + L" drain 0");
    ASSERT_TRUE(held.started);
    const PROCESS_INFORMATION& abandoned = held.process;
    CloseHandle(abandoned.hThread);
    CloseHandle(abandoned.hProcess);
    EXPECT_TRUE(Exists(abandoned.dwProcessId));
    CloseHandle(held.writeEnd);
    // Nothing waits for it here, so give it ample time to end and be reaped.
    for (int i = 0; i < 1000 && Exists(abandoned.dwProcessId); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(Exists(abandoned.dwProcessId));
}

TEST(Process, StandardHandlesNeedInheritance) {
    RunOptions options;
    options.inheritHandles = FALSE;
    const Captured run = RunChild(L"greet", options);
    ASSERT_TRUE(run.started) << run.startError;
    EXPECT_EQ(run.output, "");
}
#endif

}  // namespace
}  // namespace Varnex::WinApiTests
