// Fonts shared between threads: the stock font and fonts made with the same
// parameters are one object behind the scenes, with one glyph cache. Several
// threads creating, measuring and drawing with them at once must each get the
// picture a single thread gets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "gdi/surface.h"
#include "plat/gdi.h"

namespace {

using namespace plat;

constexpr int kWidth = 160;
constexpr int kHeight = 40;

// Draws `text` in a new font made from `height` on a fresh surface (or in the
// default font for height 0) and returns the pixels.
std::vector<std::uint32_t> Render(int height, const std::string& text) {
    std::vector<std::uint32_t> pixels(kWidth * kHeight, 0);
    HDC dc = gdi::CreateSurfaceDC({pixels.data(), kWidth, kHeight, kWidth});
    HFONT font = nullptr;
    if (height) {
        font = CreateFontA(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, VARIABLE_PITCH | FF_ROMAN,
                           "Times New Roman");
        SelectObject(dc, font);
    }
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkColor(dc, RGB(0, 0, 80));
    SIZE size{};
    GetTextExtentPoint32A(dc, text.data(), static_cast<int>(text.size()), &size);
    TextOutA(dc, 2, 2, text.data(), static_cast<int>(text.size()));
    gdi::DeleteSurfaceDC(dc);
    if (font) DeleteObject(font);
    return pixels;
}

TEST(TextThreads, ConcurrentDrawingMatchesDrawingAlone) {
    // Each thread draws strings whose characters the others draw too, so that
    // they fill the same glyph caches at the same time.
    const std::vector<std::string> texts = {"Quartz glyph", "jumps vex", "\xC3\x81rv\xC3\xADzt\xC5\xB1r\xC5\x91",
                                            "WAVE fox 0123"};
    const int heights[] = {0, 17, 23, 17};
    constexpr int kThreads = 4;
    constexpr int kRounds = 20;
    std::vector<std::vector<std::vector<std::uint32_t>>> results(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int r = 0; r < kRounds; ++r) {
                const int k = (t + r) % kThreads;
                results[t].push_back(Render(heights[k], texts[k]));
            }
        });
    }
    for (std::thread& th : threads) th.join();

    for (int t = 0; t < kThreads; ++t) {
        for (int r = 0; r < kRounds; ++r) {
            const int k = (t + r) % kThreads;
            const std::vector<std::uint32_t> alone = Render(heights[k], texts[k]);
            const std::vector<std::uint32_t>& got = results[t][r];
            ASSERT_NE(std::count(alone.begin(), alone.end(), 0xFFFFFFu), 0) << "text " << k << " drew no ink";
            for (int i = 0; i < kWidth * kHeight; ++i) {
                ASSERT_EQ(got[i], alone[i]) << "thread " << t << " round " << r << ": first difference at ("
                                            << i % kWidth << ", " << i / kWidth << ")";
            }
        }
    }
}

}  // namespace
