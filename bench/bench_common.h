// What the benchmarks that weigh TULO against reference implementations
// share: the reporter that keeps each benchmark's median times for the
// summary table, and the start-up that interleaves the repetitions.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

// Keeps each benchmark's real and processor time per iteration (ns), the
// median of its repetitions, while printing as usual. On a busy machine the
// processor times compare better.
class Collector : public benchmark::ConsoleReporter {
  public:
    struct Times {
        double real;
        double cpu;
    };
    std::map<std::string, Times> ns;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            const double toNs = 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
            ns[run.run_name.function_name] = Times{run.GetAdjustedRealTime() * toNs, run.GetAdjustedCPUTime() * toNs};
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

// Starts Google Benchmark. Ratios compare runs made one after another on a
// shared machine, whose speed drifts over minutes, so repetitions of all
// benchmarks are interleaved at random (five of each, medians reported) and
// a slow spell weighs on both sides alike. Flags given on the command line
// come later and win. False (after saying which) when an argument is not
// recognised.
inline bool Initialize(int argc, char** argv) {
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    static char repetitions[] = "--benchmark_repetitions=5";
    static char aggregates[] = "--benchmark_report_aggregates_only=true";
    static std::vector<char*> args;
    args.assign(argv, argv + argc);
    args.insert(args.begin() + 1, {interleave, repetitions, aggregates});
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    return !benchmark::ReportUnrecognizedArguments(count, args.data());
}

}  // namespace bench
