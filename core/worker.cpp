#include "core/worker.h"

#include <exception>
#include <string>
#include <system_error>

#include "core/log.h"
#include "core/text.h"

namespace Varnex::Core {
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

Worker::~Worker() {
    try {
        Stop();
    } catch (...) {
        // A destructor running on the worker thread itself cannot join; detach instead
        // of ending the process.
        if (thread_.joinable()) thread_.detach();
    }
}

void Worker::Start() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (running_) return;
        running_ = true;
    }
    try {
        thread_ = std::thread(&Worker::Loop, this);
    } catch (...) {
        std::lock_guard<std::mutex> guard(lock_);
        running_ = false;
        throw;
    }
}

void Worker::Stop() {
    // Checked before anything changes, so that the worker can still be stopped later.
    if (std::this_thread::get_id() == thread_.get_id()) {
        throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur),
                                "Worker::Stop from its own thread");
    }
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (!running_) return;
        running_ = false;
    }
    wake_.notify_one();
    thread_.join();
}

void Worker::Post(Job job) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        queue_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void Worker::Loop() {
    std::unique_lock<std::mutex> guard(lock_);
    while (running_) {
        if (queue_.empty()) wake_.wait(guard);
        if (!running_) break;
        if (queue_.empty()) continue;
        Job job = std::move(queue_.front());
        queue_.pop_front();
        guard.unlock();
        RunGuarded(job);
        job = nullptr;
        guard.lock();
    }
}

}  // namespace Varnex::Core
