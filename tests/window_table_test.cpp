// Window ids, the window table and the current window; opening windows with
// initwindow and initgraph (sizes, titles, frames, the window menu) and closing
// them with closegraph.
#include <gtest/gtest.h>

#include "plat/windowing.h"
#include "window_helpers.h"

namespace {

using namespace window_test;

// Ids are handed out in order, and TULO__WindowCount stays one above the highest id. It equals the
// table size, so the table has one entry for every id ever given.
TEST_F(WindowTest, IdsGrowInCreationOrderAndTheNewestIsCurrent) {
    const int first = initwindow(64, 48, "first", 0, 0, false, false);
    const int second = initwindow(64, 48, "second", 0, 0, false, false);
    ASSERT_GE(first, 0);
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(getcurrentwindow(), second);
    EXPECT_EQ(TULO__WindowCount, second + 1);
    EXPECT_EQ(TULO__WindowTable.size(), static_cast<std::size_t>(TULO__WindowCount));
    EXPECT_EQ(plat::testing::WindowTitle(Handle(first)), "first");
    EXPECT_EQ(plat::testing::WindowTitle(Handle(second)), "second");
}

TEST_F(WindowTest, ClosingTheCurrentWindowLeavesNoneCurrentAndIdsAreNeverReused) {
    const int a = initwindow(64, 48, "a", 0, 0, false, false);
    const int b = initwindow(64, 48, "b", 0, 0, false, false);
    // Closing the current window makes no other window current. The closed id's entry is set to
    // null and stays in the table, so ids keep indexing it directly.
    closegraph(b);
    EXPECT_EQ(getcurrentwindow(), WINDOW_NONE) << "closing the current window picks no other";
    EXPECT_EQ(TULO__WindowTable[b], nullptr);

    // Choosing a closed id leaves the current window as it was, here still none.
    setcurrentwindow(b);
    EXPECT_EQ(getcurrentwindow(), WINDOW_NONE) << "a closed id cannot become current";
    setcurrentwindow(a);
    EXPECT_EQ(getcurrentwindow(), a);

    const int c = initwindow(64, 48, "c", 0, 0, false, false);
    // The new window takes the next id, b + 1, not the freed b.
    EXPECT_EQ(c, b + 1);
    closegraph(a);
    EXPECT_EQ(getcurrentwindow(), c) << "closing another window keeps the current one";
}

TEST_F(WindowTest, CloseGraphIgnoresIdsThatAreNotOpen) {
    const int a = initwindow(64, 48, "a", 0, 0, false, false);
    // Ids beyond the table, negative ids and a huge id are all ignored by closegraph. The current
    // window and its entry stay as they were.
    for (int id : {a + 1, a + 5, -4, -100, 1 << 30}) {
        closegraph(id);
        EXPECT_EQ(getcurrentwindow(), a) << "closegraph(" << id << ")";
        EXPECT_NE(TULO__WindowTable[a], nullptr) << "closegraph(" << id << ")";
    }
    // setcurrentwindow likewise ignores ids that are not open, including -1 to -3, and keeps a
    // current.
    for (int id : {a + 1, -1, -2, -3, -100}) {
        setcurrentwindow(id);
        EXPECT_EQ(getcurrentwindow(), a) << "setcurrentwindow(" << id << ")";
    }
}

TEST_F(WindowTest, CloseGraphCurrentAndAll) {
    const int a = initwindow(64, 48, "a", 0, 0, false, false);
    const int b = initwindow(64, 48, "b", 0, 0, false, false);
    const int c = initwindow(64, 48, "c", 0, 0, false, false);
    setcurrentwindow(b);
    // WINDOW_CURRENT closes whichever window is current, here b, and leaves none current.
    closegraph(WINDOW_CURRENT);
    EXPECT_EQ(TULO__WindowTable[b], nullptr);
    EXPECT_NE(TULO__WindowTable[a], nullptr);
    EXPECT_EQ(getcurrentwindow(), WINDOW_NONE);
    closegraph(WINDOW_CURRENT);  // no current window: nothing happens

    closegraph(a);
    setcurrentwindow(c);
    closegraph(WINDOW_ALL);  // only c is still open
    EXPECT_EQ(TULO__WindowTable[c], nullptr);
    EXPECT_EQ(getcurrentwindow(), WINDOW_NONE);
    // Entries are nulled, not removed, so the count stays at the highest id plus one.
    EXPECT_EQ(TULO__WindowCount, c + 1) << "closing keeps the entries";
}

TEST_F(WindowTest, ClosedWindowDisappearsFromTheDisplay) {
    const int id = initwindow(64, 48, "gone", 0, 0, false, false);
    plat::HWND hwnd = Handle(id);
    // closegraph returns before the platform window is gone. Polling for up to 500 times 10 ms
    // lets the window thread finish.
    closegraph(id);
    // The window thread ends on its own after closegraph returned.
    for (int i = 0; i < 500 && plat::IsWindow(hwnd); ++i) plat::Sleep(10);
    EXPECT_FALSE(plat::IsWindow(hwnd));
}

struct FrameCase {
    const char* title;
    int width, height, left, top;
    bool caption;
};

// The outer rectangle is the client area plus two dialog frames on each axis, plus the caption
// height when there is a title. For example, the titled 640 x 480 window is 640 + 2 * frameX wide
// and 480 + captionHeight + 2 * frameY tall.
TEST_F(WindowTest, OuterFrameFitsTheClientAreaExactly) {
    const int frameX = plat::GetSystemMetrics(plat::SM_CXDLGFRAME);
    const int frameY = plat::GetSystemMetrics(plat::SM_CYDLGFRAME);
    const int captionHeight = plat::GetSystemMetrics(plat::SM_CYCAPTION);
    // The empty title gives the caption-less pop-up window. The 1 x 1 window checks the smallest
    // size.
    const FrameCase cases[] = {
        {"Windows TULO", 640, 480, 0, 0, true},
        {"", 200, 100, 10, 10, false},  // the caption-less pop-up window
        {"x", 1, 1, 300, 40, true},
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(std::string("title \"") + c.title + "\"");
        const int id = initwindow(c.width, c.height, c.title, c.left, c.top, false, false);
        ASSERT_GE(id, 0);
        plat::HWND hwnd = Handle(id);
        const plat::SIZE client = plat::testing::ClientSize(hwnd);
        EXPECT_EQ(client.cx, c.width);
        EXPECT_EQ(client.cy, c.height);
        EXPECT_EQ(plat::testing::HasCaption(hwnd), c.caption);
        const plat::RECT outer = plat::testing::OuterRect(hwnd);
        // The position given to initwindow places the outer corner of the window, not the corner
        // of its client area.
        EXPECT_EQ(outer.left, c.left);
        EXPECT_EQ(outer.top, c.top);
        EXPECT_EQ(outer.right - outer.left, c.width + 2 * frameX);
        EXPECT_EQ(outer.bottom - outer.top, c.height + (c.caption ? captionHeight : 0) + 2 * frameY);
        closegraph(id);
    }
}

TEST_F(WindowTest, NullTitleGivesTheCaptionLessWindow) {
    const int id = initwindow(50, 40, nullptr, 0, 0, false, false);
    ASSERT_GE(id, 0);
    EXPECT_FALSE(plat::testing::HasCaption(Handle(id)));
}

// Hit tests take screen points. For the caption-less window, its outer corner answers HTCAPTION so
// dragging the frame moves the window, and its middle answers HTCLIENT.
TEST_F(WindowTest, CaptionLessWindowIsDraggedByItsFrame) {
    const int plain = initwindow(50, 40, "", 0, 0, false, false);
    const int titled = initwindow(50, 40, "t", 100, 0, false, false);
    // A screen point on the frame of each window, and one inside the client area.
    const plat::RECT p = plat::testing::OuterRect(Handle(plain));
    const plat::RECT t = plat::testing::OuterRect(Handle(titled));
    auto hit = [](plat::HWND hwnd, int x, int y) {
        return plat::SendMessageA(hwnd, plat::WM_NCHITTEST, 0, plat::MAKELPARAM(x, y));
    };
    EXPECT_EQ(hit(Handle(plain), p.left, p.top), plat::HTCAPTION);
    EXPECT_EQ(hit(Handle(plain), (p.left + p.right) / 2, (p.top + p.bottom) / 2), plat::HTCLIENT);
    // The titled window's bottom-left frame point is not turned into a caption.
    EXPECT_NE(hit(Handle(titled), t.left, t.bottom - 1), plat::HTCAPTION) << "only the caption-less window changes";
}

// The window menu gains six entries: a separator, the four commands and a closing separator. Save
// image comes first with id 4, and the three print widths follow with ids 1 to 3.
TEST_F(WindowTest, WindowMenuGetsTheSaveAndPrintCommands) {
    const int id = initwindow(64, 48, "menu", 0, 0, false, false);
    const auto entries = plat::testing::SystemMenuEntries(Handle(id));
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(entries[0].flags, plat::MF_SEPARATOR);
    const struct {
        plat::UINT_PTR id;
        const char* text;
    } commands[] = {
        {4, "Save image as..."}, {1, "Print 2\" wide..."}, {2, "Print 4.5\" wide..."}, {3, "Print 7\" wide..."}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(entries[i + 1].flags, plat::MF_STRING);
        EXPECT_EQ(entries[i + 1].id, commands[i].id);
        EXPECT_EQ(entries[i + 1].text, commands[i].text);
    }
    EXPECT_EQ(entries[5].flags, plat::MF_SEPARATOR);
}

TEST_F(WindowTest, WindowWithoutStoredRecordHasNoWindowData) {
    // The first initwindow registers the TULOLibrary class. After that, a window of it can be made
    // directly without any stored record.
    ASSERT_GE(initwindow(8, 8, "registers the class", 0, 0, false, false), 0);
    // A window of the class whose record was never stored, as during creation.
    plat::HWND bare = plat::CreateWindowExA(0, "TULOLibrary", "bare", plat::WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                            nullptr, nullptr);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(TULO__GetWindowDataPtr(bare), nullptr);
    // The procedure copes with the missing record.
    EXPECT_EQ(plat::SendMessageA(bare, plat::WM_CLOSE, 0, 0), 1);
    // Invalidating queues a paint. Dispatching the queued messages shows that painting also copes
    // with the missing record.
    plat::InvalidateRect(bare, nullptr, plat::FALSE);
    plat::MSG msg;
    while (plat::PeekMessageA(&msg, bare, 0, 0, plat::PM_REMOVE)) plat::DispatchMessageA(&msg);
    EXPECT_TRUE(plat::DestroyWindow(bare));
}

struct GraphCase {
    int driver, mode;
    int width, height;
};

// Each row maps a driver and mode to a client size, with 0 x 0 for modes the driver lacks. A
// driver outside 0 to 10 records grInvalidDriver yet still opens a window: driver 11 gives 320 x
// 200 and driver 1000 gives 0 x 0.
TEST_F(WindowTest, InitgraphSizesByDriverAndMode) {
    const GraphCase cases[] = {
        {1, 0, 320, 200}, {1, 3, 320, 200},  {1, 4, 640, 200},   {2, 5, 640, 480},  {2, 6, 0, 0},
        {3, 0, 640, 200}, {4, 1, 640, 350},  {3, 2, 0, 0},       {5, -1, 640, 350}, {5, 40, 640, 350},
        {6, 0, 640, 480}, {6, 1, 1024, 768}, {7, 0, 720, 348},   {7, 9, 720, 348},  {8, 4, 640, 200},
        {8, 5, 640, 400}, {9, 0, 640, 200},  {9, 1, 640, 350},   {9, 2, 640, 480},  {9, 3, 0, 0},
        {9, -1, 0, 0},    {10, 0, 720, 350}, {10, -7, 720, 350}, {11, 0, 320, 200}, {-1, 4, 640, 200},
        {1000, 5, 0, 0},
    };
    for (const GraphCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "driver " << c.driver << " mode " << c.mode);
        int driver = c.driver, mode = c.mode;
        initgraph(&driver, &mode, nullptr);
        const int id = getcurrentwindow();
        ASSERT_GE(id, 0);
        // An explicit driver and mode are left untouched in the caller's variables, whatever size
        // they produce.
        EXPECT_EQ(driver, c.driver);
        EXPECT_EQ(mode, c.mode);
        EXPECT_EQ(plat::testing::WindowTitle(Handle(id)), "Windows TULO");
        const plat::SIZE client = plat::testing::ClientSize(Handle(id));
        EXPECT_EQ(client.cx, c.width);
        EXPECT_EQ(client.cy, c.height);
        const bool invalid = c.driver < 0 || c.driver > 10;
        EXPECT_EQ(graphresult(), invalid ? grInvalidDriver : grOk);
        EXPECT_EQ(graphresult(), grOk) << "graphresult clears the code";
        closegraph(id);
    }
}

// DETECT is rewritten to VGA and VGAHI, the passed mode 5 is ignored, and the window is 640 x 480.
TEST_F(WindowTest, InitgraphDetectChoosesVgaHigh) {
    int driver = DETECT, mode = 5;
    initgraph(&driver, &mode, nullptr);
    EXPECT_EQ(driver, VGA);
    EXPECT_EQ(mode, VGAHI);
    const plat::SIZE client = plat::testing::ClientSize(Handle(getcurrentwindow()));
    EXPECT_EQ(client.cx, 640);
    EXPECT_EQ(client.cy, 480);
}

TEST_F(WindowTest, InitgraphWithNullVariablesDetects) {
    // Null variables behave like DETECT and open a 640 x 480 window.
    initgraph(nullptr, nullptr, nullptr);
    const plat::SIZE client = plat::testing::ClientSize(Handle(getcurrentwindow()));
    EXPECT_EQ(client.cx, 640);
    EXPECT_EQ(client.cy, 480);
}

TEST_F(WindowTest, ManyWindowsStayOpenTogether) {
    int ids[8];
    // Each of the eight windows gets a different size and position. The check after confirms that
    // none is resized by the others.
    for (int i = 0; i < 8; ++i) ids[i] = initwindow(20 + i, 10 + i, "many", 10 * i, 0, false, false);
    for (int i = 0; i < 8; ++i) {
        const plat::SIZE client = plat::testing::ClientSize(Handle(ids[i]));
        EXPECT_EQ(client.cx, 20 + i);
        EXPECT_EQ(client.cy, 10 + i);
    }
}

}  // namespace
