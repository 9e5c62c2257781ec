// Shared by the window tests: reaching a window's handle by id, reading what
// the headless screen shows, and comparing areas with a report of the first
// pixel that differs.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "plat/kernel.h"
#include "plat/testing.h"
#include "tulo.h"
#include "wintulo_internal.h"

namespace window_test {

// Screen pixels are 0x00RRGGBB.
constexpr std::uint32_t Rgb(int r, int g, int b) {
    return (static_cast<std::uint32_t>(r) << 16) | (static_cast<std::uint32_t>(g) << 8) | static_cast<std::uint32_t>(b);
}
constexpr std::uint32_t kBlack = Rgb(0, 0, 0);
constexpr std::uint32_t kWhite = Rgb(255, 255, 255);
constexpr std::uint32_t kRed = Rgb(128, 0, 0);  // palette colour 4

inline plat::HWND Handle(int id) {
    return TULO__WindowTable.at(static_cast<std::size_t>(id));
}

// What window id shows once its thread has handled everything queued so far.
struct Screen {
    std::vector<std::uint32_t> pixels;
    int width = 0;
    int height = 0;
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

inline Screen Shown(int id) {
    Screen s;
    plat::HWND hwnd = Handle(id);
    EXPECT_TRUE(plat::testing::Sync(hwnd));
    EXPECT_TRUE(plat::testing::ReadScreen(hwnd, s.pixels, s.width, s.height));
    return s;
}

// Success when every pixel of [left, right) x [top, bottom) is `expected`;
// otherwise names the first pixel that is not.
inline ::testing::AssertionResult AreaIs(const Screen& s, int left, int top, int right, int bottom,
                                         std::uint32_t expected) {
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            if (s.at(x, y) != expected) {
                std::ostringstream out;
                out << "pixel (" << x << ", " << y << ") is 0x" << std::hex << s.at(x, y) << ", expected 0x"
                    << expected;
                return ::testing::AssertionFailure() << out.str();
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// The whole active page of the current window, row by row, as getpixel reads it.
inline std::vector<int> Page(int width, int height) {
    std::vector<int> pixels;
    pixels.reserve(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) pixels.push_back(getpixel(x, y));
    return pixels;
}

// Success when two pages of rows `width` pixels wide agree; otherwise names the
// first pixel that differs.
inline ::testing::AssertionResult SamePage(const std::vector<int>& got, const std::vector<int>& want, int width) {
    if (got.size() != want.size()) return ::testing::AssertionFailure() << "pages of different sizes";
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (got[i] != want[i]) {
            return ::testing::AssertionFailure() << "first differing pixel (" << i % width << ", " << i / width
                                                 << "): " << got[i] << " instead of " << want[i];
        }
    }
    return ::testing::AssertionSuccess();
}

// Success when another thread can take window id's lock once the window's
// thread has handled everything queued for it: no call kept it.
inline ::testing::AssertionResult LockIsFree(int id) {
    const plat::HWND hwnd = TULO__WindowTable[static_cast<std::size_t>(id)];
    WindowData* wd = TULO__WindowTable.Record(id);
    if (hwnd == nullptr || wd == nullptr) return ::testing::AssertionSuccess();
    plat::testing::Sync(hwnd);
    plat::DWORD result = plat::WAIT_FAILED;
    std::thread other([&] {
        // A paint that started just now ends long before this.
        result = plat::WaitForSingleObject(wd->mutex, 1000);
        if (result == plat::WAIT_OBJECT_0 || result == plat::WAIT_ABANDONED) plat::ReleaseMutex(wd->mutex);
    });
    other.join();
    if (result == plat::WAIT_OBJECT_0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "window " << id << "'s lock "
                                         << (result == plat::WAIT_ABANDONED
                                                 ? "was left held by a thread that ended"
                                                 : "is still held: a call returned without letting go of it");
}

// After each test checks that no call kept a window's lock, then closes every
// window, so that tests never see each other's windows.
class WindowTest : public ::testing::Test {
  protected:
    void TearDown() override {
        for (std::size_t id = 0; id < TULO__WindowTable.size(); ++id) EXPECT_TRUE(LockIsFree(static_cast<int>(id)));
        closegraph(WINDOW_ALL);
    }
};

}  // namespace window_test
