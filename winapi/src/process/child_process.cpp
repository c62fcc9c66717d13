#include "winapi/src/process/child_process.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "winapi/src/base/errno_mapping.h"
#include "winapi/src/process/exit_code.h"
#include "winapi/standin/process.h"

namespace Varnex::WinApi {
namespace {

std::vector<char*> Pointers(const std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 1);
    for (const std::string& text : strings) pointers.push_back(const_cast<char*>(text.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

[[noreturn]] void ReportAndExit(int report) {
    const int number = errno;
    [[maybe_unused]] const ssize_t ignored = ::write(report, &number, sizeof number);
    ::_exit(127);
}

// Marks every descriptor from 3 up close-on-exec. close_range does it in one call; where
// it is missing (Linux before 5.11) or forbidden (a seccomp filter), one by one up to
// the descriptor limit.
void CloseOnExecFromThree() {
    if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
    rlimit limit{};
    const rlim_t end = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                           ? limit.rlim_cur
                           : 1 << 20;
    for (rlim_t descriptor = 3; descriptor < end; ++descriptor) {
        ::fcntl(static_cast<int>(descriptor), F_SETFD, FD_CLOEXEC);
    }
}

// Runs in the new process between fork and exec: only async-signal-safe calls here.
[[noreturn]] void BecomeChild(const SpawnRequest& request, char* const* arguments,
                              char* const* environment, int exitCodeChannel, int report) {
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &standard, nullptr);

    // Copies first, so that placing one stream cannot overwrite the source of another.
    int copies[3];
    for (int i = 0; i < 3; ++i) {
        const int source = request.standardStreams[i];
        copies[i] = source >= 0 ? ::fcntl(source, F_DUPFD_CLOEXEC, 3) : -1;
        if (source >= 0 && copies[i] < 0) ReportAndExit(report);
    }
    for (int i = 0; i < 3; ++i) {
        if (copies[i] >= 0 && ::dup2(copies[i], i) < 0) ReportAndExit(report);
    }
    // Only what Windows would pass on survives the exec.
    CloseOnExecFromThree();
    for (const int descriptor : request.inherited) ::fcntl(descriptor, F_SETFD, 0);
    ::fcntl(exitCodeChannel, F_SETFD, 0);

    if (request.directory && ::chdir(request.directory->c_str()) != 0) ReportAndExit(report);
    // A group of its own, which the processes it starts join: when it ends before them,
    // the group still names their creator (see process_table.h).
    ::setpgid(0, 0);
    ::execve(request.plan.executable.c_str(), arguments, environment);
    ReportAndExit(report);
}

pid_t WaitForExit(pid_t id, int& status, rusage* usage = nullptr) {
    pid_t result;
    do {
        result = ::wait4(id, &status, 0, usage);
    } while (result < 0 && errno == EINTR);
    return result;
}

// The started processes whose objects still live, by id: OpenProcess finds them there
// after they have ended, as Windows finds a process while a handle holds it.
class HeldProcesses {
public:
    void Add(DWORD id, const std::shared_ptr<ChildProcess>& process) {
        std::lock_guard<std::mutex> guard(lock_);
        processes_[id] = process;
    }

    std::shared_ptr<ChildProcess> Find(DWORD id) {
        std::lock_guard<std::mutex> guard(lock_);
        const auto found = processes_.find(id);
        return found == processes_.end() ? nullptr : found->second.lock();
    }

    // Only the entry of a process gone: a later process may have the id by now.
    void ForgetIfGone(DWORD id) {
        std::lock_guard<std::mutex> guard(lock_);
        const auto found = processes_.find(id);
        if (found != processes_.end() && found->second.expired()) processes_.erase(found);
    }

private:
    std::mutex lock_;
    std::unordered_map<DWORD, std::weak_ptr<ChildProcess>> processes_;
};

HeldProcesses& TheHeldProcesses() {
    static auto* held = new HeldProcesses;  // outlives static destruction, as the handles do
    return *held;
}

}  // namespace

std::shared_ptr<ChildProcess> ChildProcess::Start(const SpawnRequest& request, DWORD& error) {
    auto channel = ExitCode::Channel::Open(error);
    if (!channel) return nullptr;
    // What may throw comes before the report pipe and the fork.
    const std::vector<std::string> environmentText = channel->Environment(request.environment);
    const std::vector<char*> arguments = Pointers(request.plan.arguments);
    const std::vector<char*> environment = Pointers(environmentText);
    auto state = std::make_shared<ExitState>();
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        error = ErrorFromErrno(errno);
        return nullptr;
    }
    const pid_t id = ::fork();
    if (id == 0) {
        BecomeChild(request, arguments.data(), environment.data(), channel->WriteEnd(), report[1]);
    }
    const int forkError = errno;
    ::close(report[1]);
    channel->CloseWriteEnd();
    if (id < 0) {
        ::close(report[0]);
        error = ErrorFromErrno(forkError);
        return nullptr;
    }

    // The report pipe closes without a word when exec succeeds.
    int childError = 0;
    ssize_t count;
    do {
        count = ::read(report[0], &childError, sizeof childError);
    } while (count < 0 && errno == EINTR);
    ::close(report[0]);
    int status = 0;
    if (count == sizeof childError) {
        WaitForExit(id, status);
        error = ErrorFromErrno(childError);
        return nullptr;
    }
    // Unreaped until its reaper starts, the process is still in /proc, ended or not (now
    // stands in only should /proc not say).
    const auto listed = ProcessTable::Find(static_cast<DWORD>(id));
    state->times.creation = listed ? StartTime(listed->startTicks) : Now();

    try {
        std::thread([id, state, channel = std::move(*channel)] {
            int status = 0;
            rusage usage{};
            const DWORD code = WaitForExit(id, status, &usage) == id
                                   ? ExitCode::FromWaitStatus(status, channel.Read())
                                   : 0xFFFFFFFF;
            const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
            {
                std::lock_guard<std::mutex> guard(state->lock);
                state->code = killed && state->terminatedWith ? *state->terminatedWith : code;
                state->times.exit = Now();
                state->times.kernel = Duration(usage.ru_stime);
                state->times.user = Duration(usage.ru_utime);
            }
            state->ended.notify_all();
        }).detach();
    } catch (const std::exception&) {
        ::kill(id, SIGKILL);
        WaitForExit(id, status);
        error = ERROR_NOT_ENOUGH_MEMORY;
        return nullptr;
    }
    const std::shared_ptr<ChildProcess> child(new ChildProcess(id, std::move(state)));
    TheHeldProcesses().Add(child->Id(), child);
    return child;
}

std::shared_ptr<ChildProcess> ChildProcess::Held(DWORD id) { return TheHeldProcesses().Find(id); }

ChildProcess::~ChildProcess() { TheHeldProcesses().ForgetIfGone(Id()); }

bool ChildProcess::Wait(DWORD milliseconds) {
    std::unique_lock<std::mutex> guard(state_->lock);
    const auto ended = [this] { return state_->code.has_value(); };
    if (milliseconds == INFINITE) {
        state_->ended.wait(guard, ended);
        return true;
    }
    return state_->ended.wait_for(guard, std::chrono::milliseconds(milliseconds), ended);
}

std::optional<DWORD> ChildProcess::ExitCode() {
    std::lock_guard<std::mutex> guard(state_->lock);
    return state_->code;
}

DWORD ChildProcess::Terminate(DWORD code) {
    std::lock_guard<std::mutex> guard(state_->lock);
    if (state_->code) return ERROR_ACCESS_DENIED;
    // Until its reaper records the end, the process (or its zombie) still holds its id.
    if (::kill(id_, SIGKILL) != 0 && errno != ESRCH) return ErrorFromErrno(errno);
    state_->terminatedWith = code;
    return ERROR_SUCCESS;
}

ProcessTimes ChildProcess::Times() {
    std::lock_guard<std::mutex> guard(state_->lock);
    if (state_->code) return state_->times;
    // Until its reaper records the end, the process (or its zombie) is in /proc.
    ProcessTimes times = state_->times;
    if (const auto listed = ProcessTable::Find(Id())) {
        const ProcessTimes sofar = ListedTimes(*listed);
        times.kernel = sofar.kernel;
        times.user = sofar.user;
    }
    return times;
}

}  // namespace Varnex::WinApi
