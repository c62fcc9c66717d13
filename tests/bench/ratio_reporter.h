// Console reporting plus the time ratio of benchmark pairs: each "subject" run against
// its "baseline" run of the same arguments.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Varnex::Bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Pairs of benchmark names (as reported, e.g. "BM_Log/threads:2").
    explicit RatioReporter(std::vector<std::pair<std::string, std::string>> pairs)
        : pairs_(std::move(pairs)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                timePerIteration_[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const auto& [subject, baseline] : pairs_) {
            const auto s = timePerIteration_.find(subject);
            const auto b = timePerIteration_.find(baseline);
            if (s == timePerIteration_.end() || b == timePerIteration_.end() || b->second <= 0) {
                continue;
            }
            std::printf("ratio %s / %s: %.2f\n", subject.c_str(), baseline.c_str(),
                        s->second / b->second);
        }
    }

private:
    std::vector<std::pair<std::string, std::string>> pairs_;
    std::map<std::string, double> timePerIteration_;
};

// Runs the registered benchmarks and prints the ratio of each pair.
inline int RunWithRatios(int argc, char** argv,
                         std::vector<std::pair<std::string, std::string>> pairs) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter(std::move(pairs));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

}  // namespace Varnex::Bench
