// Cost of the window core: opening and closing a window, one empty
// drawing-operation frame (lookup, lock, unlock, refresh of one pixel), the
// processor time an idle window uses (which should be none), and animation:
// frames per second of a loop drawing flat out, with the share of a core that
// the window thread's painting (and the display thread's presenting) takes.
//
// Runs on the in-memory display; with TULO_BENCH_DISPLAY=1 in the environment
// it uses the real display (SDL) instead, as a program would.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

#include "plat/kernel.h"
#include "plat/testing.h"
#include "tulo.h"
#include "wintulo_internal.h"

namespace {

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void BM_InitwindowClosegraph(benchmark::State& state) {
    for (auto _ : state) {
        const int id = initwindow(640, 480, "bench", 0, 0, false, false);
        benchmark::DoNotOptimize(id);
        closegraph(id);
    }
}
BENCHMARK(BM_InitwindowClosegraph)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The frame as drawing operations use it: one lock, the refresh rectangle
// converted inside it.
void BM_EmptyFrame(benchmark::State& state) {
    const int id = initwindow(640, 480, "bench", 0, 0, false, false);
    for (auto _ : state) {
        tulo::Frame frame;
        if (!frame) continue;
        frame.Refresh(plat::RECT{10, 10, 11, 11});
    }
    closegraph(id);
}
BENCHMARK(BM_EmptyFrame);

// The frame alone, without the window thread's painting competing for the lock:
// automatic refresh off, so the rectangle is converted but not invalidated.
void BM_EmptyFrameNoPaint(benchmark::State& state) {
    const int id = initwindow(640, 480, "bench", 0, 0, false, false);
    setrefreshingtulo(false);
    for (auto _ : state) {
        tulo::Frame frame;
        if (!frame) continue;
        frame.Refresh(plat::RECT{10, 10, 11, 11});
    }
    closegraph(id);
}
BENCHMARK(BM_EmptyFrameNoPaint);

// The same frame written with the separate helpers: lock and unlock around the
// work, then RefreshWindow, which locks again to convert the rectangle.
void BM_EmptyFrameWithHelpers(benchmark::State& state) {
    const int id = initwindow(640, 480, "bench", 0, 0, false, false);
    for (auto _ : state) {
        plat::HDC dc = TULO__GetWintuloDC(nullptr);
        benchmark::DoNotOptimize(dc);
        TULO__ReleaseWintuloDC(nullptr);
        plat::RECT rect{10, 10, 11, 11};
        tulo::RefreshWindow(&rect);
    }
    closegraph(id);
}
BENCHMARK(BM_EmptyFrameWithHelpers);

// An open window with nothing to do must not use the processor: its thread
// sleeps in its message wait. Reports the process's processor time over one
// second of idling, in milliseconds.
void BM_IdleWindowCpu(benchmark::State& state) {
    const int id = initwindow(640, 480, "idle", 0, 0, false, false);
    plat::Sleep(100);  // let the first paint finish
    double used = 0;
    for (auto _ : state) {
        const double before = ProcessCpuSeconds();
        plat::Sleep(1000);
        used = ProcessCpuSeconds() - before;
    }
    state.counters["idle_cpu_ms_per_s"] = used * 1000.0;
    closegraph(id);
}
BENCHMARK(BM_IdleWindowCpu)->Iterations(1)->Unit(benchmark::kMillisecond);

// Processor seconds used so far by the process's threads other than the
// calling one: the window threads (named like the program), the display
// thread ("tulo-display") and any other, from /proc.
struct ThreadTimes {
    double painter = 0;
    double display = 0;
    double other = 0;  // threads of the libraries the display uses (an OpenGL driver's)
};
ThreadTimes OtherThreadsCpu() {
    ThreadTimes t;
    const long ticks = sysconf(_SC_CLK_TCK);
    const std::string self = std::to_string(gettid());
    std::string program;
    std::ifstream(std::string("/proc/self/comm")) >> program;
    DIR* dir = opendir("/proc/self/task");
    if (!dir) return t;
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.' || self == e->d_name) continue;
        std::ifstream stat(std::string("/proc/self/task/") + e->d_name + "/stat");
        std::string line;
        std::getline(stat, line);
        const auto open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        const std::string comm = line.substr(open + 1, close - open - 1);
        std::istringstream rest(line.substr(close + 2));
        std::string field;
        double utime = 0, stime = 0;
        for (int i = 3; i <= 15 && rest >> field; ++i) {
            if (i == 14) utime = std::atof(field.c_str());
            if (i == 15) stime = std::atof(field.c_str());
        }
        const double seconds = (utime + stime) / static_cast<double>(ticks);
        if (comm == "tulo-display") {
            t.display += seconds;
        } else if (comm == program) {
            t.painter += seconds;
        } else {
            t.other += seconds;
        }
    }
    closedir(dir);
    return t;
}

double WallSeconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// One frame of the animation: the page cleared and 200 filled circles.
void DrawFrame(int frame) {
    cleardevice();
    for (int i = 0; i < 200; ++i) {
        const int k = frame * 7 + i * 131;
        setfillstyle(SOLID_FILL, 1 + i % 15);
        const int x = (k * 37) % 640, y = (k * 53 + frame) % 480, r = 5 + (i * 13) % 30;
        fillellipse(x, y, r, r);
    }
}

// 640 x 480 frames drawn flat out: on the hidden page then swapbuffers, or on
// the visible page with delay(0) after each frame. Reports frames per second
// and the window and display threads' share of one core meanwhile.
void BM_Animation(benchmark::State& state, bool doubleBuffered) {
    const int id = initwindow(640, 480, "animation", 0, 0, doubleBuffered, false);
    int frame = 0;
    DrawFrame(frame++);
    plat::Sleep(100);  // the first paint and the display's set-up are not measured
    const ThreadTimes before = OtherThreadsCpu();
    const double start = WallSeconds();
    for (auto _ : state) {
        DrawFrame(frame++);
        if (doubleBuffered) {
            swapbuffers();
        } else {
            delay(0);
        }
    }
    const double wall = WallSeconds() - start;
    const ThreadTimes after = OtherThreadsCpu();
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["painter_core_pct"] = 100.0 * (after.painter - before.painter) / wall;
    state.counters["display_core_pct"] = 100.0 * (after.display - before.display) / wall;
    state.counters["other_core_pct"] = 100.0 * (after.other - before.other) / wall;
    closegraph(id);
}
BENCHMARK_CAPTURE(BM_Animation, double_buffered, true)->UseRealTime()->MinTime(3.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Animation, visible_page_delay0, false)->UseRealTime()->MinTime(3.0)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    const char* real = std::getenv("TULO_BENCH_DISPLAY");
    if (!real || std::strcmp(real, "1") != 0) plat::testing::UseHeadlessDisplay();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
