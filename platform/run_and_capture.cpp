#include "platform/run_and_capture.h"

#include <algorithm>

#include "core/log.h"
#include "core/text.h"
#include "platform/process_launcher.h"
#include "platform/scoped_handle.h"
#include "platform/text_conversion.h"

namespace Varnex::Platform {
namespace {

constexpr std::size_t OutputLimit = 4096;
constexpr DWORD DrainInterval = 10;  // milliseconds between looks at the pipe
// What a terminated program's exit code shows; nobody reads it.
constexpr UINT TerminatedCode = 1;
// How long a terminated program may take to go: it cannot before its pending I/O ends.
constexpr DWORD TerminationWait = 5000;

// Reads what the pipe holds now, keeping only the first OutputLimit bytes in all, so
// that a talkative child never blocks on a full pipe.
void Drain(HANDLE pipe, std::string& output) {
    DWORD available = 0;
    while (PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
        char buffer[4096];
        DWORD read = 0;
        const DWORD wanted = std::min<DWORD>(available, sizeof buffer);
        if (!ReadFile(pipe, buffer, wanted, &read, nullptr) || read == 0) return;
        output.append(buffer, std::min<std::size_t>(read, OutputLimit - output.size()));
    }
}

// Ends a program that ran past its time; what it wrote counts for nothing.
void EndOverdue(HANDLE process, const std::wstring& application,
                std::chrono::milliseconds timeLimit) {
    TerminateProcess(process, TerminatedCode);
    WaitForSingleObject(process, TerminationWait);
    Core::Log::Write(
        "Varnex::Platform::RunAndCapture: " + Core::Quoted(Core::LogSafe(WideToUtf8(application))) +
            ": still running after " + std::to_string(timeLimit.count()) + " ms, terminated",
        Core::Log::LogLevel::Warn);
}

}  // namespace

std::string RunAndCapture(const std::wstring& program, const std::string& arguments,
                          std::error_code* failure, std::chrono::milliseconds timeLimit) {
    SECURITY_ATTRIBUTES inheritable{};
    inheritable.nLength = sizeof inheritable;
    inheritable.bInheritHandle = TRUE;
    KernelHandle readEnd;
    KernelHandle writeEnd;
    if (!CreatePipe(readEnd.Receive(), writeEnd.Receive(), &inheritable, 0) ||
        !SetHandleInformation(readEnd.Get(), HANDLE_FLAG_INHERIT, 0)) {
        if (failure) *failure = WinApi::LastSystemError();
        return {};
    }

    const std::wstring application = ForwardSlashes(program);
    CommandLine commandLine(application.substr(application.find_last_of(L'/') + 1));
    if (!arguments.empty()) commandLine.AddFormed(Utf8ToWide(arguments));
    StartedProcess child;
    const std::error_code failed = Launch({application, commandLine, writeEnd.Get()}, child);
    // Only the child holds the write end now: the pipe ends when the child is done.
    writeEnd.Close();
    if (failed) {
        if (failure) *failure = failed;
        return {};
    }

    std::string output;
    const auto deadline = std::chrono::steady_clock::now() + timeLimit;
    while (WaitForSingleObject(child.process.Get(), DrainInterval) == WAIT_TIMEOUT) {
        Drain(readEnd.Get(), output);
        if (std::chrono::steady_clock::now() >= deadline) {
            EndOverdue(child.process.Get(), application, timeLimit);
            return {};
        }
    }
    Drain(readEnd.Get(), output);
    return output;
}

}  // namespace Varnex::Platform
