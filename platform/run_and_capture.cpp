#include "platform/run_and_capture.h"

#include <algorithm>

#include "platform/process_launcher.h"
#include "platform/scoped_handle.h"
#include "platform/text_conversion.h"

namespace Varnex::Platform {
namespace {

constexpr std::size_t OutputLimit = 4096;
constexpr DWORD DrainInterval = 10;  // milliseconds between looks at the pipe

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

}  // namespace

std::string RunAndCapture(const std::wstring& program, const std::string& arguments,
                          std::error_code* failure) {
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
    while (WaitForSingleObject(child.process.Get(), DrainInterval) == WAIT_TIMEOUT) {
        Drain(readEnd.Get(), output);
    }
    Drain(readEnd.Get(), output);
    return output;
}

}  // namespace Varnex::Platform
