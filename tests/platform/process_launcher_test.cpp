// Command lines by Windows' quoting rules, read back by a real child, and the launcher
// that passes a child only the handles given to it.
#include "platform/process_launcher.h"

#include <gtest/gtest.h>

#include "platform/text_conversion.h"
#include "tests/support/wine_departure.h"
#include "tests/winapi/child_program.h"

namespace Varnex::Platform {
namespace {

using WinApiTests::ChildProgram;

// Compares command lines with the text that the quoting rules ask for, then starts a real child to
// see which arguments and handles arrive. A child writes into the write end of a pipe; the test
// closes its own copy of that end, reads until no writer is left, and only then waits for the
// child to exit. The order matters: with the copy open the reading would never end, and a child
// facing a full pipe could not exit.
struct Pipe {
    Pipe() {
        SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        EXPECT_TRUE(CreatePipe(read.Receive(), write.Receive(), &inheritable, 0));
        // Both ends were created inheritable; the read end is taken back, so that only the write
        // end can pass to a child.
        EXPECT_TRUE(SetHandleInformation(read.Get(), HANDLE_FLAG_INHERIT, 0));
    }
    KernelHandle read;
    KernelHandle write;
};

// Everything the child writes, read to the end of the pipe.
std::string ReadToEnd(HANDLE pipe) {
    // ReadFile fails once the last write handle is closed, and that failure is the normal end of
    // the loop.
    std::string output;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &read, nullptr)) output.append(buffer, read);
    return output;
}

// What the test child prints of the arguments the command line carries.
std::string ArgumentsReadBack(const CommandLine& commandLine) {
    Pipe output;
    StartedProcess child;
    const std::error_code error = Launch({ChildProgram(), commandLine, output.write.Get()}, child);
    EXPECT_FALSE(error) << error.message();
    output.write.Close();
    const std::string printed = ReadToEnd(output.read.Get());
    EXPECT_EQ(WaitForSingleObject(child.process.Get(), INFINITE), WAIT_OBJECT_0);
    return printed;
}

TEST(CommandLine, QuotesOnlyWhatNeedsIt) {
    const struct {
        const wchar_t* argument;
        bool quoted;
        const wchar_t* written;
    } cases[] = {
        {L"plain", false, L"plain"},
        {L"", false, LR"("")"},
        {L"two words", false, LR"("two words")"},
        {L"tab\there", false, L"\"tab\there\""},
        {LR"(say "hi")", false, LR"("say \"hi\"")"},
        {LR"(C:\Dir\)", false, LR"(C:\Dir\)"},
        {LR"(C:\Dir\)", true, LR"("C:\Dir\\")"},
        {LR"(C:\My Dir\)", false, LR"("C:\My Dir\\")"},
        {LR"(a\\"b)", false, LR"("a\\\\\"b")"},
        {L"Иван", false, L"Иван"},
        {L"plain", true, LR"("plain")"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CommandLine(L"p.exe").Add(c.argument, c.quoted).Text(),
                  std::wstring(LR"("p.exe" )") + c.written)
            << WideToUtf8(c.argument);
    }
    EXPECT_EQ(CommandLine(L"C:\\Program Files\\x.exe").AddFormed(L"/quiet /norestart").Text(),
              LR"("C:\Program Files\x.exe" /quiet /norestart)");
    // The separating space is written even when the formed text is empty.
    EXPECT_EQ(CommandLine(L"setup.exe").AddFormed(L"").Text(), LR"("setup.exe" )");
}

TEST(CommandLine, EveryArgumentComesBackUnchanged) {
    const std::wstring arguments[] = {
        L"plain",
        L"",
        L"two words",
        L"Иван Петров",
        L"«Мелвар» \"банк\"",
        LR"(C:\Program Files\Банк\)",
        LR"(trailing\\)",
        LR"(back\slash)",
        LR"(quote"inside)",
        LR"(\"escaped\")",
        L"tab\tinside",
    };
    for (const bool quoted : {false, true}) {
        CommandLine commandLine(ChildProgram());
        // Tells the child to print what follows, so it is not part of the expected text.
        commandLine.Add(L"args");
        std::string expected;
        for (const std::wstring& argument : arguments) {
            commandLine.Add(argument, quoted);
            expected += "[" + WideToUtf8(argument) + "]";
        }
        EXPECT_EQ(ArgumentsReadBack(commandLine), expected) << WideToUtf8(commandLine.Text());
    }
}

TEST(Launch, MissingProgramGivesTheSystemError) {
    const std::wstring program = L"C:\\Windows\\varnex-no-such-program.exe";
    StartedProcess child;
    EXPECT_EQ(Launch({program, CommandLine(program)}, child),
              WinApi::SystemError(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(child.process.IsValid());
}

// The child fills its output pipe and waits for the reader, so it is alive while the
// other pipe is looked at: without its own writer, that pipe has none left.
TEST(Launch, ChildGetsOnlyTheHandlesItIsGiven) {
    Pipe output;
    Pipe unrelated;
    StartedProcess child;
    CommandLine commandLine(ChildProgram());
    commandLine.Add(L"flood").Add(L"1000000");
    ASSERT_FALSE(Launch({ChildProgram(), commandLine, output.write.Get()}, child));
    output.write.Close();
    unrelated.write.Close();

    DWORD available = 0;
    WINE_DEPARTS("every inheritable handle is passed on, listed or not") {
        // Peeking at an empty pipe succeeds while a writer exists, so a broken pipe proves that
        // the living child holds no copy of this write end.
        EXPECT_FALSE(PeekNamedPipe(unrelated.read.Get(), nullptr, 0, nullptr, &available, nullptr));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BROKEN_PIPE));
    }
    // Draining the pipe also lets the blocked child finish, so this must precede the wait.
    EXPECT_EQ(ReadToEnd(output.read.Get()).size(), 1000000u);
    EXPECT_EQ(WaitForSingleObject(child.process.Get(), INFINITE), WAIT_OBJECT_0);
}

}  // namespace
}  // namespace Varnex::Platform
