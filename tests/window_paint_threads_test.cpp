// Painting at the display's pace, as a program sees it on the headless screen:
// drawing is shown at the next frame rather than at every call, a burst of
// drawing that ends without a wait still reaches the screen by itself, and
// the waits (getch, delay) show the picture at once before they wait.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

#include "plat/windowing.h"
#include "window_helpers.h"

using namespace window_test;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kW = 160;
constexpr int kH = 120;

// Sanitizers slow every call by an order of magnitude: there only what must
// happen is checked, not how soon.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr bool kTimed = false;
#else
constexpr bool kTimed = true;
#endif

// A palette colour as the screen stores it (0x00RRGGBB).
std::uint32_t ScreenColor(int color) {
    const auto rgb = static_cast<std::uint32_t>(converttorgb(color));
    return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

std::vector<std::uint32_t> ReadNow(plat::HWND hwnd) {
    std::vector<std::uint32_t> pixels;
    int w = 0, h = 0;
    plat::testing::ReadScreen(hwnd, pixels, w, h);
    return pixels;
}

// Polls the screen (without asking for a paint) until `ok` holds for it, at
// most `limit`; the time it took, or `limit` when it never held.
template <class Ok>
Clock::duration WaitForScreen(plat::HWND hwnd, Clock::duration limit, Ok ok) {
    const auto start = Clock::now();
    while (Clock::now() - start < limit) {
        if (ok(ReadNow(hwnd))) return Clock::now() - start;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return limit;
}

class PaintPace : public WindowTest {
  protected:
    void SetUp() override {
        id_ = initwindow(kW, kH, "pace", 0, 0, false, false);
        ASSERT_GE(id_, 0);
        hwnd_ = Handle(id_);
    }
    void TearDown() override {
        plat::testing::SetFrameInterval(0);
        WindowTest::TearDown();
    }
    // A long frame interval, so that nothing is painted by the pace alone
    // while a test looks; the window starts freshly painted.
    void SlowFrames() {
        plat::testing::SetFrameInterval(60'000'000);
        Shown(id_);
    }
    int id_ = -1;
    plat::HWND hwnd_ = nullptr;
};

TEST_F(PaintPace, DrawingWaitsForTheNextFrameAndSyncShowsIt) {
    SlowFrames();
    setfillstyle(SOLID_FILL, RED);
    for (int i = 0; i < 20; ++i) bar(10 + i, 10, 30 + i, 30);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto before = ReadNow(hwnd_);
    EXPECT_EQ(before[20 * kW + 20], kBlack) << "painted before the frame was due";
    EXPECT_TRUE(AreaIs(Shown(id_), 10, 10, 49, 30, kRed));
}

// Many calls in a row, the last one followed by no wait: the screen must catch
// up by itself within two frames of that call, with nothing lost.
TEST_F(PaintPace, BurstEndingWithoutAWaitReachesTheScreenWithinTwoFrames) {
    constexpr int kIntervalUs = 250'000;
    plat::testing::SetFrameInterval(kIntervalUs);
    Shown(id_);
    std::vector<std::uint32_t> expected(static_cast<std::size_t>(kW) * kH, kBlack);
    for (int i = 0; i < 4000; ++i) {
        const int x = (i * 37) % kW, y = (i * 91 + i / kW) % kH, color = 1 + i % 15;
        putpixel(x, y, color);
        expected[static_cast<std::size_t>(y) * kW + x] = ScreenColor(color);
    }
    const auto took = WaitForScreen(hwnd_, std::chrono::seconds(20),
                                    [&](const std::vector<std::uint32_t>& s) { return s == expected; });
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
    EXPECT_LT(took, std::chrono::seconds(20)) << "never shown without a wait";
    if (kTimed) {
        EXPECT_LE(took, std::chrono::microseconds(2 * kIntervalUs)) << "shown after " << ms << " ms";
    }
}

// Drawing flat out while the window thread paints every millisecond, so that
// paints take and copy the update area while pixels and bars keep arriving:
// once the drawing stops, the screen shows the last colour of every pixel,
// by itself.
TEST_F(PaintPace, DrawingWhilePaintsRunLosesNothing) {
    plat::testing::SetFrameInterval(1000);
    std::mt19937 rng(7);
    const int calls = kTimed ? 1'000'000 : 20'000;
    for (int i = 0; i < calls; ++i) {
        const int x = static_cast<int>(rng() % kW), y = static_cast<int>(rng() % kH), color = 1 + i % 15;
        if (i % 64 != 0) {
            putpixel(x, y, color);
            continue;
        }
        setfillstyle(SOLID_FILL, color);
        bar(x, y, x + static_cast<int>(rng() % 24), y + static_cast<int>(rng() % 24));
    }
    std::vector<std::uint32_t> expected;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) expected.push_back(ScreenColor(getpixel(x, y)));
    const auto took = WaitForScreen(hwnd_, std::chrono::seconds(20),
                                    [&](const std::vector<std::uint32_t>& s) { return s == expected; });
    EXPECT_LT(took, std::chrono::seconds(20)) << "the screen never caught up with the page";
}

// A paint that has taken the update area copies it only once it has the
// window's lock. Drawing that goes on meanwhile, inside the area taken, far
// from it and between the two, all reaches the screen.
TEST_F(PaintPace, DrawingWhileAPaintWaitsForTheLockIsShown) {
    SlowFrames();
    WindowData* wd = TULO__GetWindowDataPtr(nullptr);
    putpixel(10, 10, RED);  // the area the paint takes
    ASSERT_EQ(plat::WaitForSingleObject(wd->mutex, plat::INFINITE), plat::WAIT_OBJECT_0);
    std::thread painter([&] { plat::UpdateWindow(hwnd_); });
    // The paint has begun once the update area is taken.
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    plat::RECT pending;
    while (plat::GetUpdateRect(hwnd_, &pending, plat::FALSE) && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(plat::GetUpdateRect(hwnd_, &pending, plat::FALSE)) << "the paint never began";
    putpixel(10, 10, GREEN);   // inside the area taken
    putpixel(100, 60, BLUE);   // far from it
    putpixel(50, 30, YELLOW);  // inside the box of both, in neither
    plat::ReleaseMutex(wd->mutex);
    painter.join();
    const Screen s = Shown(id_);
    EXPECT_EQ(s.at(10, 10), ScreenColor(GREEN));
    EXPECT_EQ(s.at(100, 60), ScreenColor(BLUE));
    EXPECT_EQ(s.at(50, 30), ScreenColor(YELLOW));
}

TEST_F(PaintPace, GetchShowsThePictureBeforeItWaits) {
    SlowFrames();
    setfillstyle(SOLID_FILL, RED);
    bar(40, 40, 60, 60);
    std::atomic<int> key{-1};
    std::thread waiter([&] { key = getch(); });
    const auto took = WaitForScreen(hwnd_, std::chrono::seconds(20),
                                    [](const std::vector<std::uint32_t>& s) { return s[50 * kW + 50] == kRed; });
    EXPECT_LT(took, std::chrono::seconds(20)) << "the picture was not shown while getch waited";
    EXPECT_EQ(key.load(), -1);
    plat::testing::FeedKeyPress(hwnd_, 'A', "a");
    waiter.join();
    EXPECT_EQ(key.load(), 'a');
}

TEST_F(PaintPace, DelayShowsThePictureAtOnceButDelayZeroKeepsThePace) {
    SlowFrames();
    setfillstyle(SOLID_FILL, RED);
    bar(40, 40, 60, 60);
    delay(0);  // a yield in a loop drawing flat out: no paint of its own
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(ReadNow(hwnd_)[50 * kW + 50], kBlack);
    delay(1);  // shows what was drawn before it waits
    EXPECT_EQ(ReadNow(hwnd_)[50 * kW + 50], kRed);
}

}  // namespace
