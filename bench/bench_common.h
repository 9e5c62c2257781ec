// What the benchmarks that weigh TULO against reference implementations
// share: the reporter that keeps each benchmark's median times, the start-up
// that interleaves the repetitions, and the summary table of ratios.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <span>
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

// One line of a summary: one of our benchmarks against a reference.
struct Ratio {
    const char* ours;
    const char* reference;
    bool faster;    // true: the reference's time over ours (how many times faster); false: ours over the reference's
    double target;  // the aim: at least (faster) or at most (!faster); 0: reported only
};

// How the times of a summary are shown: nanoseconds, milliseconds, or frames
// per second (a benchmark iteration being one frame).
enum class Unit { Ns, Ms, Fps };

// Prints the summary table: each line's times, its ratio on real time (the
// aim is judged on it) and on processor time. Lines whose benchmarks did not
// run (filtered out) are left out.
inline void PrintRatios(const std::map<std::string, Collector::Times>& ns, std::span<const Ratio> ratios,
                        const char* title, Unit unit) {
    int oursWidth = static_cast<int>(std::strlen(title)), refWidth = 9;
    for (const Ratio& r : ratios) {
        oursWidth = std::max(oursWidth, static_cast<int>(std::strlen(r.ours)));
        refWidth = std::max(refWidth, static_cast<int>(std::strlen(r.reference)));
    }
    const char* unitName = unit == Unit::Ns ? "ns" : unit == Unit::Ms ? "ms" : "fps";
    const auto shown = [unit](double ns) { return unit == Unit::Ns ? ns : unit == Unit::Ms ? ns / 1e6 : 1e9 / ns; };
    char oursColumn[16], refColumn[16];
    std::snprintf(oursColumn, sizeof oursColumn, "ours %s", unitName);
    std::snprintf(refColumn, sizeof refColumn, "ref %s", unitName);
    std::printf("\n%-*s %-*s %12s %12s %8s %8s  %s\n", oursWidth, title, refWidth, "reference", oursColumn, refColumn,
                "ratio", "cpu", "aim (on the real-time ratio)");
    for (const Ratio& r : ratios) {
        const auto ours = ns.find(r.ours);
        const auto ref = ns.find(r.reference);
        if (ours == ns.end() || ref == ns.end() || ours->second.real <= 0 || ref->second.real <= 0 ||
            ours->second.cpu <= 0 || ref->second.cpu <= 0)
            continue;
        const auto ratioOf = [&r](double o, double f) { return r.faster ? f / o : o / f; };
        const double ratio = ratioOf(ours->second.real, ref->second.real);
        const double cpu = ratioOf(ours->second.cpu, ref->second.cpu);
        char aim[64] = "";
        if (r.target > 0) {
            const bool met = r.faster ? ratio >= r.target : ratio <= r.target;
            std::snprintf(aim, sizeof aim, "%s %.2fx %s", r.faster ? ">=" : "<=", r.target, met ? "met" : "MISSED");
        }
        std::printf("%-*s %-*s %12.2f %12.2f %7.2fx %7.2fx  %s %s\n", oursWidth, r.ours, refWidth, r.reference,
                    shown(ours->second.real), shown(ref->second.real), ratio, cpu, r.faster ? "faster" : "of ref", aim);
    }
}

}  // namespace bench
