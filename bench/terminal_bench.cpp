// The terminal display: encoding a changed 640 x 480 window for the terminal,
// once per frame at most. One frame of a 60 Hz display is 16.7 ms; each
// encoding must take less on one core. The page is a scene of the 16 palette
// colours (bars, a frame, diagonal stripes) with a bar that moves each frame,
// so that every frame is a changed one. chafa is held to one thread, so the
// processor time shown is all the work.
#include <benchmark/benchmark.h>
#include <chafa.h>

#include <cstdint>
#include <vector>

#include "display/terminal/terminal_frame.h"

namespace {

using plat::display::terminal::FitWindow;
using plat::display::terminal::FrameEncoder;
using plat::display::terminal::Graphics;
using plat::display::terminal::Layout;

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr std::uint32_t kPalette[16] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0,
                                        0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};

std::vector<std::uint32_t> Scene() {
    std::vector<std::uint32_t> page(static_cast<std::size_t>(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            std::uint32_t c = kPalette[(x / 40) % 16];
            if (y > 300) c = kPalette[((x + y) / 12) % 16];
            if (x < 2 || y < 2 || x >= kWidth - 2 || y >= kHeight - 2) c = kPalette[15];
            page[static_cast<std::size_t>(y) * kWidth + x] = 0xFF000000u | c;
        }
    }
    return page;
}

// Moves a 60 x 60 bar of a changing colour across the page.
void Change(std::vector<std::uint32_t>& page, int frame) {
    const int left = (frame * 7) % (kWidth - 60), top = (frame * 5) % (kHeight - 60);
    const std::uint32_t colour = 0xFF000000u | kPalette[frame % 16];
    for (int y = top; y < top + 60; ++y) {
        for (int x = left; x < left + 60; ++x) page[static_cast<std::size_t>(y) * kWidth + x] = colour;
    }
}

// args: terminal columns, rows (cells of 8 x 16 pixels).
void Encode(benchmark::State& state, Graphics graphics) {
    chafa_set_n_threads(1);
    std::vector<std::uint32_t> page = Scene();
    FrameEncoder encoder(graphics, nullptr);
    const Layout layout =
        FitWindow(kWidth, kHeight, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), 8, 16);
    int frame = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        Change(page, frame++);
        bytes = encoder.Encode(page.data(), kWidth, layout, 8, 16).size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["cells"] = layout.cols * layout.rows;
    state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_TerminalSymbols(benchmark::State& state) {
    Encode(state, Graphics::Symbols);
}
void BM_TerminalSixels(benchmark::State& state) {
    Encode(state, Graphics::Sixels);
}
void BM_TerminalKitty(benchmark::State& state) {
    Encode(state, Graphics::Kitty);
}

// 80 x 24: scaled down; 80 x 30: the window's own size; 200 x 60: a large terminal (still its own size).
BENCHMARK(BM_TerminalSymbols)->Args({80, 24})->Args({80, 30})->Args({200, 60})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TerminalSixels)->Args({80, 30})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TerminalKitty)->Args({80, 30})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
