#include "platform/run_and_capture.h"

#include "platform/text_conversion.h"
#include "winapi/windows_api.h"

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

std::string RunAndCapture(const std::wstring& program, const std::string& arguments) {
    SECURITY_ATTRIBUTES inheritable{};
    inheritable.nLength = sizeof inheritable;
    inheritable.bInheritHandle = TRUE;
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inheritable, 0)) return {};
    if (!SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0)) {
        CloseHandle(readEnd);
        CloseHandle(writeEnd);
        return {};
    }

    const std::string application = ForwardSlashes(WideToUtf8(program));
    std::string commandLine = application.substr(application.find_last_of('/') + 1);
    if (!arguments.empty()) commandLine += " " + arguments;

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessA(application.c_str(), commandLine.data(), nullptr, nullptr,
                                        TRUE, 0, nullptr, nullptr, &startup, &process);
    // Only the child holds the write end now: the pipe ends when the child is done.
    CloseHandle(writeEnd);
    if (!started) {
        CloseHandle(readEnd);
        return {};
    }

    std::string output;
    while (WaitForSingleObject(process.hProcess, DrainInterval) == WAIT_TIMEOUT) {
        Drain(readEnd, output);
    }
    Drain(readEnd, output);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    CloseHandle(readEnd);
    return output;
}

}  // namespace Varnex::Platform
