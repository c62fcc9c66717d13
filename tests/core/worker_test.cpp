#include "core/worker.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/log_capture.h"

namespace Varnex::Core {
namespace {

using testing::ElementsAre;

// Records job events in order; jobs report overlap if two ever run at once.
struct Journal {
    std::mutex lock;
    std::vector<std::string> events;
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};

    Worker::Job Job(std::string name) {
        return [this, name] {
            if (running.fetch_add(1) != 0) overlapped = true;
            Add(name + " begin");
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            Add(name + " end");
            running.fetch_sub(1);
        };
    }
    void Add(std::string event) {
        std::lock_guard<std::mutex> guard(lock);
        events.push_back(std::move(event));
    }
};

// Finishes when the worker has run everything posted before it.
void Drain(Worker& worker) {
    std::promise<void> done;
    worker.Post([&] { done.set_value(); });
    done.get_future().wait();
}

TEST(WorkerTest, JobsRunOneAtATimeInPostingOrder) {
    Journal journal;
    Worker worker;
    worker.Post(journal.Job("a"));  // posted before Start: waits for it
    worker.Start();
    worker.Post(journal.Job("b"));
    worker.Post(journal.Job("c"));
    Drain(worker);
    EXPECT_THAT(journal.events,
                ElementsAre("a begin", "a end", "b begin", "b end", "c begin", "c end"));
    EXPECT_FALSE(journal.overlapped);
}

TEST(WorkerTest, JobPostedByAJobRunsAfterEverythingQueuedBefore) {
    Journal journal;
    Worker worker;
    // Both are queued before the thread runs, so "inner" is posted behind "queued".
    worker.Post([&] {
        worker.Post(journal.Job("inner"));
        journal.Add("outer");
    });
    worker.Post(journal.Job("queued"));
    worker.Start();
    Drain(worker);  // posted before "inner"
    Drain(worker);
    EXPECT_THAT(journal.events,
                ElementsAre("outer", "queued begin", "queued end", "inner begin", "inner end"));
}

TEST(WorkerTest, StopWaitsForTheRunningJobAndDropsTheQueue) {
    Journal journal;
    std::promise<void> started;
    std::promise<void> release;
    auto released = release.get_future().share();
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> queuedState = token;
    {
        Worker worker;
        worker.Start();
        worker.Post([&, released] {
            started.set_value();
            released.wait();
            journal.Add("running finished");
        });
        worker.Post([&journal, token] { journal.Add("queued ran"); });
        token.reset();
        started.get_future().wait();

        auto stopping = std::async(std::launch::async, [&] { worker.Stop(); });
        EXPECT_EQ(stopping.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
        release.set_value();
        stopping.get();
        EXPECT_THAT(journal.events, ElementsAre("running finished"));
        EXPECT_FALSE(queuedState.expired());  // still queued until the worker goes
    }
    EXPECT_TRUE(queuedState.expired());
    EXPECT_THAT(journal.events, ElementsAre("running finished"));
}

TEST(WorkerTest, StartAndStopTwiceAreHarmless) {
    Journal journal;
    Worker worker;
    worker.Start();
    worker.Start();
    worker.Post(journal.Job("once"));
    Drain(worker);
    worker.Stop();
    worker.Stop();
    EXPECT_THAT(journal.events, ElementsAre("once begin", "once end"));
}

TEST(WorkerTest, JobPostedAfterStopNeverRuns) {
    std::promise<void> ran;
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> jobState = token;
    {
        Worker worker;
        worker.Start();
        Drain(worker);
        worker.Stop();
        worker.Post([&ran, token] { ran.set_value(); });
        token.reset();
        // A thread left running would take the job at once.
        EXPECT_EQ(ran.get_future().wait_for(std::chrono::milliseconds(200)),
                  std::future_status::timeout);
        EXPECT_FALSE(jobState.expired());
    }
    EXPECT_TRUE(jobState.expired());
}

TEST(WorkerTest, StopReleasesAJobThatWaitsForAnAnswer) {
    Worker worker;
    worker.Start();
    std::promise<void> waiting;
    std::promise<std::string> answered;
    worker.Post([&] {
        std::promise<std::string> answer;
        const auto registration = worker.ReleaseOnStop([&] { answer.set_value("closed"); });
        waiting.set_value();
        answered.set_value(answer.get_future().get());
    });
    waiting.get_future().wait();
    worker.Stop();  // would never return without the release
    EXPECT_EQ(answered.get_future().get(), "closed");
}

TEST(WorkerTest, ReleaseIsForgottenWithItsRegistrationAndRunsAtOnceWhenStopping) {
    Worker worker;
    int released = 0;
    worker.ReleaseOnStop([&] { ++released; }).reset();
    worker.Start();
    worker.Stop();
    EXPECT_EQ(released, 0);

    const auto late = worker.ReleaseOnStop([&] { ++released; });
    EXPECT_EQ(released, 1);
}

TEST(WorkerTest, JobMayDestroyItsOwnWorker) {
    auto worker = std::make_unique<Worker>();
    std::promise<void> queuedReleased;
    std::shared_ptr<void> queuedState(nullptr, [&](void*) { queuedReleased.set_value(); });
    std::atomic<bool> queuedRan{false};
    worker->Post([&] { worker.reset(); });
    worker->Post([&queuedRan, queuedState] { queuedRan = true; });
    queuedState.reset();
    worker->Start();
    // The loop goes on safely after the job and lets the queued job go unrun.
    queuedReleased.get_future().wait();
    EXPECT_FALSE(queuedRan);
    EXPECT_EQ(worker, nullptr);
}

TEST(WorkerTest, ThrowingJobIsLoggedAndTheNextJobRuns) {
    TestSupport::LogCapture log;
    Journal journal;
    Worker worker;
    worker.Start();
    worker.Post([] { throw std::runtime_error("parse broke"); });
    worker.Post(journal.Job("next"));
    Drain(worker);
    EXPECT_THAT(journal.events, ElementsAre("next begin", "next end"));
    EXPECT_THAT(log.Lines(), ElementsAre("ERROR Varnex::Core::Worker: job failed: parse broke"));
}

TEST(WorkerTest, StopFromTheWorkerThreadThrows) {
    Worker worker;
    worker.Start();
    std::promise<std::error_code> result;
    worker.Post([&] {
        try {
            worker.Stop();
            result.set_value({});
        } catch (const std::system_error& error) {
            result.set_value(error.code());
        }
    });
    EXPECT_EQ(result.get_future().get(), std::errc::resource_deadlock_would_occur);
}

}  // namespace
}  // namespace Varnex::Core
