// Cost of keyboard and mouse input on the in-memory display: the latency from
// a key fed into a window (as the display would deliver it) to getch
// returning it, the keys per second that pass through the window's key queue,
// with the program's thread reading after a burst or while a producer types,
// and the cost of polling for clicks and of a click's way to getmouseclick.
#include <benchmark/benchmark.h>

#include <thread>

#include "plat/testing.h"
#include "plat/windowing.h"
#include "tulo.h"
#include "wintulo_internal.h"

namespace {

plat::HWND OpenWindow() {
    const int id = initwindow(160, 120, "input bench", 0, 0, false, false);
    plat::testing::Sync(TULO__WindowTable[static_cast<std::size_t>(id)]);
    return TULO__WindowTable[static_cast<std::size_t>(id)];
}

// One key at a time: fed, translated, dispatched on the window thread, queued,
// and taken by a getch that is already waiting or about to.
void BM_KeyToGetchLatency(benchmark::State& state) {
    plat::HWND hwnd = OpenWindow();
    for (auto _ : state) {
        plat::testing::FeedKeyPress(hwnd, 'A', "a");
        benchmark::DoNotOptimize(getch());
    }
    closegraph(WINDOW_ALL);
}
BENCHMARK(BM_KeyToGetchLatency)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A special key: two queue entries from one key-down, no text.
void BM_SpecialKeyToGetchLatency(benchmark::State& state) {
    plat::HWND hwnd = OpenWindow();
    for (auto _ : state) {
        plat::testing::FeedKeyPress(hwnd, plat::VK_UP);
        benchmark::DoNotOptimize(getch());
        benchmark::DoNotOptimize(getch());
    }
    closegraph(WINDOW_ALL);
}
BENCHMARK(BM_SpecialKeyToGetchLatency)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A burst of typed keys, then getch until the queue is empty.
void BM_KeyBurstThroughput(benchmark::State& state) {
    plat::HWND hwnd = OpenWindow();
    const int burst = static_cast<int>(state.range(0));
    for (auto _ : state) {
        for (int i = 0; i < burst; ++i) plat::testing::FeedKeyPress(hwnd, 'A', "a");
        for (int i = 0; i < burst; ++i) benchmark::DoNotOptimize(getch());
    }
    state.SetItemsProcessed(state.iterations() * burst);
    closegraph(WINDOW_ALL);
}
BENCHMARK(BM_KeyBurstThroughput)->Arg(64)->Arg(1024)->UseRealTime();

// A producer thread typing while the program's thread reads: keys per second
// through the queue when both sides run at once.
void BM_KeyStreamThroughput(benchmark::State& state) {
    plat::HWND hwnd = OpenWindow();
    constexpr int kKeys = 4096;
    for (auto _ : state) {
        std::thread producer([hwnd] {
            for (int i = 0; i < kKeys; ++i) plat::testing::FeedKeyPress(hwnd, 'A', "a");
        });
        for (int i = 0; i < kKeys; ++i) benchmark::DoNotOptimize(getch());
        producer.join();
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
    closegraph(WINDOW_ALL);
}
BENCHMARK(BM_KeyStreamThroughput)->Unit(benchmark::kMillisecond)->UseRealTime();

// kbhit on an empty queue: one lock and unlock.
void BM_KbhitEmpty(benchmark::State& state) {
    OpenWindow();
    for (auto _ : state) benchmark::DoNotOptimize(kbhit());
    closegraph(WINDOW_ALL);
}
BENCHMARK(BM_KbhitEmpty);

// ismouseclick on an empty queue, as a program polling without delay calls
// it: a lock-free look, then the thread steps aside.
void BM_IsMouseClickEmpty(benchmark::State& state) {
    OpenWindow();
    for (auto _ : state) benchmark::DoNotOptimize(ismouseclick(WM_LBUTTONDOWN));
    closegraph(WINDOW_ALL);
}
BENCHMARK(BM_IsMouseClickEmpty);

// One click at a time: fed, dispatched on the window thread, queued, found by
// a program polling ismouseclick without delay and taken with getmouseclick.
void BM_ClickToGetMouseClickLatency(benchmark::State& state) {
    plat::HWND hwnd = OpenWindow();
    plat::DWORD t = 1000000;
    int x, y;
    for (auto _ : state) {
        plat::testing::FeedMouse(hwnd, plat::WM_LBUTTONDOWN, 10, 20, 0, t += 1000);
        while (!ismouseclick(WM_LBUTTONDOWN)) {
        }
        getmouseclick(WM_LBUTTONDOWN, x, y);
        benchmark::DoNotOptimize(x);
    }
    closegraph(WINDOW_ALL);
}
BENCHMARK(BM_ClickToGetMouseClickLatency)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    plat::testing::UseHeadlessDisplay();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
