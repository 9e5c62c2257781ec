// The runner's own cost: a program that opens a window and ends, run bare
// (spawned and waited for, on the in-memory display, its output read) and run
// through tulo-run's single run (RunProgram: the channel, the picture file,
// the PNG it writes), and through the tulo-run command. The difference is what tulo-run adds to each program a
// teacher runs; the aim is under 20 ms.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "run_program.h"

extern char** environ;

namespace {

// Runs argv as a shell would, with TULO_HEADLESS=1 and its output read to the end.
int RunBare(const char* program, const char* argument = nullptr) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.push_back(*e);
    env.push_back("TULO_HEADLESS=1");
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string name = program, arg = argument ? argument : "";
    char* argv[] = {name.data(), argument ? arg.data() : nullptr, nullptr};
    int out[2];
    if (pipe(out) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid;
    const int error = posix_spawn(&pid, program, &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (error != 0) {
        close(out[0]);
        return -1;
    }
    char buffer[4096];
    while (read(out[0], buffer, sizeof buffer) > 0) {
    }
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

void BM_ProgramBare(benchmark::State& state) {
    for (auto _ : state) {
        if (RunBare(OPEN_WINDOW_PROGRAM) != 0) state.SkipWithError("the program failed");
    }
}
BENCHMARK(BM_ProgramBare)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ProgramThroughTuloRun(benchmark::State& state) {
    char dir[] = "/tmp/tulo-run-bench-XXXXXX";
    if (mkdtemp(dir) == nullptr) return state.SkipWithError("no temporary directory");
    tulo_run::RunOptions o;
    o.program = OPEN_WINDOW_PROGRAM;
    o.shot = std::string(dir) + "/shot.png";
    double programSeconds = 0;
    for (auto _ : state) {
        const tulo_run::RunResult r = tulo_run::RunProgram(o);
        if (r.status != 0 || r.pictures.size() != 1) state.SkipWithError("the run failed");
        programSeconds += r.seconds;
    }
    // From the start to the end of the program, as the run saw it.
    state.counters["program_ms"] = benchmark::Counter(programSeconds * 1000, benchmark::Counter::kAvgIterations);
    unlink(o.shot.c_str());
    rmdir(dir);
}
BENCHMARK(BM_ProgramThroughTuloRun)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The whole command, its own start included (it loads no display library).
void BM_ProgramThroughTheCommand(benchmark::State& state) {
    for (auto _ : state) {
        if (RunBare(TULO_RUN, OPEN_WINDOW_PROGRAM) != 0) state.SkipWithError("the run failed");
    }
}
BENCHMARK(BM_ProgramThroughTheCommand)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The three side by side in each iteration, so that a machine whose load
// changes over the run still compares like with like: the counters are the
// mean milliseconds of each and what tulo-run adds.
void BM_Overhead(benchmark::State& state) {
    char dir[] = "/tmp/tulo-run-bench-XXXXXX";
    if (mkdtemp(dir) == nullptr) return state.SkipWithError("no temporary directory");
    tulo_run::RunOptions o;
    o.program = OPEN_WINDOW_PROGRAM;
    o.shot = std::string(dir) + "/shot.png";
    using Clock = std::chrono::steady_clock;
    double bare = 0, call = 0, command = 0;
    auto ms = [](Clock::time_point a, Clock::time_point b) {
        return std::chrono::duration<double, std::milli>(b - a).count();
    };
    for (auto _ : state) {
        const auto t0 = Clock::now();
        RunBare(OPEN_WINDOW_PROGRAM);
        const auto t1 = Clock::now();
        tulo_run::RunProgram(o);
        const auto t2 = Clock::now();
        RunBare(TULO_RUN, OPEN_WINDOW_PROGRAM);
        const auto t3 = Clock::now();
        bare += ms(t0, t1);
        call += ms(t1, t2);
        command += ms(t2, t3);
    }
    using benchmark::Counter;
    state.counters["bare_ms"] = Counter(bare, Counter::kAvgIterations);
    state.counters["call_added_ms"] = Counter(call - bare, Counter::kAvgIterations);
    state.counters["command_added_ms"] = Counter(command - bare, Counter::kAvgIterations);
    unlink(o.shot.c_str());
    rmdir(dir);
}
BENCHMARK(BM_Overhead)->Unit(benchmark::kMillisecond)->Iterations(60);

}  // namespace

BENCHMARK_MAIN();
