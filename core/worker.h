// The one background thread: runs posted jobs one at a time, oldest first.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace Varnex::Core {

class Worker {
public:
    using Job = std::function<void()>;

    Worker() = default;
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;
    // Stops the thread if it runs; jobs that never ran are released unrun.
    ~Worker();

    // Throws std::system_error when the thread cannot be created.
    void Start();
    // Waits for a running job; queued jobs stay queued. Throws std::system_error when
    // called from the worker thread itself.
    void Stop();
    // Jobs posted before Start wait for it; jobs posted after Stop never run.
    void Post(Job job);

private:
    void Loop();

    std::thread thread_;
    std::mutex lock_;
    bool running_ = false;
    std::condition_variable wake_;
    std::deque<Job> queue_;
};

}  // namespace Varnex::Core
