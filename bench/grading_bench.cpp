// Cost of grading: a class of 100 programs that open a window and end, run
// by tulo-run --batch -j 2 against a plain shell loop (of tulo-run runs, and
// of the bare programs), and what recording costs per frame of a 640 x 480
// window: a full-window change of few colours, a full window of many shapes,
// and a small sprite moving.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "record_internal.h"
#include "tulo.h"
#include "tulo_automation.h"
#include "wintulo_internal.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kClass = 100;

int Spawn(std::vector<std::string> args, const std::string& output = "/dev/null") {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid;
    const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A folder of 100 programs (links to one that opens a window and ends).
const std::string& ClassFolder() {
    static const std::string folder = [] {
        std::string name = (fs::temp_directory_path() / "tulo-bench-class-XXXXXX").string();
        if (mkdtemp(name.data()) == nullptr) std::abort();
        fs::create_directory(name + "/class");
        for (int i = 0; i < kClass; ++i) {
            char file[32];
            std::snprintf(file, sizeof file, "/class/p%03d", i);
            fs::create_symlink(OPEN_AND_EXIT_PROGRAM, name + file);
        }
        return name;
    }();
    return folder;
}

void BM_Batch100Jobs2(benchmark::State& state) {
    const std::string dir = ClassFolder();
    for (auto _ : state) {
        const int status = Spawn({TULO_RUN, "--batch", dir + "/class", "-j", "2", "--out", dir + "/out"});
        if (status != 0) state.SkipWithError("the batch did not pass");
    }
}
BENCHMARK(BM_Batch100Jobs2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ShellLoop100TuloRun(benchmark::State& state) {
    const std::string dir = ClassFolder();
    const std::string loop = std::string(
        "for p in \"$1\"/class/*; do \"$2\" \"$p\" --shot \"$1\"/shot.png "
        ">/dev/null || exit 1; done");
    for (auto _ : state) {
        if (Spawn({"sh", "-c", loop, "sh", dir, TULO_RUN}) != 0) state.SkipWithError("a run failed");
    }
}
BENCHMARK(BM_ShellLoop100TuloRun)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ShellLoop100Bare(benchmark::State& state) {
    const std::string dir = ClassFolder();
    const std::string loop = "for p in \"$1\"/class/*; do TULO_HEADLESS=1 \"$p\" || exit 1; done";
    for (auto _ : state) {
        if (Spawn({"sh", "-c", loop, "sh", dir}) != 0) state.SkipWithError("a program failed");
    }
}
BENCHMARK(BM_ShellLoop100Bare)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// One recorded frame per iteration: the scene changes the window (not
// timed), then the recorder takes the paint, as the window thread would.
enum Scene { kFullFewColours, kFullManyShapes, kSprite };

void BM_RecordFrame640x480(benchmark::State& state) {
    static const std::string target = [] {
        std::string name = (fs::temp_directory_path() / "tulo-bench-record-XXXXXX").string();
        if (mkdtemp(name.data()) == nullptr) std::abort();
        tulo::record::Start((name + "/bench.gif").c_str());
        return name;
    }();
    const Scene scene = static_cast<Scene>(state.range(0));
    const int id = initwindow(640, 480, "record", 0, 0, false, false);
    WindowData* wd = TULO__GetWindowDataPtr(nullptr);
    // Drawn on page 1 while page 0 is shown, so that the window thread paints
    // nothing; the recorder is shown page 1 for the timed call alone.
    setactivepage(1);
    std::mt19937 random(7);
    int frame = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++frame;
        plat::RECT area{0, 0, 640, 480};
        if (scene == kFullFewColours) {
            setfillstyle(frame % 2 ? SOLID_FILL : HATCH_FILL, 1 + frame % 15);
            bar(0, 0, 640, 480);
        } else if (scene == kFullManyShapes) {
            for (int i = 0; i < 60; ++i) {
                setcolor(static_cast<int>(random() % 16));
                setfillstyle(SOLID_FILL, static_cast<int>(random() % 16));
                fillellipse(static_cast<int>(random() % 640), static_cast<int>(random() % 480), 10 + random() % 80,
                            10 + random() % 60);
                outtextxy(static_cast<int>(random() % 600), static_cast<int>(random() % 470), "TULO");
            }
        } else {
            const int x = (frame * 7) % 600, y = (frame * 5) % 440;
            setfillstyle(SOLID_FILL, BLACK);
            bar(0, 0, 640, 480);
            setfillstyle(SOLID_FILL, YELLOW);
            fillellipse(x + 20, y + 20, 20, 20);
            // Where it was and where it is now.
            area = plat::RECT{std::max(0, x - 10), std::max(0, y - 10), std::min(640, x + 50), std::min(480, y + 50)};
        }
        TULO__Lock(wd);
        wd->visualPage = 1;
        state.ResumeTiming();
        tulo::record::Painted(wd, area);
        state.PauseTiming();
        wd->visualPage = 0;
        TULO__Unlock(wd);
        state.ResumeTiming();
    }
    closegraph(id);
}
BENCHMARK(BM_RecordFrame640x480)
    ->Arg(kFullFewColours)
    ->Arg(kFullManyShapes)
    ->Arg(kSprite)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(400);

}  // namespace

int main(int argc, char** argv) {
    tulo_use_headless();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
