// The program's thread and the window threads together: windows opened and
// closed in quick succession, drawing while the window thread paints, and
// closing while paints are still pending.
#include <gtest/gtest.h>

#include <thread>

#include "plat/windowing.h"
#include "window_helpers.h"

namespace {

using namespace window_test;

TEST_F(WindowTest, OpenDrawCloseInQuickSuccession) {
    for (int i = 0; i < 40; ++i) {
        const int id = initwindow(40 + i, 30, i % 2 ? "quick" : "", 0, 0, i % 3 == 0, false);
        ASSERT_GE(id, 0) << i;
        setfillstyle(SOLID_FILL, i % 16);
        bar(0, 0, 10, 10);
        swapbuffers();
        closegraph(i % 2 ? WINDOW_CURRENT : id);
        EXPECT_EQ(getcurrentwindow(), WINDOW_NONE);
    }
}

TEST_F(WindowTest, SeveralWindowsDrawnInTurnWhileTheirThreadsPaint) {
    int ids[4];
    for (int& id : ids) id = initwindow(80, 60, "turn", 0, 0, false, false);
    for (int round = 0; round < 200; ++round) {
        const int id = ids[round % 4];
        setcurrentwindow(id);
        setfillstyle(SOLID_FILL, round % 15 + 1);
        bar(round % 70, round % 50, round % 70 + 10, round % 50 + 10);
        // Paint requests that come from elsewhere (the display) as well.
        plat::InvalidateRect(Handle(id), nullptr, plat::FALSE);
    }
    for (int id : ids) {
        setcurrentwindow(id);
        setfillstyle(SOLID_FILL, RED);
        bar(0, 0, 80, 60);
        EXPECT_TRUE(AreaIs(Shown(id), 0, 0, 80, 60, kRed)) << "window " << id;
    }
}

TEST_F(WindowTest, ClosingWithPaintsPending) {
    for (int i = 0; i < 20; ++i) {
        const int id = initwindow(100, 100, "pending", 0, 0, false, false);
        for (int k = 0; k < 20; ++k) putpixel(k, k, WHITE);
        plat::InvalidateRect(Handle(id), nullptr, plat::FALSE);
        closegraph(id);
    }
}

TEST_F(WindowTest, WindowsMayBeOpenedFromAnotherThreadInTurn) {
    // The table belongs to one program thread at a time; here the program's
    // work moves from one thread to the next, each joined before the next starts.
    for (int i = 0; i < 4; ++i) {
        std::thread worker([] {
            const int id = initwindow(30, 20, "worker", 0, 0, false, false);
            setfillstyle(SOLID_FILL, RED);
            bar(0, 0, 30, 20);
            EXPECT_TRUE(AreaIs(Shown(id), 0, 0, 30, 20, kRed));
            closegraph(id);
        });
        worker.join();
    }
}

}  // namespace
