// From process start to the welcome screen shown, against a bare Qt Widgets program showing
// an empty 800x500 window, both on the offscreen platform of this computer, each started
// in turns Runs times: the medians and their ratio. The program runs on a fresh simulated
// machine, so its start-up includes the fingerprint's WMI queries.
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/log_capture.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int Runs = 15;

// Milliseconds from the spawn of the program until it printed "shown"; exits on failure.
double MillisecondsToShown(const char* program) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) std::exit(1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    char* arguments[] = {const_cast<char*>(program), nullptr};
    const auto start = Clock::now();
    pid_t child = 0;
    if (posix_spawn(&child, program, &actions, nullptr, arguments, environ) != 0) {
        std::fprintf(stderr, "%s cannot be started\n", program);
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    std::string said;
    char buffer[64];
    double milliseconds = -1;
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
        said.append(buffer, static_cast<std::size_t>(got));
        if (milliseconds < 0 && said.find("shown\n") != std::string::npos) {
            milliseconds = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        }
    }
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (milliseconds < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s did not show its window\n", program);
        std::exit(1);
    }
    return milliseconds;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main() {
    static Varnex::TestSupport::TempFolder work;
    ::setenv("VARNEX_MACHINE", (work.Utf8() + "/machine").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The first start makes the machine and fills the disk cache for both.
    MillisecondsToShown(VARNEX_STARTUP_PROBE);
    MillisecondsToShown(VARNEX_EMPTY_WINDOW_PROBE);

    std::vector<double> program;
    std::vector<double> empty;
    for (int run = 0; run < Runs; ++run) {
        program.push_back(MillisecondsToShown(VARNEX_STARTUP_PROBE));
        empty.push_back(MillisecondsToShown(VARNEX_EMPTY_WINDOW_PROBE));
    }
    std::printf("process start to window shown (offscreen), median of %d:\n", Runs);
    std::printf("  the wizard's welcome screen  %7.1f ms\n", Median(program));
    std::printf("  an empty 800x500 window      %7.1f ms\n", Median(empty));
    std::printf("ratio wizard / empty window: %.2f\n", Median(program) / Median(empty));
    return 0;
}
