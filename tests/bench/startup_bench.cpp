// From process start to the welcome screen shown, against a bare Qt Widgets program showing
// an empty 800x500 window, each started in turns Runs times: the medians and their ratio.
// Natively both run on the offscreen platform, the program on a fresh simulated machine, so
// its start-up includes the fingerprint's WMI queries; the Windows build runs under Wine
// with the probes beside it, on Wine's display and machine.
#ifdef _WIN32
#include "winapi/windows_api.h"
#else
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/log_capture.h"

extern char** environ;
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int Runs = 15;

[[noreturn]] void Fail(const char* what, const char* program) {
    std::fprintf(stderr, "%s %s\n", program, what);
    std::exit(1);
}

// Milliseconds from the clock's start until the probe has said "shown" (its only words; on
// Windows its line ends in CR LF).
class ShownClock {
public:
    ShownClock() : start_(Clock::now()) {}
    void Heard(const char* bytes, std::size_t size) {
        said_.append(bytes, size);
        if (milliseconds_ < 0 && said_.find("shown") != std::string::npos) {
            milliseconds_ =
                std::chrono::duration<double, std::milli>(Clock::now() - start_).count();
        }
    }
    double Milliseconds() const { return milliseconds_; }

private:
    Clock::time_point start_;
    std::string said_;
    double milliseconds_ = -1;
};

#ifdef _WIN32
// The probes lie beside the bench.
std::wstring Beside(const wchar_t* name) {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    return folder.substr(0, folder.find_last_of(L'\\') + 1) + name;
}

double MillisecondsToShown(const char* name) {
    const std::string ascii(name);
    const std::wstring program = Beside(std::wstring(ascii.begin(), ascii.end()).c_str());
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inheritable, 0)) Fail("has no pipe", name);
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    std::wstring commandLine = L"\"" + program + L"\"";
    PROCESS_INFORMATION started{};
    ShownClock clock;
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        nullptr, &startup, &started)) {
        Fail("cannot be started", name);
    }
    CloseHandle(writeEnd);
    char buffer[64];
    DWORD got = 0;
    while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        clock.Heard(buffer, got);
    }
    CloseHandle(readEnd);
    WaitForSingleObject(started.hProcess, INFINITE);
    DWORD exitCode = 1;
    GetExitCodeProcess(started.hProcess, &exitCode);
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    if (clock.Milliseconds() < 0 || exitCode != 0) Fail("did not show its window", name);
    return clock.Milliseconds();
}
#else
double MillisecondsToShown(const char* program) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) Fail("has no pipe", program);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    char* arguments[] = {const_cast<char*>(program), nullptr};
    ShownClock clock;
    pid_t child = 0;
    if (posix_spawn(&child, program, &actions, nullptr, arguments, environ) != 0) {
        Fail("cannot be started", program);
    }
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    char buffer[64];
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
        clock.Heard(buffer, static_cast<std::size_t>(got));
    }
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (clock.Milliseconds() < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        Fail("did not show its window", program);
    }
    return clock.Milliseconds();
}
#endif

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main() {
#ifndef _WIN32
    static Varnex::TestSupport::TempFolder work;
    ::setenv("VARNEX_MACHINE", (work.Utf8() + "/machine").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
#endif
    // The first start makes the machine and fills the disk cache for both.
    MillisecondsToShown(VARNEX_STARTUP_PROBE);
    MillisecondsToShown(VARNEX_EMPTY_WINDOW_PROBE);

    std::vector<double> program;
    std::vector<double> empty;
    for (int run = 0; run < Runs; ++run) {
        program.push_back(MillisecondsToShown(VARNEX_STARTUP_PROBE));
        empty.push_back(MillisecondsToShown(VARNEX_EMPTY_WINDOW_PROBE));
    }
    std::printf("process start to window shown (%s), median of %d:\n",
#ifdef _WIN32
                "Windows",
#else
                "offscreen",
#endif
                Runs);
    std::printf("  the wizard's welcome screen  %7.1f ms\n", Median(program));
    std::printf("  an empty 800x500 window      %7.1f ms\n", Median(empty));
    std::printf("ratio wizard / empty window: %.2f\n", Median(program) / Median(empty));
    return 0;
}
