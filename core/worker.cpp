#include "core/worker.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "core/log.h"
#include "core/text.h"

namespace Varnex::Core {

struct Worker::State {
    std::mutex lock;  // guards everything below but the releases
    bool running = false;
    std::thread thread;
    std::thread::id threadId;
    std::condition_variable wake;
    std::deque<Job> queue;

    // Separate from `lock`, so that a release may run while the job it ends finishes.
    std::mutex releaseLock;
    bool releasing = false;
    std::uint64_t nextRelease = 0;
    std::map<std::uint64_t, Release> releases;

    // Runs every registered release once, and those registered later at once, until the
    // next Start.
    void ReleaseAll() {
        std::lock_guard<std::mutex> guard(releaseLock);
        if (releasing) return;
        releasing = true;
        for (const auto& [id, release] : releases) release();
    }
};

namespace {

// A job is expected to report failures through its results; one that throws anyway
// must not take the process down, so the loop logs it and goes on.
void RunGuarded(Worker::Job& job) {
    try {
        job();
    } catch (const std::exception& error) {
        Log::Write("Varnex::Core::Worker: job failed: " + LogSafe(error.what()),
                   Log::LogLevel::Error);
    } catch (...) {
        Log::Write("Varnex::Core::Worker: job failed: unknown exception", Log::LogLevel::Error);
    }
}

}  // namespace

Worker::ReleaseRegistration::~ReleaseRegistration() {
    std::lock_guard<std::mutex> guard(state_->releaseLock);
    state_->releases.erase(id_);
}

Worker::Worker() : state_(std::make_shared<State>()) {}

Worker::~Worker() {
    std::thread thread;
    {
        std::lock_guard<std::mutex> guard(state_->lock);
        state_->running = false;
        thread = std::move(state_->thread);
    }
    state_->wake.notify_one();
    state_->ReleaseAll();
    if (thread.get_id() == std::this_thread::get_id()) {
        // The loop holds the state, and with it the unrun jobs, until it ends after this job.
        thread.detach();
    } else if (thread.joinable()) {
        thread.join();
    }
}

void Worker::Start() {
    {
        std::lock_guard<std::mutex> guard(state_->releaseLock);
        state_->releasing = false;
    }
    std::lock_guard<std::mutex> guard(state_->lock);
    if (state_->running) return;
    state_->running = true;
    try {
        state_->thread = std::thread(&Worker::Loop, state_);
    } catch (...) {
        state_->running = false;
        throw;
    }
    state_->threadId = state_->thread.get_id();
}

void Worker::Stop() {
    std::thread thread;
    {
        std::lock_guard<std::mutex> guard(state_->lock);
        // Checked before anything changes, so that the worker can still be stopped later.
        if (state_->running && state_->threadId == std::this_thread::get_id()) {
            throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur),
                                    "Worker::Stop from its own thread");
        }
        if (!state_->running) return;
        state_->running = false;
        thread = std::move(state_->thread);
    }
    state_->wake.notify_one();
    state_->ReleaseAll();
    thread.join();
}

void Worker::Post(Job job) {
    {
        std::lock_guard<std::mutex> guard(state_->lock);
        state_->queue.push_back(std::move(job));
    }
    state_->wake.notify_one();
}

std::unique_ptr<Worker::ReleaseRegistration> Worker::ReleaseOnStop(Release release) {
    std::lock_guard<std::mutex> guard(state_->releaseLock);
    if (state_->releasing) release();
    const std::uint64_t id = state_->nextRelease++;
    state_->releases.emplace(id, std::move(release));
    return std::make_unique<ReleaseRegistration>(state_, id);
}

void Worker::Loop(const std::shared_ptr<State>& state) {
    std::unique_lock<std::mutex> guard(state->lock);
    while (state->running) {
        if (state->queue.empty()) state->wake.wait(guard);
        if (!state->running) break;
        if (state->queue.empty()) continue;
        Job job = std::move(state->queue.front());
        state->queue.pop_front();
        guard.unlock();
        RunGuarded(job);
        job = nullptr;
        guard.lock();
    }
}

}  // namespace Varnex::Core
