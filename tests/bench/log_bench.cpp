// Log lines per second against a plain file stream flushed per line, from one and from
// two threads.
#include <benchmark/benchmark.h>

#include <fstream>
#include <mutex>

#include "core/log.h"
#include "core/text.h"
#include "platform/factories.h"
#include "tests/bench/ratio_reporter.h"
#include "tests/support/log_capture.h"

namespace {

constexpr const char* Message =
    "Varnex::Platform::Package::Detection: \"CryptoPro CSP 5.0\": start";

void BM_Log(benchmark::State& state) {
    for (auto _ : state) Varnex::Core::Log::Write(Message, Varnex::Core::Log::LogLevel::Trace);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Log)->Threads(1)->Threads(2)->UseRealTime();

// The same lines, already stamped, through one shared stream.
void BM_PlainStream(benchmark::State& state) {
    static Varnex::TestSupport::TempFolder folder;
    static std::mutex lock;
    static std::ofstream stream;
    if (state.thread_index() == 0) {
        stream.open(Varnex::Core::Utf8Path(folder.Utf8()) / "plain.txt",
                    std::ios::out | std::ios::app);
    }
    const std::string line = std::string("[16 December 07:07:21:123 2026] [TRACE] ") + Message;
    for (auto _ : state) {
        std::lock_guard<std::mutex> guard(lock);
        stream << line << '\n';
        stream.flush();
    }
    if (state.thread_index() == 0) stream.close();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainStream)->Threads(1)->Threads(2)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    Varnex::Platform::InstallFactories();
    Varnex::TestSupport::OpenTestLog();
    return Varnex::Bench::RunWithRatios(
        argc, argv,
        {{"BM_Log/real_time/threads:1", "BM_PlainStream/real_time/threads:1"},
         {"BM_Log/real_time/threads:2", "BM_PlainStream/real_time/threads:2"}});
}
