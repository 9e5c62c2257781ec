// Pages and refresh as the screen shows them: drawing reaches the screen only
// from the visual page, a named rectangle only while automatic refresh is on,
// the page switches, the refresh operations and the start state of a window.
#include <gtest/gtest.h>

#include <climits>

#include "plat/gdi.h"
#include "plat/kernel.h"
#include "plat/windowing.h"
#include "window_helpers.h"

namespace {

using namespace window_test;

// Each test gets a fresh 120 by 80 window, and SetUp waits until its start state is on the screen,
// so that a later Shown compares against a settled picture rather than one still being painted.
class PageTest : public WindowTest {
  protected:
    void SetUp() override {
        id_ = initwindow(120, 80, "pages", 0, 0, false, false);
        // A fatal failure here stops SetUp, and the test body is then not run.
        ASSERT_GE(id_, 0);
        // What the start state asked to show is on the screen before a test begins.
        ASSERT_TRUE(plat::testing::Sync(Handle(id_)));
    }
    // A red bar on the active page (each page keeps its own brush).
    static void RedBar(int left, int top, int right, int bottom) {
        // bar fills up to but not including its right and bottom edges: bar(10, 10, 20, 20)
        // colours columns and rows 10 to 19.
        setfillstyle(SOLID_FILL, RED);
        bar(left, top, right, bottom);
    }
    int id_ = -1;
};

TEST_F(PageTest, DrawingOnTheVisualPageIsShownAtOnce) {
    // Page 0 is both active and visual and automatic refresh starts on, so no refresh call is
    // needed before the check.
    RedBar(10, 10, 20, 20);
    const Screen s = Shown(id_);
    EXPECT_TRUE(AreaIs(s, 10, 10, 20, 20, kRed));
    // This checks column 20, rows 10 to 20, the column just past the bar.
    EXPECT_TRUE(AreaIs(s, 20, 10, 21, 21, kBlack)) << "bar excludes its right column";
    EXPECT_TRUE(AreaIs(s, 0, 0, 120, 10, kBlack));
}

TEST_F(PageTest, DrawingOnAHiddenPageChangesNothingUntilItIsMadeVisual) {
    // Only the active page moves. The visual page stays 0, so the screen keeps copying page 0.
    setactivepage(1);
    RedBar(0, 0, 50, 50);
    refreshalltulo();  // asks for the whole window, yet page 1 is not the one shown
    EXPECT_TRUE(AreaIs(Shown(id_), 0, 0, 120, 80, kBlack));
    // getpixel reads the active page, so it sees what the screen does not.
    EXPECT_EQ(getpixel(25, 25), RED) << "the drawing is on page 1";

    // Changing the visual page repaints the window from the new page without any refresh call.
    setvisualpage(1);
    EXPECT_TRUE(AreaIs(Shown(id_), 0, 0, 50, 50, kRed));
    setvisualpage(0);
    EXPECT_TRUE(AreaIs(Shown(id_), 0, 0, 120, 80, kBlack)) << "page 0 was never drawn on";
}

TEST_F(PageTest, RepaintShowsTheVisualPageWhileAnotherIsDrawnOn) {
    // This red square lands on page 0, the visual page, before drawing moves to page 2.
    RedBar(0, 0, 10, 10);
    setactivepage(2);
    RedBar(0, 0, 120, 80);
    // Something asks the window to repaint everything (as when it is uncovered).
    plat::InvalidateRect(Handle(id_), nullptr, plat::FALSE);
    // The repaint must copy page 0, so page 2's full-window red may not appear anywhere.
    const Screen s = Shown(id_);
    EXPECT_TRUE(AreaIs(s, 0, 0, 10, 10, kRed));
    EXPECT_TRUE(AreaIs(s, 10, 10, 120, 80, kBlack));
}

TEST_F(PageTest, WithRefreshOffANamedRectangleWaitsForRefreshAll) {
    // While automatic refresh is off, drawing still changes the page but no longer reaches the
    // screen.
    setrefreshingtulo(false);
    EXPECT_EQ(getrefreshingtulo(), 0);
    RedBar(5, 5, 30, 30);
    EXPECT_TRUE(AreaIs(Shown(id_), 0, 0, 120, 80, kBlack));
    refreshalltulo();
    EXPECT_TRUE(AreaIs(Shown(id_), 5, 5, 30, 30, kRed));
    // getrefreshingtulo reports the switch as 0 or 1.
    setrefreshingtulo(true);
    EXPECT_EQ(getrefreshingtulo(), 1);
}

TEST_F(PageTest, RefreshTuloNormalisesAndExcludesTheMaximum) {
    setrefreshingtulo(false);
    RedBar(0, 0, 30, 30);
    // The corners are given in reverse order. Normalised, they become left 0, top 0, right 10,
    // bottom 10, and with the maximum excluded only columns and rows 0 to 9 are copied.
    refreshtulo(10, 10, 0, 0);
    const Screen s = Shown(id_);
    EXPECT_TRUE(AreaIs(s, 0, 0, 10, 10, kRed)) << "columns and rows 0 to 9 are shown";
    EXPECT_TRUE(AreaIs(s, 10, 0, 30, 30, kBlack)) << "column 10 onwards is not";
    EXPECT_TRUE(AreaIs(s, 0, 10, 10, 30, kBlack)) << "row 10 onwards is not";
}

TEST_F(PageTest, RefreshTuloIgnoresTheRefreshSwitchButNotThePages) {
    setrefreshingtulo(false);
    setactivepage(1);
    RedBar(0, 0, 30, 30);
    // refreshtulo copies even with the switch off, but always from the visual page (0 here), so
    // page 1's bar stays off the screen.
    refreshtulo(0, 0, 30, 30);
    EXPECT_TRUE(AreaIs(Shown(id_), 0, 0, 30, 30, kBlack));
}

TEST_F(PageTest, RefreshFollowsTheViewportOrigin) {
    setrefreshingtulo(false);
    // refreshtulo takes viewport coordinates and adds the origin: (0, 0, 10, 10) becomes client
    // columns 40 to 49 and rows 30 to 39.
    setviewport(40, 30, 120, 80, 0);
    RedBar(0, 0, 10, 10);  // page pixels 40..49, 30..39
    EXPECT_TRUE(AreaIs(Shown(id_), 0, 0, 120, 80, kBlack));
    refreshtulo(0, 0, 10, 10);
    const Screen s = Shown(id_);
    EXPECT_TRUE(AreaIs(s, 40, 30, 50, 40, kRed));
    EXPECT_TRUE(AreaIs(s, 0, 0, 40, 80, kBlack));
}

TEST_F(PageTest, LineInAViewportIsShownWhereItWasDrawn) {
    // The refresh for the line must be shifted by the same origin as its pixels; otherwise it
    // would land at the window's top left.
    setviewport(100, 50, 120, 80, 0);
    setcolor(WHITE);
    line(0, 0, 10, 0);
    const Screen s = Shown(id_);
    EXPECT_TRUE(AreaIs(s, 100, 50, 110, 51, kWhite));
    EXPECT_TRUE(AreaIs(s, 0, 0, 100, 50, kBlack));
}

// Each step draws in a new colour inside what the paint before it copied:
// its refresh must reach the screen all the same, whichever call asks for it.
TEST_F(PageTest, DrawingAgainInsideTheAreaJustPaintedIsShown) {
    setviewport(20, 10, 120, 80, 0);  // client pixel (40, 25) is logical (20, 15)
    // One drawing action, plus the palette colour expected afterwards at client pixel (40, 25).
    struct Step {
        const char* what;
        void (*draw)();
        int color;
    };
    // Every step redraws logical (20, 15), so each refresh falls inside the area that the previous
    // paint has just copied.
    const Step steps[] = {
        {"bar", [] { RedBar(0, 0, 40, 30); }, RED},
        {"pixel inside it", [] { putpixel(20, 15, GREEN); }, GREEN},
        {"the same pixel again", [] { putpixel(20, 15, BLUE); }, BLUE},
        {"line through it",
         [] {
             setcolor(YELLOW);
             line(10, 15, 30, 15);
         },
         YELLOW},
        {"refreshtulo with automatic refresh off",
         [] {
             setrefreshingtulo(false);
             putpixel(20, 15, CYAN);
             refreshtulo(20, 15, 21, 16);
             setrefreshingtulo(true);
         },
         CYAN},
        {"refreshalltulo with automatic refresh off",
         [] {
             setrefreshingtulo(false);
             putpixel(20, 15, MAGENTA);
             refreshalltulo();
             setrefreshingtulo(true);
         },
         MAGENTA},
    };
    for (const Step& step : steps) {
        step.draw();
        const auto rgb = static_cast<std::uint32_t>(converttorgb(step.color));
        // The value from converttorgb has its lowest and third bytes swapped here, to match the
        // screen's 0x00RRGGBB order.
        EXPECT_EQ(Shown(id_).at(40, 25), ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF)) << step.what;
    }
}

// Moved by the viewport's origin, a figure's far edge leaves the int range:
// its refresh still reaches the window's far edge.
TEST_F(PageTest, FiguresReachingTheIntLimitsInAViewportAreShown) {
    // The origin (40, 30) added to INT_MAX overflows int. The refresh must still reach column 120
    // and row 80, and clipping keeps the bar inside the viewport.
    setviewport(40, 30, 120, 80, 1);
    RedBar(0, 0, INT_MAX, INT_MAX);
    EXPECT_TRUE(AreaIs(Shown(id_), 40, 30, 120, 80, kRed));
    setcolor(WHITE);
    // Logical row 20 is client row 50, and logical column 30 is client column 70.
    line(INT_MIN, 20, INT_MAX, 20);
    line(30, INT_MIN, 30, INT_MAX);
    const Screen s = Shown(id_);
    EXPECT_TRUE(AreaIs(s, 40, 50, 120, 51, kWhite));
    EXPECT_TRUE(AreaIs(s, 70, 30, 71, 80, kWhite));
    EXPECT_TRUE(AreaIs(s, 0, 0, 40, 80, kBlack));
}

TEST_F(PageTest, PageIndexesOutsideTheRangeAreIgnored) {
    // Any index outside 0 to 3 leaves both pages as they were (0 here), as the accepted 3 and 2
    // below show.
    for (int page : {-1, 4, 100, -100}) {
        setactivepage(page);
        setvisualpage(page);
        EXPECT_EQ(getactivepage(), 0) << page;
        EXPECT_EQ(getvisualpage(), 0) << page;
    }
    setactivepage(3);
    setvisualpage(2);
    EXPECT_EQ(getactivepage(), 3);
    EXPECT_EQ(getvisualpage(), 2);
}

TEST_F(PageTest, SwapBuffersAlternatesPagesZeroAndOne) {
    struct {
        int active, visual;  // before
        int newActive, newVisual;
    } cases[] = {{0, 0, 1, 0}, {1, 0, 0, 1}, {0, 1, 1, 0}, {3, 2, 0, 1}, {2, 2, 0, 1}};
    for (const auto& c : cases) {
        setactivepage(c.active);
        setvisualpage(c.visual);
        swapbuffers();
        EXPECT_EQ(getactivepage(), c.newActive) << "from active " << c.active << " visual " << c.visual;
        EXPECT_EQ(getvisualpage(), c.newVisual) << "from active " << c.active << " visual " << c.visual;
    }
}

TEST_F(PageTest, SwapBuffersShowsTheFinishedFrame) {
    // Drawing into hidden page 1 and then swapping makes the whole frame appear at once.
    setactivepage(1);
    RedBar(0, 0, 60, 80);
    swapbuffers();  // page 1 shown, page 0 drawn on
    EXPECT_TRUE(AreaIs(Shown(id_), 0, 0, 60, 80, kRed));
    // This red goes to page 0, now active but hidden. The next swap shows it, and page 1 had only
    // the left half red.
    RedBar(60, 0, 120, 80);
    EXPECT_TRUE(AreaIs(Shown(id_), 60, 0, 120, 80, kBlack)) << "page 0 is not shown";
    swapbuffers();
    const Screen s = Shown(id_);
    EXPECT_TRUE(AreaIs(s, 60, 0, 120, 80, kRed));
    EXPECT_TRUE(AreaIs(s, 0, 0, 60, 80, kBlack));
}

TEST_F(WindowTest, DoubleBufferedWindowStartsDrawingOnPageOne) {
    // With the sixth argument true, drawing starts on hidden page 1, so the bar stays off the
    // screen until swapbuffers.
    const int id = initwindow(60, 40, "double", 0, 0, true, false);
    EXPECT_EQ(getactivepage(), 1);
    EXPECT_EQ(getvisualpage(), 0);
    setfillstyle(SOLID_FILL, RED);
    bar(0, 0, 60, 40);
    EXPECT_TRUE(AreaIs(Shown(id), 0, 0, 60, 40, kBlack));
    swapbuffers();
    EXPECT_TRUE(AreaIs(Shown(id), 0, 0, 60, 40, kRed));
    EXPECT_EQ(getactivepage(), 0);
    EXPECT_EQ(getvisualpage(), 1);
    swapbuffers();
    EXPECT_EQ(getactivepage(), 1);
    EXPECT_EQ(getvisualpage(), 0);
}

TEST_F(WindowTest, NewWindowStartState) {
    const int id = initwindow(100, 50, "t", 0, 0, false, true);
    EXPECT_EQ(getcolor(), WHITE);
    EXPECT_EQ(getbkcolor(), BLACK);
    FillSettings fill{};
    getfillsettings(&fill);
    EXPECT_EQ(fill.pattern, SOLID_FILL);
    EXPECT_EQ(fill.color, WHITE);
    EXPECT_EQ(getpixel(0, 0), BLACK);
    EXPECT_EQ(getpixel(98, 48), BLACK);
    EXPECT_EQ(getactivepage(), 0);
    EXPECT_EQ(getvisualpage(), 0);
    EXPECT_EQ(getrefreshingtulo(), 1);
    EXPECT_TRUE(AreaIs(Shown(id), 0, 0, 99, 49, kBlack));
}

TEST_F(PageTest, SetGraphModeRestoresDefaultsAndClearsTheActivePage) {
    setcolor(RED);
    setactivepage(1);
    RedBar(0, 0, 120, 80);
    setaspectratio(3, 4);
    setrefreshingtulo(false);
    moveto(30, 30);
    // setgraphmode resets the colour, the pages, the refresh switch, the aspect ratio to 10000 by
    // 10000 and the current position.
    setgraphmode(7);
    EXPECT_EQ(getcolor(), WHITE);
    EXPECT_EQ(getactivepage(), 0);
    EXPECT_EQ(getvisualpage(), 0);
    EXPECT_EQ(getrefreshingtulo(), 1);
    int ax = 0, ay = 0;
    getaspectratio(&ax, &ay);
    EXPECT_EQ(ax, 10000);
    EXPECT_EQ(ay, 10000);
    EXPECT_EQ(getx(), 0);
    EXPECT_EQ(gety(), 0);
    // Page 1 keeps its red, because the clear happens after the active page has gone back to 0.
    setactivepage(1);
    EXPECT_EQ(getpixel(5, 5), RED) << "only the active page (0 after the reset) is cleared";
}

TEST_F(PageTest, WholeWindowClearsReachTheScreenEvenWithRefreshOff) {
    RedBar(0, 0, 120, 80);
    ASSERT_TRUE(AreaIs(Shown(id_), 0, 0, 120, 80, kRed));
    setrefreshingtulo(false);
    // Even with refresh off, clearing the whole window refreshes every pixel of it.
    cleardevice();  // refreshes the whole window
    EXPECT_TRUE(AreaIs(Shown(id_), 0, 0, 120, 80, kBlack));
}

// When the window thread keeps the lock longer than the wait allows, the
// operation is skipped: nothing drawn, nothing refreshed.
TEST_F(PageTest, OperationIsSkippedWhenTheLockIsNotObtained) {
    WindowData* wd = TULO__GetWindowDataPtr(nullptr);
    // Both events are manual-reset and start unsignalled: taken tells the test the mutex is held,
    // and done tells the helper to release it.
    plat::HANDLE taken = plat::CreateEventA(nullptr, plat::TRUE, plat::FALSE, nullptr);
    plat::HANDLE done = plat::CreateEventA(nullptr, plat::TRUE, plat::FALSE, nullptr);
    struct Holder {
        WindowData* wd;
        plat::HANDLE taken, done;
    } holder{wd, taken, done};
    // The helper thread holds wd->mutex from before bar runs until after it has given up.
    plat::HANDLE thread = plat::CreateThread(
        nullptr, 0,
        [](void* p) -> plat::DWORD {
            auto* h = static_cast<Holder*>(p);
            plat::WaitForSingleObject(h->wd->mutex, plat::INFINITE);
            plat::SetEvent(h->taken);
            plat::WaitForSingleObject(h->done, plat::INFINITE);
            plat::ReleaseMutex(h->wd->mutex);
            return 0;
        },
        &holder, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    // Without this wait, bar could take the lock first and draw.
    plat::WaitForSingleObject(taken, plat::INFINITE);
    bar(0, 0, 120, 80);  // waits 5000 ms, then gives up
    // done must be set before the join, or the helper would never release the mutex. The join also
    // keeps holder, which lives on this stack, valid while the thread uses it.
    plat::SetEvent(done);
    plat::WaitForSingleObject(thread, plat::INFINITE);
    plat::CloseHandle(thread);
    plat::CloseHandle(taken);
    plat::CloseHandle(done);

    // The pixel still black on the page shows the operation was skipped, not only its refresh.
    EXPECT_EQ(getpixel(60, 40), BLACK);
    EXPECT_TRUE(AreaIs(Shown(id_), 0, 0, 120, 80, kBlack));
}

}  // namespace
