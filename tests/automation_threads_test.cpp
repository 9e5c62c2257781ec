// A harness thread driving the program's thread (tulo_automation.h): waiting
// until the program waits for input, then feeding it or saving its window,
// while the program draws and reads keys on its own thread.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "picture_reader.h"
#include "plat/testing.h"
#include "tulo_automation.h"
#include "window_helpers.h"

namespace {

namespace pt = plat::testing;

class Harness : public window_test::WindowTest {
  protected:
    void SetUp() override {
        id_ = initwindow(120, 80, "harness", 0, 0, false, false);
        ASSERT_GE(id_, 0);
        hwnd_ = window_test::Handle(id_);
    }
    int id_ = -1;
    plat::HWND hwnd_ = nullptr;
};

TEST_F(Harness, WaitIdleAnswersOnceTheProgramWaitsWithItsPictureShown) {
    std::uint32_t shown = 0;
    int idle = -1;
    std::thread harness([&] {
        idle = tulo_wait_idle(10000);
        shown = pt::ScreenPixel(hwnd_, 50, 50);
        tulo_feed(id_, "x");
    });
    setfillstyle(SOLID_FILL, RED);
    bar(0, 0, 120, 80);
    EXPECT_EQ(getch(), 'x');
    harness.join();
    EXPECT_EQ(idle, 1);
    EXPECT_EQ(shown, window_test::kRed);

    // A program busy elsewhere is not idle.
    std::thread busy([&] { idle = tulo_wait_idle(30); });
    busy.join();
    EXPECT_EQ(idle, 0);
}

TEST_F(Harness, DrivesTheProgramThroughItsWaitsAndSavesWhatItShows) {
    // The program paints a column per key; the harness waits for each wait,
    // saves the window, checks the columns painted so far and types the next key.
    constexpr int kKeys = 20;
    const char* base = std::getenv("TMPDIR");
    const std::string path =
        std::string(base && *base ? base : "/tmp") + "/tulo-harness-" + std::to_string(getpid()) + ".png";
    std::vector<int> painted(kKeys + 1, -1);
    std::thread harness([&] {
        for (int i = 0; i <= kKeys; ++i) {
            if (tulo_wait_idle(10000) != 1) return;
            test_support::Picture picture;
            if (tulo_save_window(id_, path.c_str()) == 0 && test_support::ReadPicture(path, picture)) {
                int columns = 0;
                while (columns < kKeys && picture.at(columns * 5 + 2, 40) == window_test::kWhite) ++columns;
                painted[static_cast<std::size_t>(i)] = columns;
            }
            const char key[2] = {static_cast<char>(i < kKeys ? 'A' + i % 26 : 'q'), 0};
            tulo_feed(id_, key);
        }
    });
    setfillstyle(SOLID_FILL, WHITE);
    for (int column = 0;; ++column) {
        if (getch() == 'q') break;
        bar(column * 5, 0, column * 5 + 5, 80);
    }
    harness.join();
    unlink(path.c_str());
    for (int i = 0; i <= kKeys; ++i) EXPECT_EQ(painted[static_cast<std::size_t>(i)], i) << "at wait " << i;
}

}  // namespace
