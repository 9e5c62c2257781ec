// Cost of the window core: opening and closing a window, one empty
// drawing-operation frame (lookup, lock, unlock, refresh of one pixel), and the
// processor time an idle window uses (which should be none).
#include <benchmark/benchmark.h>

#include <ctime>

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

}  // namespace

int main(int argc, char** argv) {
    plat::testing::UseHeadlessDisplay();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
