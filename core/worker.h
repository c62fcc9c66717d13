// The one background thread: runs posted jobs one at a time, oldest first.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace Varnex::Core {

class Worker {
    struct State;

public:
    using Job = std::function<void()>;
    using Release = std::function<void()>;

    // Keeps a release registered while it lives (see ReleaseOnStop).
    class ReleaseRegistration {
    public:
        ReleaseRegistration(std::shared_ptr<State> state, std::uint64_t id)
            : state_(std::move(state)), id_(id) {}
        ReleaseRegistration(const ReleaseRegistration&) = delete;
        ReleaseRegistration& operator=(const ReleaseRegistration&) = delete;
        ~ReleaseRegistration();

    private:
        std::shared_ptr<State> state_;
        std::uint64_t id_;
    };

    Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;
    // Stops the thread if it runs; jobs that never ran are released unrun. On the worker's
    // own thread (a job destroying its worker) the thread is let go instead and ends by
    // itself after that job.
    ~Worker();

    // Throws std::system_error when the thread cannot be created.
    void Start();
    // Releases waiting jobs (ReleaseOnStop), then waits for a running job; queued jobs stay
    // queued. Throws std::system_error when called from the worker thread itself.
    void Stop();
    // Jobs posted before Start wait for it; jobs posted after Stop never run.
    void Post(Job job);

    // A job that waits for something outside the worker (an answer from the GUI thread)
    // registers how to end that wait, so that Stop never hangs on a wait nobody will
    // answer: Stop calls `release` before it waits for the job, and when the worker is
    // already stopping it is called at once. It may run just as the answer arrives, so it
    // must tolerate that. Destroying the registration unregisters it, waiting for a
    // release that is running.
    [[nodiscard]] std::unique_ptr<ReleaseRegistration> ReleaseOnStop(Release release);

private:
    static void Loop(const std::shared_ptr<State>& state);

    // Shared with the thread, so that the thread outlives a Worker destroyed by a job.
    std::shared_ptr<State> state_;
};

}  // namespace Varnex::Core
