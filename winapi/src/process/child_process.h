// A process the stand-in started. A thread of its own reaps it as soon as it ends, so
// waits never race for the exit status and no zombie outlives it, whether or not any
// handle to it is still open. The object keeps what Windows' process object keeps for
// its handles once the process has ended: its id, exit code and times.
#pragma once

#include <sys/types.h>

#include <array>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "winapi/src/base/handles.h"
#include "winapi/src/process/launch_plan.h"
#include "winapi/src/process/process_times.h"

namespace Varnex::WinApi {

struct SpawnRequest {
    LaunchPlan plan;
    std::vector<std::string> environment;  // "NAME=value"
    std::optional<std::filesystem::path> directory;
    std::array<int, 3> standardStreams{-1, -1, -1};  // -1 keeps the caller's own
    std::vector<int> inherited;                      // other descriptors the child keeps
};

class ChildProcess final : public ProcessObject {
public:
    // Nothing, with a Windows error number, when the program cannot be started.
    static std::shared_ptr<ChildProcess> Start(const SpawnRequest& request, DWORD& error);

    // The process with this id that this process started, while a handle (or code) still
    // holds it, ended or not; nothing otherwise.
    static std::shared_ptr<ChildProcess> Held(DWORD id);

    ~ChildProcess() override;

    DWORD Id() const { return static_cast<DWORD>(id_); }

    // True once the process has ended; waits at most `milliseconds` (INFINITE: no limit).
    bool Wait(DWORD milliseconds);

    // Nothing while it runs.
    std::optional<DWORD> ExitCode();

    // Kills the process, which then ends with `code`. ERROR_ACCESS_DENIED once it has
    // ended, as Windows answers.
    DWORD Terminate(DWORD code);

    // Its creation; once it has ended also its exit and the time it ran.
    ProcessTimes Times() override;

private:
    struct ExitState {
        std::mutex lock;
        std::condition_variable ended;
        std::optional<DWORD> code;
        std::optional<DWORD> terminatedWith;  // the code TerminateProcess gave
        ProcessTimes times;                   // complete once `code` is there
    };

    ChildProcess(pid_t id, std::shared_ptr<ExitState> state) : id_(id), state_(std::move(state)) {}

    const pid_t id_;
    const std::shared_ptr<ExitState> state_;
};

}  // namespace Varnex::WinApi
