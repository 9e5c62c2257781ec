// Windowing on one thread: classes, sizes and metrics, hit testing, message
// order, key translation, painting and its clipping, window DCs, menus,
// message boxes, and what stale handles get.
#include <gtest/gtest.h>

#include "plat/gdi.h"
#include "platform_window_support.h"

using namespace plat;

namespace {

// A window of the recording class owned by the test's thread.
class OwnWindow : public ::testing::Test {
  protected:
    // Every window made here shares the one record_ and is kept in made_ for TearDown.
    HWND Make(DWORD style, int x, int y, int w, int h, const char* title = "own") {
        HWND hwnd = CreateWindowExA(0, window_support::TestClass(), title, style, x, y, w, h, nullptr, nullptr, nullptr,
                                    nullptr);
        EXPECT_NE(hwnd, nullptr);
        if (hwnd) {
            SetWindowLongA(hwnd, GWL_USERDATA, reinterpret_cast<LONG_PTR>(&record_));
            made_.push_back(hwnd);
        }
        return hwnd;
    }
    // Windows are destroyed and the queue drained, so leftover paints and posted messages cannot
    // reach the next test.
    void TearDown() override {
        for (HWND h : made_) DestroyWindow(h);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    // Retrieves and dispatches everything queued, paints included.
    void Pump() {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    window_support::Record record_;
    std::vector<HWND> made_;
};

TEST_F(OwnWindow, ClientAreaIsOuterSizeLessFrameAndCaption) {
    struct Case {
        DWORD style;
        bool caption;
        int frame;
    };
    // The frame of 3 and caption of 23 match the system metrics checked below; WS_POPUP alone has
    // no frame.
    const Case cases[] = {
        {WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, true, 3},
        {WS_POPUP | WS_DLGFRAME, false, 3},
        {WS_POPUP, false, 0},
    };
    for (const Case& c : cases) {
        const int captionHeight = c.caption ? 23 : 0;
        // The outer size is chosen so the client area comes out at exactly 640 x 480.
        HWND h = Make(c.style, 7, 9, 640 + 2 * c.frame, 480 + 2 * c.frame + captionHeight);
        RECT client, outer;
        ASSERT_TRUE(GetClientRect(h, &client));
        ASSERT_TRUE(GetWindowRect(h, &outer));
        EXPECT_EQ(client.right, 640) << c.style;
        EXPECT_EQ(client.bottom, 480) << c.style;
        EXPECT_EQ(outer.left, 7);
        EXPECT_EQ(outer.top, 9);
        EXPECT_EQ(plat::testing::HasCaption(h), c.caption);
        POINT origin{0, 0};
        ClientToScreen(h, &origin);
        EXPECT_EQ(origin.x, 7 + c.frame);
        EXPECT_EQ(origin.y, 9 + c.frame + captionHeight);
    }
}

TEST(Windowing, SystemMetricsOfTheHeadlessScreen) {
    const std::pair<int, int> cases[] = {{SM_CXSCREEN, 1920}, {SM_CYSCREEN, 1080}, {SM_CYCAPTION, 23},
                                         {SM_CXDLGFRAME, 3},  {SM_CYDLGFRAME, 3},  {SM_CXDOUBLECLK, 4},
                                         {SM_CYDOUBLECLK, 4}, {12345, 0}};
    for (auto [index, value] : cases) EXPECT_EQ(GetSystemMetrics(index), value) << index;
}

TEST_F(OwnWindow, HitTestNamesClientCaptionBorderAndOutside) {
    HWND h = Make(WS_CAPTION | WS_SYSMENU, 100, 200, 106, 129);  // client 100 x 100 at (103, 226)
    HWND popup = Make(WS_POPUP | WS_DLGFRAME, 0, 0, 16, 16);     // client 10 x 10 at (3, 3)
    struct Case {
        HWND hwnd;
        int x, y;
        LRESULT expected;
    };
    // The outer rectangle of h spans 100 to 205 across and 200 to 328 down: (202, 325) is the last
    // client pixel, rows 203 to 225 are the caption, and (206, 250) and (99, 250) sit just
    // outside.
    const Case cases[] = {
        {h, 103, 226, HTCLIENT}, {h, 202, 325, HTCLIENT}, {h, 150, 210, HTCAPTION}, {h, 101, 250, HTBORDER},
        {h, 150, 201, HTBORDER}, {h, 205, 328, HTBORDER}, {h, 206, 250, HTNOWHERE}, {h, 99, 250, HTNOWHERE},
        {popup, 5, 5, HTCLIENT}, {popup, 1, 5, HTBORDER}, {popup, 5, 14, HTBORDER}, {popup, -1, 0, HTNOWHERE},
    };
    for (const Case& c : cases) {
        // MAKELPARAM packs the screen x into the low word and y into the high word.
        EXPECT_EQ(DefWindowProcA(c.hwnd, WM_NCHITTEST, 0, MAKELPARAM(c.x, c.y)), c.expected)
            << "at (" << c.x << ", " << c.y << ")";
    }
}

TEST_F(OwnWindow, PostedMessagesComeFirstThenQuitThenPaint) {
    HWND h = Make(WS_POPUP, 0, 0, 20, 20);
    ShowWindow(h, SW_SHOW);
    // The quit is posted before the two user messages, yet both of them come out first.
    PostQuitMessage(3);
    PostMessageA(h, WM_USER, 1, 0);
    PostMessageA(h, WM_USER, 2, 0);
    MSG msg;
    ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), TRUE);
    EXPECT_EQ(msg.message, WM_USER);
    EXPECT_EQ(msg.wParam, 1u);
    ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), TRUE);
    EXPECT_EQ(msg.wParam, 2u);
    // The quit gives FALSE, with its exit code 3 in wParam.
    EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), FALSE);
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 3u);
    // The paint from ShowWindow comes only after the posted messages and the quit.
    ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), TRUE);
    EXPECT_EQ(msg.message, WM_PAINT);
    EXPECT_EQ(msg.hwnd, h);
    // WM_PAINT stays until the update area is validated.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_PAINT);
    ValidateRect(h, nullptr);
    // After ValidateRect no paint is pending and nothing else is queued.
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(OwnWindow, TranslateMakesCharactersOnlyForKeysWithoutText) {
    HWND h = Make(WS_POPUP, 0, 0, 10, 10);
    struct Case {
        bool ctrl;
        UINT vk;
        WPARAM expected;  // 0: no WM_CHAR
    };
    const Case cases[] = {
        {false, VK_RETURN, 13}, {false, VK_BACK, 8}, {false, VK_TAB, 9},  {false, VK_ESCAPE, 27}, {true, 'A', 1},
        {true, 'Z', 26},        {false, 'A', 0},     {false, VK_LEFT, 0}, {false, VK_F1, 0},      {true, VK_ESCAPE, 27},
    };
    for (const Case& c : cases) {
        // lParam 1 is a repeat count of one; the key-up's 0xC0000001 also sets the previous-state
        // and transition bits.
        if (c.ctrl) PostMessageA(h, WM_KEYDOWN, VK_CONTROL, 1);
        PostMessageA(h, WM_KEYDOWN, c.vk, 1);
        if (c.ctrl) PostMessageA(h, WM_KEYUP, VK_CONTROL, static_cast<LPARAM>(0xC0000001u));
        std::vector<WPARAM> chars;
        MSG msg;
        // The filter WM_KEYDOWN to WM_CHAR takes in key-down, key-up and character messages, so
        // each WM_CHAR that TranslateMessage posts is picked up by this same loop.
        while (PeekMessageA(&msg, nullptr, WM_KEYDOWN, WM_CHAR, PM_REMOVE)) {
            if (msg.message == WM_CHAR) chars.push_back(msg.wParam);
            TranslateMessage(&msg);
        }
        if (c.expected) {
            ASSERT_EQ(chars.size(), 1u) << "vk " << c.vk;
            EXPECT_EQ(chars[0], c.expected) << "vk " << c.vk;
        } else {
            EXPECT_TRUE(chars.empty()) << "vk " << c.vk;
        }
    }
    // The Control key-up retrieved last leaves the key state released.
    EXPECT_EQ(GetKeyState(VK_CONTROL) & 0x8000, 0);
}

TEST_F(OwnWindow, PaintDcIsClippedToTheUpdateRectangle) {
    HWND h = Make(WS_POPUP, 0, 0, 40, 30);
    ShowWindow(h, SW_SHOW);
    Pump();
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    record_.handler = [white](HWND hwnd, UINT m, WPARAM, LPARAM, LRESULT&) {
        if (m != WM_PAINT) return false;
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT all{0, 0, 40, 30};
        FillRect(dc, &all, white);  // the clip keeps it inside the update area
        EndPaint(hwnd, &ps);
        return true;
    };
    RECT r{5, 6, 9, 8};
    InvalidateRect(h, &r, FALSE);
    UpdateWindow(h);  // paints now: a paint requested within a frame of the last one would wait for the next frame
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
            const bool inside = x >= 5 && x < 9 && y >= 6 && y < 8;
            // Though the handler filled all 40 x 30 pixels, only the 4 x 2 update rectangle turns
            // white; every other pixel stays 0.
            ASSERT_EQ(plat::testing::ScreenPixel(h, x, y), inside ? 0xFFFFFFu : 0u)
                << "first wrong pixel (" << x << ", " << y << ")";
        }
    }
    DeleteObject(white);
}

TEST_F(OwnWindow, InvalidatingReportsTheUpdateAreaItLeaves) {
    HWND h = Make(WS_POPUP, 0, 0, 40, 30);  // hidden: nothing paints meanwhile
    struct Case {
        RECT add;
        bool whole;
        RECT pending;
    } cases[] = {
        {{5, 6, 9, 8}, false, {5, 6, 9, 8}},
        {{-10, 20, 3, 50}, false, {0, 6, 9, 30}},      // clipped to the client area, then joined
        {{100, 100, 120, 120}, false, {0, 6, 9, 30}},  // outside: nothing added
        {{}, true, {0, 0, 40, 30}},
    };
    for (const Case& c : cases) {
        // The output is preset to non-zero values so a call that left it untouched would fail.
        RECT pending{1, 1, 1, 1};
        EXPECT_TRUE(InvalidateAndGetUpdateRect(h, c.whole ? nullptr : &c.add, &pending));
        EXPECT_EQ(pending.left, c.pending.left);
        EXPECT_EQ(pending.top, c.pending.top);
        EXPECT_EQ(pending.right, c.pending.right);
        EXPECT_EQ(pending.bottom, c.pending.bottom);
    }
    ValidateRect(h, nullptr);
    RECT outside{50, 50, 60, 60}, pending{1, 1, 1, 1};
    // The call still succeeds when the added rectangle lies outside and nothing is pending.
    EXPECT_TRUE(InvalidateAndGetUpdateRect(h, &outside, &pending));
    EXPECT_TRUE(pending.left == 0 && pending.top == 0 && pending.right == 0 && pending.bottom == 0)
        << "no update area: empty";
}

TEST_F(OwnWindow, WindowDcDrawsOnTheScreenAlsoWithoutClientArea) {
    HWND h = Make(WS_POPUP, 0, 0, 8, 8);
    HDC dc = GetDC(h);
    ASSERT_NE(dc, nullptr);
    EXPECT_TRUE(SetPixelV(dc, 2, 3, RGB(0, 0, 255)));
    // The first release gives 1; the second, below, gives 0 because the DC is already returned.
    EXPECT_EQ(ReleaseDC(h, dc), 1);
    EXPECT_EQ(plat::testing::ScreenPixel(h, 2, 3), 0x0000FFu);
    EXPECT_EQ(ReleaseDC(h, dc), 0);  // already given back

    // A 6 x 6 window with a frame of 3 on each side leaves a 0 x 0 client area, yet GetDC still
    // hands out a DC.
    HWND empty = Make(WS_POPUP | WS_DLGFRAME, 0, 0, 6, 6);  // frame only: 0 x 0 client
    HDC emptyDc = GetDC(empty);
    ASSERT_NE(emptyDc, nullptr);
    SetPixelV(emptyDc, 0, 0, RGB(1, 2, 3));
    EXPECT_EQ(ReleaseDC(empty, emptyDc), 1);
    EXPECT_EQ(plat::testing::ClientSize(empty).cx, 0);
}

TEST_F(OwnWindow, SystemMenuRecordsAppendedEntries) {
    HWND h = Make(WS_CAPTION | WS_SYSMENU, 0, 0, 50, 50);
    HMENU menu = GetSystemMenu(h, FALSE);
    ASSERT_NE(menu, nullptr);
    // Repeat calls return the same menu, so appended entries persist on the window.
    EXPECT_EQ(GetSystemMenu(h, FALSE), menu);
    EXPECT_TRUE(AppendMenuA(menu, MF_SEPARATOR, 0, nullptr));
    EXPECT_TRUE(AppendMenuA(menu, MF_STRING, 4, "Save image as..."));
    auto entries = plat::testing::SystemMenuEntries(h);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].flags, MF_SEPARATOR);
    EXPECT_EQ(entries[1].id, 4u);
    EXPECT_EQ(entries[1].text, "Save image as...");
    // A window handle passed as a menu is refused.
    EXPECT_FALSE(AppendMenuA(reinterpret_cast<HMENU>(h), MF_STRING, 1, "x"));
}

TEST(Windowing, ClassesAreUniqueAndCannotGoWhileWindowsExist) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "UniqueClass";
    ASSERT_NE(RegisterClassExA(&wc), 0);
    wc.lpszClassName = "uniqueclass";
    // Class names match regardless of case, so "uniqueclass" collides with "UniqueClass".
    EXPECT_EQ(RegisterClassExA(&wc), 0);
    EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
    HWND h = CreateWindowExA(0, "UniqueClass", "", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(h, nullptr);
    // A window's GWL_USERDATA starts at 0.
    EXPECT_EQ(GetWindowLongA(h, GWL_USERDATA), 0);
    EXPECT_FALSE(UnregisterClassA("UniqueClass", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_CLASS_HAS_WINDOWS);
    EXPECT_TRUE(DestroyWindow(h));
    EXPECT_TRUE(UnregisterClassA("UniqueClass", nullptr));
    // Once unregistered, the class name can no longer be used to create a window.
    EXPECT_EQ(CreateWindowExA(0, "UniqueClass", "", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
}

TEST(Windowing, StaleAndForeignHandlesFailCleanly) {
    HWND h =
        CreateWindowExA(0, window_support::TestClass(), "", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(DestroyWindow(h));
    // A made-up handle value, checked alongside a destroyed one.
    HWND bogus = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x1234));
    for (HWND stale : {h, bogus}) {
        RECT r;
        PAINTSTRUCT ps;
        EXPECT_FALSE(IsWindow(stale));
        EXPECT_FALSE(PostMessageA(stale, WM_USER, 0, 0));
        EXPECT_EQ(SendMessageA(stale, WM_USER, 0, 0), 0);
        EXPECT_FALSE(InvalidateRect(stale, nullptr, FALSE));
        RECT pending{1, 1, 1, 1};
        EXPECT_FALSE(InvalidateAndGetUpdateRect(stale, nullptr, &pending));
        // The pending rectangle is zeroed even when the call fails.
        EXPECT_EQ(pending.right, 0);
        EXPECT_FALSE(GetClientRect(stale, &r));
        EXPECT_EQ(GetWindowLongA(stale, GWL_USERDATA), 0);
        EXPECT_EQ(BeginPaint(stale, &ps), nullptr);
        EXPECT_EQ(GetDC(stale), nullptr);
        EXPECT_FALSE(DestroyWindow(stale));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    }
    MSG msg;
    // A bad window filter makes GetMessageA return -1, not FALSE, so a loop that only stops on 0
    // would keep going.
    EXPECT_EQ(GetMessageA(&msg, bogus, 0, 0), -1);
}

TEST(Windowing, HeadlessMessageBoxWritesTheTextAndReturnsAtOnce) {
    ::testing::internal::CaptureStderr();
    // Without a screen the box prints "caption: text" and a newline to stderr and returns IDOK
    // without waiting.
    EXPECT_EQ(MessageBoxA(nullptr, "File not found", "Error", MB_ICONERROR), IDOK);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Error: File not found\n");
}

}  // namespace
