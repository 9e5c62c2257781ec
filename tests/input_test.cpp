// Keyboard and mouse input, fed as the display would deliver it: the messages
// the windowing layer makes of keys, text and the mouse (virtual keys, lParam
// bits, Num Lock, system keys, the character set, MK_ flags, double clicks),
// and what a graphics window makes of them (getch and kbhit, the click queues,
// the mouse position and handlers, the named keys of event scripts).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "keyboard_internal.h"
#include "plat/testing.h"
#include "plat/windowing.h"
#include "tulo_automation.h"
#include "window_helpers.h"

using namespace plat;
namespace pt = plat::testing;

namespace {

// tulo.h names the mouse kinds too; here the platform's constants are meant.
using plat::WM_LBUTTONDBLCLK, plat::WM_LBUTTONDOWN, plat::WM_LBUTTONUP, plat::WM_MBUTTONDBLCLK, plat::WM_MBUTTONDOWN,
    plat::WM_MBUTTONUP, plat::WM_MOUSEMOVE, plat::WM_MOUSEWHEEL, plat::WM_RBUTTONDBLCLK, plat::WM_RBUTTONDOWN,
    plat::WM_RBUTTONUP;

// ---- the messages windowing makes of the user's input ----------------------------------

LRESULT PlainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Windows of two classes, with and without double clicks, owned by the test's
// thread; Take() collects the input messages queued for them, translated as a
// message loop would.
class InputMessages : public ::testing::Test {
  protected:
    static const char* Class(bool doubleClicks) {
        static const bool registered = [] {
            for (int i = 0; i < 2; ++i) {
                WNDCLASSEXA wc{};
                wc.cbSize = sizeof wc;
                wc.style = i ? CS_DBLCLKS : 0;
                wc.lpfnWndProc = PlainProc;
                wc.lpszClassName = i ? "InputTestDoubleClicks" : "InputTestPlain";
                RegisterClassExA(&wc);
            }
            return true;
        }();
        (void)registered;
        return doubleClicks ? "InputTestDoubleClicks" : "InputTestPlain";
    }
    HWND Make(bool doubleClicks) {
        HWND hwnd = CreateWindowExA(0, Class(doubleClicks), "input", WS_POPUP, 100, 50, 200, 100, nullptr, nullptr,
                                    nullptr, nullptr);
        EXPECT_NE(hwnd, nullptr);
        made_.push_back(hwnd);
        return hwnd;
    }
    void TearDown() override {
        for (HWND h : made_) DestroyWindow(h);
        Take();
    }
    std::vector<MSG> Take() {
        std::vector<MSG> out;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, WM_KEYDOWN, WM_MOUSELAST, PM_REMOVE)) {
            out.push_back(msg);
            TranslateMessage(&msg);
        }
        return out;
    }
    std::vector<HWND> made_;
};

constexpr LPARAM kExtended = LPARAM{1} << 24;
constexpr LPARAM kAltDown = LPARAM{1} << 29;
constexpr LPARAM kWasDown = LPARAM{1} << 30;
constexpr LPARAM kGoingUp = LPARAM{1} << 31;

TEST_F(InputMessages, KeysBecomeKeyMessagesWithTheirBits) {
    HWND h = Make(false);
    struct Case {
        const char* name;
        UINT modifier;  // held around the key, 0 for none
        UINT key;
        bool numLock;
        UINT message;
        WPARAM vk;
        BYTE scan;
        LPARAM flags;  // extended and Alt bits of the key-down
    };
    const Case cases[] = {
        {"Up of the cursor block", 0, VK_UP, false, WM_KEYDOWN, VK_UP, 0x48, kExtended},
        {"keypad 8 without Num Lock", 0, VK_NUMPAD0 + 8, false, WM_KEYDOWN, VK_UP, 0x48, 0},
        {"keypad 8 with Num Lock", 0, VK_NUMPAD0 + 8, true, WM_KEYDOWN, VK_NUMPAD0 + 8, 0x48, 0},
        {"keypad 5 without Num Lock", 0, VK_NUMPAD0 + 5, false, WM_KEYDOWN, VK_CLEAR, 0x4C, 0},
        {"keypad point without Num Lock", 0, VK_DECIMAL, false, WM_KEYDOWN, VK_DELETE, 0x53, 0},
        {"letter", 0, 'A', false, WM_KEYDOWN, 'A', 0x1E, 0},
        {"F1", 0, VK_F1, false, WM_KEYDOWN, VK_F1, 0x3B, 0},
        {"F10 alone", 0, VK_F10, false, WM_SYSKEYDOWN, VK_F10, 0x44, 0},
        {"Alt with a letter", VK_LMENU, 'X', false, WM_SYSKEYDOWN, 'X', 0x2D, kAltDown},
        {"AltGr (Control with Alt)", VK_LCONTROL, VK_RMENU, false, WM_KEYDOWN, VK_MENU, 0x38, kExtended},
        {"right Control", 0, VK_RCONTROL, false, WM_KEYDOWN, VK_CONTROL, 0x1D, kExtended},
        {"left Shift", 0, VK_LSHIFT, false, WM_KEYDOWN, VK_SHIFT, 0x2A, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.modifier) pt::FeedKeyDown(h, c.modifier);
        pt::FeedKeyDown(h, c.key, nullptr, c.numLock);
        pt::FeedKeyDown(h, c.key, nullptr, c.numLock);  // held: auto-repeat
        // Num Lock changing while the key is held does not change what goes up.
        pt::FeedKeyUp(h, c.key, !c.numLock);
        if (c.modifier) pt::FeedKeyUp(h, c.modifier);
        std::vector<MSG> got = Take();
        if (c.modifier) got = std::vector<MSG>(got.begin() + 1, got.end() - 1);
        ASSERT_EQ(got.size(), 3u);
        const UINT up = c.message == WM_KEYDOWN ? WM_KEYUP : WM_SYSKEYUP;
        const LPARAM bits = 1 | (LPARAM{c.scan} << 16) | c.flags;
        const UINT messages[] = {c.message, c.message, up};
        const LPARAM lParams[] = {bits, bits | kWasDown, bits | kWasDown | kGoingUp};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(got[i].message, messages[i]) << "message " << i;
            EXPECT_EQ(got[i].wParam, c.vk) << "message " << i;
            EXPECT_EQ(got[i].lParam, lParams[i]) << "message " << i;
            EXPECT_EQ(got[i].hwnd, h);
        }
    }
}

TEST_F(InputMessages, TypedTextArrivesAsOneCharacterPerByteOfTheCharacterSet) {
    HWND h = Make(false);
    struct Case {
        const char* charset;
        const char* text;
        std::vector<WPARAM> expected;
    };
    const Case cases[] = {
        {"UTF-8", "a\xC3\xA9", {'a', 0xC3, 0xA9}},         // "aé"
        {"ISO-8859-1", "a\xC3\xA9", {'a', 0xE9}},          // é is 233 there
        {"ISO-8859-1", "\xE2\x82\xAC!", {'?', '!'}},       // no euro sign in it
        {"CP1252", "\xE2\x82\xAC\xC3\xBC", {0x80, 0xFC}},  // "€ü"
        {"ISO-8859-1",
         "\xFF"
         "b",
         {'?', 'b'}},  // a stray byte is no character
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.charset) + " " + c.text);
        pt::SetInputCharset(c.charset);
        pt::FeedText(h, c.text);
        std::vector<WPARAM> chars;
        for (const MSG& m : Take()) {
            EXPECT_EQ(m.message, WM_CHAR);
            chars.push_back(m.wParam);
        }
        EXPECT_EQ(chars, c.expected);
    }
    pt::SetInputCharset(nullptr);
}

TEST_F(InputMessages, KeysWithoutTextMakeTheirCharactersOnce) {
    HWND h = Make(false);
    using Chars = std::vector<std::pair<UINT, WPARAM>>;
    struct Case {
        const char* name;
        std::vector<UINT> held;  // modifiers held around the key
        UINT key;
        const char* text;  // what the display types with the key
        Chars chars;
    };
    const Case cases[] = {
        {"Enter", {}, VK_RETURN, nullptr, {{WM_CHAR, 13}}},
        {"Backspace", {}, VK_BACK, nullptr, {{WM_CHAR, 8}}},
        {"Escape", {}, VK_ESCAPE, nullptr, {{WM_CHAR, 27}}},
        {"Control+C", {VK_LCONTROL}, 'C', nullptr, {{WM_CHAR, 3}}},
        {"letter with its text", {}, 'A', "a", {{WM_CHAR, 'a'}}},
        {"keypad 8 with its text", {}, VK_NUMPAD0 + 8, "8", {{WM_CHAR, '8'}}},
        {"AltGr+Q typing @", {VK_LCONTROL, VK_RMENU}, 'Q', "@", {{WM_CHAR, '@'}}},
        {"Alt+X", {VK_LMENU}, 'X', "x", {{WM_SYSCHAR, 'x'}}},
        {"Up", {}, VK_UP, nullptr, {}},
        {"F1", {}, VK_F1, nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (UINT key : c.held) pt::FeedKeyDown(h, key);
        pt::FeedKeyPress(h, c.key, c.text, true);
        for (UINT key : c.held) pt::FeedKeyUp(h, key);
        // Characters come from the text, queued at once, and from the
        // translation, queued as the key-down is retrieved; Take sees both.
        Chars chars;
        for (const MSG& m : Take()) {
            if (m.message == WM_CHAR || m.message == WM_SYSCHAR) chars.emplace_back(m.message, m.wParam);
        }
        EXPECT_EQ(chars, c.chars);
    }
}

TEST_F(InputMessages, MouseMessagesCarrySignedClientPointsAndFlags) {
    HWND h = Make(false);
    pt::FeedMouse(h, WM_MOUSEMOVE, -5, -300);
    pt::FeedKeyDown(h, VK_LSHIFT);
    pt::FeedMouse(h, WM_RBUTTONDOWN, 30, 40, 0, 1000);
    pt::FeedMouse(h, WM_MBUTTONDOWN, 31, 41, 0, 1000);
    pt::FeedMouse(h, WM_MOUSEMOVE, 32000, 5, MK_CONTROL);
    pt::FeedMouse(h, WM_RBUTTONUP, 32, 42, 0, 1010);
    pt::FeedKeyUp(h, VK_LSHIFT);
    pt::FeedMouse(h, WM_MBUTTONUP, 33, 43, 0, 1020);
    pt::FeedMouse(h, WM_MOUSEWHEEL, 10, 20, MAKELPARAM(0, -2 * WHEEL_DELTA));
    struct Expected {
        UINT message;
        WPARAM wParam;
        int x, y;
    };
    POINT wheel{10, 20};
    ClientToScreen(h, &wheel);
    const Expected expected[] = {
        {WM_MOUSEMOVE, 0, -5, -300},
        {WM_RBUTTONDOWN, MK_RBUTTON | MK_SHIFT, 30, 40},
        {WM_MBUTTONDOWN, MK_RBUTTON | MK_MBUTTON | MK_SHIFT, 31, 41},
        {WM_MOUSEMOVE, MK_RBUTTON | MK_MBUTTON | MK_SHIFT | MK_CONTROL, 32000, 5},
        {WM_RBUTTONUP, MK_MBUTTON | MK_SHIFT, 32, 42},
        {WM_MBUTTONUP, 0, 33, 43},
        {WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<WORD>(-2 * WHEEL_DELTA)) << 16, wheel.x, wheel.y},
    };
    std::vector<MSG> got;
    for (const MSG& m : Take()) {
        if (m.message >= WM_MOUSEFIRST) got.push_back(m);
    }
    ASSERT_EQ(got.size(), std::size(expected));
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].message, expected[i].message);
        EXPECT_EQ(got[i].wParam, expected[i].wParam);
        EXPECT_EQ(GET_X_LPARAM(got[i].lParam), expected[i].x);
        EXPECT_EQ(GET_Y_LPARAM(got[i].lParam), expected[i].y);
    }
}

TEST_F(InputMessages, SecondQuickPressNearbyIsADoubleClick) {
    struct Case {
        const char* name;
        DWORD delay;  // ms from the first press to the second
        int dx, dy;
        bool doubleClass;
        bool expected;
    };
    const Case cases[] = {
        {"same place at once", 10, 0, 0, true, true},
        {"at the time limit", 500, 0, 0, true, true},
        {"just too late", 501, 0, 0, true, false},
        {"at the rectangle's corner", 100, 2, -2, true, true},
        {"just outside sideways", 100, 3, 0, true, false},
        {"just outside downwards", 100, 0, -3, true, false},
        {"class without double clicks", 10, 0, 0, false, false},
    };
    DWORD t = 100000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND h = Make(c.doubleClass);
        pt::FeedMouse(h, WM_LBUTTONDOWN, 50, 50, 0, t);
        pt::FeedMouse(h, WM_LBUTTONUP, 50, 50, 0, t + 1);
        pt::FeedMouse(h, WM_LBUTTONDOWN, 50 + c.dx, 50 + c.dy, 0, t + c.delay);
        pt::FeedMouse(h, WM_LBUTTONUP, 50 + c.dx, 50 + c.dy, 0, t + c.delay + 1);
        std::vector<UINT> got;
        for (const MSG& m : Take()) got.push_back(m.message);
        const UINT second = c.expected ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN;
        EXPECT_EQ(got, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, second, WM_LBUTTONUP}));
        t += 10000;
    }
}

TEST_F(InputMessages, ThirdQuickPressStartsANewPair) {
    HWND h = Make(true);
    const DWORD t = 300000;
    // Left, left, left, left quickly; then right and left quickly: another button in between breaks the pair.
    const std::pair<UINT, DWORD> presses[] = {{WM_LBUTTONDOWN, t},       {WM_LBUTTONDOWN, t + 50},
                                              {WM_LBUTTONDOWN, t + 100}, {WM_LBUTTONDOWN, t + 150},
                                              {WM_RBUTTONDOWN, t + 200}, {WM_LBUTTONDOWN, t + 250}};
    for (auto [down, time] : presses) {
        pt::FeedMouse(h, down, 7, 7, 0, time);
        pt::FeedMouse(h, down + 1, 7, 7, 0, time + 1);
    }
    std::vector<UINT> got;
    for (const MSG& m : Take()) {
        if (m.message != WM_LBUTTONUP && m.message != WM_RBUTTONUP) got.push_back(m.message);
    }
    EXPECT_EQ(got, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONDOWN, WM_LBUTTONDBLCLK,
                                      WM_RBUTTONDOWN, WM_LBUTTONDOWN}));
}

// ---- what a graphics window makes of it -------------------------------------------------

bool IsKeypadDigitOrPoint(UINT key) {
    return (key >= VK_NUMPAD0 && key <= VK_NUMPAD0 + 9) || key == VK_DECIMAL;
}

class InputWindow : public window_test::WindowTest {
  protected:
    void SetUp() override {
        id_ = initwindow(160, 120, "input", 30, 40, false, false);
        ASSERT_GE(id_, 0);
        hwnd_ = window_test::Handle(id_);
        wd_ = TULO__GetWindowDataPtr(hwnd_);
    }
    // Everything getch has to give once the window thread has handled what was fed.
    std::vector<int> Drain() {
        EXPECT_TRUE(pt::Sync(hwnd_));
        std::vector<int> keys;
        while (kbhit()) keys.push_back(getch());
        return keys;
    }
    int id_ = -1;
    HWND hwnd_ = nullptr;
    WindowData* wd_ = nullptr;
};

TEST_F(InputWindow, TypedLettersComeOutInOrder) {
    pt::FeedKeyPress(hwnd_, 'A', "a");
    pt::FeedKeyPress(hwnd_, 'B', "b");
    ASSERT_TRUE(pt::Sync(hwnd_));
    EXPECT_EQ(kbhit(), 1);
    EXPECT_EQ(getch(), 97);
    EXPECT_EQ(getch(), 98);
    EXPECT_EQ(kbhit(), 0);
}

TEST_F(InputWindow, KeysQueueWhatTheClassicKeyboardGave) {
    struct Case {
        const char* name;
        UINT modifier;
        UINT key;
        const char* text;
        bool numLock;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"Up", 0, VK_UP, nullptr, false, {0, KEY_UP}},
        {"F1", 0, VK_F1, nullptr, false, {0, KEY_F1}},
        {"F9", 0, VK_F1 + 8, nullptr, false, {0, KEY_F9}},
        {"Page Down", 0, VK_NEXT, nullptr, false, {0, KEY_PGDN}},
        {"Delete", 0, VK_DELETE, nullptr, false, {0, KEY_DELETE}},
        {"F10", 0, VK_F10, nullptr, false, {}},
        {"F12", 0, VK_F12, nullptr, false, {}},
        {"Shift alone", 0, VK_LSHIFT, nullptr, false, {}},
        {"Shift+A", VK_LSHIFT, 'A', "A", false, {'A'}},
        {"Enter", 0, VK_RETURN, nullptr, false, {13}},
        {"Backspace", 0, VK_BACK, nullptr, false, {8}},
        {"Tab", 0, VK_TAB, nullptr, false, {9}},
        {"Escape", 0, VK_ESCAPE, nullptr, false, {27}},
        {"Control+A", VK_LCONTROL, 'A', nullptr, false, {1}},
        {"Control+Z", VK_RCONTROL, 'Z', nullptr, false, {26}},
        {"Alt+X", VK_LMENU, 'X', "x", false, {}},
        {"space", 0, VK_SPACE, " ", false, {' '}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.modifier) pt::FeedKeyDown(hwnd_, c.modifier);
        pt::FeedKeyPress(hwnd_, c.key, c.text, c.numLock);
        if (c.modifier) pt::FeedKeyUp(hwnd_, c.modifier);
        EXPECT_EQ(Drain(), c.expected);
    }
}

TEST_F(InputWindow, EveryKeypadKeyWithNumLockOnAndOff) {
    // What getch returns for each key of the keypad: with Num Lock on the
    // display types the key's character; with it off the digit keys and the
    // point are the cursor and editing keys of the classic keypad layout.
    struct Case {
        const char* name;
        UINT key;
        const char* text;  // what the display types with Num Lock on
        std::vector<int> numLockOn;
        std::vector<int> numLockOff;
    };
    const Case cases[] = {
        {"0", VK_NUMPAD0, "0", {'0'}, {0, KEY_INSERT}},
        {"1", VK_NUMPAD0 + 1, "1", {'1'}, {0, KEY_END}},
        {"2", VK_NUMPAD0 + 2, "2", {'2'}, {0, KEY_DOWN}},
        {"3", VK_NUMPAD0 + 3, "3", {'3'}, {0, KEY_PGDN}},
        {"4", VK_NUMPAD0 + 4, "4", {'4'}, {0, KEY_LEFT}},
        {"5", VK_NUMPAD0 + 5, "5", {'5'}, {0, KEY_CENTER}},
        {"6", VK_NUMPAD0 + 6, "6", {'6'}, {0, KEY_RIGHT}},
        {"7", VK_NUMPAD0 + 7, "7", {'7'}, {0, KEY_HOME}},
        {"8", VK_NUMPAD0 + 8, "8", {'8'}, {0, KEY_UP}},
        {"9", VK_NUMPAD0 + 9, "9", {'9'}, {0, KEY_PGUP}},
        {"point", VK_DECIMAL, ".", {'.'}, {0, KEY_DELETE}},
        // The operators type their character whatever Num Lock says.
        {"divide", VK_DIVIDE, "/", {'/'}, {'/'}},
        {"multiply", VK_MULTIPLY, "*", {'*'}, {'*'}},
        {"subtract", VK_SUBTRACT, "-", {'-'}, {'-'}},
        {"add", VK_ADD, "+", {'+'}, {'+'}},
        {"Enter", VK_RETURN, nullptr, {13}, {13}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool digitOrPoint = IsKeypadDigitOrPoint(c.key);
        pt::FeedKeyPress(hwnd_, c.key, c.text, true);
        EXPECT_EQ(Drain(), c.numLockOn) << "Num Lock on";
        pt::FeedKeyPress(hwnd_, c.key, digitOrPoint ? nullptr : c.text, false);
        EXPECT_EQ(Drain(), c.numLockOff) << "Num Lock off";
    }
}

// Every key name an event script accepts, fed as a script, and what getch
// gives for it: the named keys, their other spellings, the keypad with Num
// Lock on and off, and the function keys.
TEST_F(InputWindow, EveryNamedKeyOfTheScriptsGivesItsClassicKeys) {
    struct Case {
        const char* name;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"Return", {13}},
        {"Enter", {13}},
        {"KP_Enter", {13}},
        {"Escape", {27}},
        {"Esc", {27}},
        {"BackSpace", {8}},
        {"Tab", {9}},
        {"space", {' '}},
        {"Up", {0, KEY_UP}},
        {"Down", {0, KEY_DOWN}},
        {"Left", {0, KEY_LEFT}},
        {"Right", {0, KEY_RIGHT}},
        {"Home", {0, KEY_HOME}},
        {"End", {0, KEY_END}},
        {"Prior", {0, KEY_PGUP}},
        {"Page_Up", {0, KEY_PGUP}},
        {"PageUp", {0, KEY_PGUP}},
        {"Next", {0, KEY_PGDN}},
        {"Page_Down", {0, KEY_PGDN}},
        {"PageDown", {0, KEY_PGDN}},
        {"page_down", {0, KEY_PGDN}},  // names are compared without regard to case
        {"Insert", {0, KEY_INSERT}},
        {"Delete", {0, KEY_DELETE}},
        {"KP_0", {'0'}},
        {"KP_1", {'1'}},
        {"KP_2", {'2'}},
        {"KP_3", {'3'}},
        {"KP_4", {'4'}},
        {"KP_5", {'5'}},
        {"KP_6", {'6'}},
        {"KP_7", {'7'}},
        {"KP_8", {'8'}},
        {"KP_9", {'9'}},
        {"KP_Decimal", {'.'}},
        {"KP_Insert", {0, KEY_INSERT}},
        {"KP_End", {0, KEY_END}},
        {"KP_Down", {0, KEY_DOWN}},
        {"KP_Next", {0, KEY_PGDN}},
        {"KP_Page_Down", {0, KEY_PGDN}},
        {"KP_Left", {0, KEY_LEFT}},
        {"KP_Begin", {0, KEY_CENTER}},
        {"KP_Right", {0, KEY_RIGHT}},
        {"KP_Home", {0, KEY_HOME}},
        {"KP_Up", {0, KEY_UP}},
        {"KP_Prior", {0, KEY_PGUP}},
        {"KP_Page_Up", {0, KEY_PGUP}},
        {"KP_Delete", {0, KEY_DELETE}},
        {"KP_Add", {'+'}},
        {"KP_Subtract", {'-'}},
        {"KP_Multiply", {'*'}},
        {"KP_Divide", {'/'}},
        {"F1", {0, KEY_F1}},
        {"F2", {0, KEY_F2}},
        {"F3", {0, KEY_F3}},
        {"F4", {0, KEY_F4}},
        {"F5", {0, KEY_F5}},
        {"F6", {0, KEY_F6}},
        {"F7", {0, KEY_F7}},
        {"F8", {0, KEY_F8}},
        {"F9", {0, KEY_F9}},
        {"F10", {}},  // system keys: nothing queued
        {"F11", {}},
        {"F12", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(tulo_feed(id_, c.name), 0);
        EXPECT_EQ(Drain(), c.expected);
    }
}

TEST_F(InputWindow, CharactersAbove127ComeBackNegative) {
    pt::SetInputCharset("ISO-8859-1");
    pt::FeedText(hwnd_, "\xC3\xA9");  // é, 233
    EXPECT_EQ(Drain(), (std::vector<int>{-23}));
    // In UTF-8 one key is one value up to U+00FF; beyond, its UTF-8 bytes.
    pt::SetInputCharset("UTF-8");
    const struct {
        const char* text;
        std::vector<int> values;
    } typed[] = {
        {"\xC3\xA9", {-23}},  // é, 233
        {"\xC3\xBF\xC2\x80"
         "a",
         {-1, -128, 'a'}},                   // ÿ, U+0080, a
        {"\xE2\x82\xAC", {-30, -126, -84}},  // € as its three bytes
        {"\xC5\x91", {-59, -111}},           // ő as its two bytes
    };
    for (const auto& t : typed) {
        pt::FeedText(hwnd_, t.text);
        EXPECT_EQ(Drain(), t.values) << t.text;
    }
    // A lead byte not followed by its second half goes as it was.
    PostMessageA(hwnd_, WM_CHAR, 0xC3, 1);
    PostMessageA(hwnd_, WM_CHAR, 'b', 1);
    EXPECT_EQ(Drain(), (std::vector<int>{-61, 'b'}));
    pt::SetInputCharset(nullptr);
    // The library's handler takes the low 8 bits of any character message.
    PostMessageA(hwnd_, WM_CHAR, 0x1FF, 1);
    EXPECT_EQ(Drain(), (std::vector<int>{-1}));
}

TEST_F(InputWindow, SpecialKeyWakesAWaitingGetch) {
    auto later = std::async(std::launch::async, [this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        pt::FeedKeyPress(hwnd_, VK_F1);
    });
    EXPECT_EQ(getch(), 0);
    // Both halves were queued together: the code is there without waiting.
    EXPECT_EQ(kbhit(), 1);
    EXPECT_EQ(getch(), KEY_F1);
    EXPECT_EQ(kbhit(), 0);
    later.get();
}

// Every point getmouseclick has to give for `kind`, oldest first, until it gives -1, -1.
std::vector<std::pair<int, int>> TakeClicks(int kind) {
    std::vector<std::pair<int, int>> points;
    for (;;) {
        int x = 0, y = 0;
        getmouseclick(kind, x, y);
        if (x == -1 && y == -1) return points;
        points.emplace_back(x, y);
        if (points.size() > 10000) return points;  // never ends: a fault of its own
    }
}

TEST_F(InputWindow, GetMouseClickGivesTheLatestPointOrEveryPointInOrder) {
    // Presses far apart in time, so that none becomes a double click.
    DWORD t = 500000;
    auto press = [&](UINT down, int x, int y) {
        pt::FeedMouse(hwnd_, down, x, y, 0, t);
        pt::FeedMouse(hwnd_, down + 1, x, y, 0, t + 1);
        t += 1000;
    };
    EXPECT_EQ(ismouseclick(WM_LBUTTONDOWN), 0);
    EXPECT_EQ(TakeClicks(WM_LBUTTONDOWN), (std::vector<std::pair<int, int>>{}));

    for (int i = 0; i < 10; ++i) press(WM_LBUTTONDOWN, 10 + i, 20 - i);
    ASSERT_TRUE(pt::Sync(hwnd_));
    EXPECT_EQ(ismouseclick(WM_LBUTTONDOWN), 1);
    EXPECT_EQ(ismouseclick(WM_LBUTTONUP), 1);
    EXPECT_EQ(ismouseclick(WM_LBUTTONDBLCLK), 0);
    EXPECT_EQ(TakeClicks(WM_LBUTTONDOWN), (std::vector<std::pair<int, int>>{{19, 11}}));
    EXPECT_EQ(ismouseclick(WM_LBUTTONDOWN), 0);

    setmousequeuestatus(WM_RBUTTONDOWN, true);
    std::vector<std::pair<int, int>> expected;
    for (int i = 0; i < 10; ++i) {
        press(WM_RBUTTONDOWN, i, -i);
        expected.emplace_back(i, -i);
    }
    ASSERT_TRUE(pt::Sync(hwnd_));
    EXPECT_EQ(TakeClicks(WM_RBUTTONDOWN), expected);
    // Its button-up queue still keeps the latest only.
    EXPECT_EQ(TakeClicks(WM_RBUTTONUP), (std::vector<std::pair<int, int>>{{9, -9}}));

    // Back to the latest only: the next event replaces what is queued.
    press(WM_RBUTTONDOWN, 1, 1);
    press(WM_RBUTTONDOWN, 2, 2);
    setmousequeuestatus(WM_RBUTTONDOWN, false);
    press(WM_RBUTTONDOWN, 3, 3);
    ASSERT_TRUE(pt::Sync(hwnd_));
    EXPECT_EQ(TakeClicks(WM_RBUTTONDOWN), (std::vector<std::pair<int, int>>{{3, 3}}));

    press(WM_MBUTTONDOWN, 5, 6);
    ASSERT_TRUE(pt::Sync(hwnd_));
    clearmouseclick(WM_MBUTTONDOWN);
    EXPECT_EQ(ismouseclick(WM_MBUTTONDOWN), 0);
    EXPECT_EQ(ismouseclick(WM_MBUTTONUP), 1);
}

TEST_F(InputWindow, AQueueKeepingEveryPointKeepsTheLatest4096) {
    setmousequeuestatus(WM_MOUSEMOVE, true);
    for (int i = 0; i < 5000; ++i) pt::FeedMouse(hwnd_, WM_MOUSEMOVE, i % 160, i / 160);
    ASSERT_TRUE(pt::Sync(hwnd_));
    const auto moves = TakeClicks(WM_MOUSEMOVE);
    ASSERT_EQ(moves.size(), 4096u);
    EXPECT_EQ(moves.front(), std::make_pair(904 % 160, 904 / 160));
    EXPECT_EQ(moves.back(), std::make_pair(4999 % 160, 4999 / 160));
}

TEST_F(InputWindow, KindsOutsideTheMouseEventsHoldNothing) {
    pt::FeedMouse(hwnd_, WM_MOUSEMOVE, 3, 4);
    ASSERT_TRUE(pt::Sync(hwnd_));
    for (int kind : {0, 0x01FF, 0x020B, -1, 0x0100}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(ismouseclick(kind), 0);
        int x = 7, y = 7;
        getmouseclick(kind, x, y);
        EXPECT_EQ(x, -1);
        EXPECT_EQ(y, -1);
        clearmouseclick(kind);
        setmousequeuestatus(kind, true);
        EXPECT_FALSE(registermousehandler(kind, nullptr));
    }
    EXPECT_EQ(ismouseclick(WM_MOUSEMOVE), 1);
}

TEST_F(InputWindow, DoubleClicksGoToTheirOwnKind) {
    struct Case {
        UINT down;
        int doubleKind;
    };
    const Case cases[] = {
        {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}, {WM_RBUTTONDOWN, WM_RBUTTONDBLCLK}, {WM_MBUTTONDOWN, WM_MBUTTONDBLCLK}};
    DWORD t = 700000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.doubleKind);
        pt::FeedMouse(hwnd_, c.down, 40, 50, 0, t);
        pt::FeedMouse(hwnd_, c.down + 1, 40, 50, 0, t + 10);
        pt::FeedMouse(hwnd_, c.down, 41, 51, 0, t + 100);
        pt::FeedMouse(hwnd_, c.down + 1, 41, 51, 0, t + 110);
        t += 10000;
        ASSERT_TRUE(pt::Sync(hwnd_));
        EXPECT_EQ(TakeClicks(c.doubleKind), (std::vector<std::pair<int, int>>{{41, 51}}));
        EXPECT_EQ(TakeClicks(static_cast<int>(c.down)), (std::vector<std::pair<int, int>>{{40, 50}}));
        for (const Case& other : cases) {
            if (other.doubleKind != c.doubleKind) {
                EXPECT_EQ(ismouseclick(other.doubleKind), 0);
            }
        }
    }
}

std::mutex g_handledLock;
std::vector<std::pair<int, int>> g_handled;
std::vector<DWORD> g_handlerThreads;
void RecordEvent(int x, int y) {
    std::lock_guard<std::mutex> guard(g_handledLock);
    g_handled.emplace_back(x, y);
    g_handlerThreads.push_back(GetCurrentThreadId());
}

TEST_F(InputWindow, HandlersGetEachEventOnTheWindowThreadAndTheEventIsQueuedToo) {
    {
        std::lock_guard<std::mutex> guard(g_handledLock);
        g_handled.clear();
        g_handlerThreads.clear();
    }
    ASSERT_TRUE(registermousehandler(WM_MOUSEMOVE, RecordEvent));
    ASSERT_TRUE(registermousehandler(WM_LBUTTONUP, RecordEvent));
    pt::FeedMouse(hwnd_, WM_MOUSEMOVE, -5, -300);
    pt::FeedMouse(hwnd_, WM_MOUSEMOVE, 12, 34);
    pt::FeedMouse(hwnd_, WM_LBUTTONDOWN, 13, 35, 0, 900000);
    pt::FeedMouse(hwnd_, WM_LBUTTONUP, 14, 36, 0, 900001);
    ASSERT_TRUE(pt::Sync(hwnd_));
    ASSERT_TRUE(registermousehandler(WM_MOUSEMOVE, nullptr));
    pt::FeedMouse(hwnd_, WM_MOUSEMOVE, 1, 2);
    ASSERT_TRUE(pt::Sync(hwnd_));
    std::lock_guard<std::mutex> guard(g_handledLock);
    EXPECT_EQ(g_handled, (std::vector<std::pair<int, int>>{{-5, -300}, {12, 34}, {14, 36}}));
    for (DWORD thread : g_handlerThreads) {
        EXPECT_EQ(thread, wd_->threadId);
        EXPECT_NE(thread, GetCurrentThreadId());
    }
    EXPECT_EQ(TakeClicks(WM_LBUTTONUP), (std::vector<std::pair<int, int>>{{14, 36}}));
    EXPECT_EQ(TakeClicks(WM_MOUSEMOVE), (std::vector<std::pair<int, int>>{{1, 2}}));
}

// What a handler saw when it called the mouse functions for its own event.
struct Seen {
    int x, y, mouseX, mouseY, clicked, takenX, takenY;
    bool operator==(const Seen&) const = default;
};
std::vector<Seen> g_seen;
void CallMouseFunctions(int x, int y) {
    Seen seen{x, y, mousex(), mousey(), ismouseclick(WM_LBUTTONDOWN), 0, 0};
    getmouseclick(WM_LBUTTONDOWN, seen.takenX, seen.takenY);
    std::lock_guard<std::mutex> guard(g_handledLock);
    g_seen.push_back(seen);
}

TEST_F(InputWindow, AHandlerMayCallTheMouseFunctionsForItsOwnEvent) {
    {
        std::lock_guard<std::mutex> guard(g_handledLock);
        g_seen.clear();
    }
    ASSERT_TRUE(registermousehandler(WM_LBUTTONDOWN, CallMouseFunctions));
    pt::FeedMouse(hwnd_, WM_LBUTTONDOWN, 21, 43, 0, 900000);
    pt::FeedMouse(hwnd_, WM_LBUTTONUP, 21, 43, 0, 900001);
    pt::FeedMouse(hwnd_, WM_LBUTTONDOWN, 5, 6, 0, 902000);
    if (!pt::Sync(hwnd_)) {
        // The window thread is stuck in the handler for good: no window can
        // close, so the program ends here rather than hang.
        ADD_FAILURE() << "the window thread did not come back from the handler";
        std::fflush(nullptr);
        std::_Exit(1);
    }
    {
        std::lock_guard<std::mutex> guard(g_handledLock);
        // The event is queued and the position set before the handler runs.
        EXPECT_EQ(g_seen, (std::vector<Seen>{{21, 43, 21, 43, 1, 21, 43}, {5, 6, 5, 6, 1, 5, 6}}));
    }
    EXPECT_EQ(ismouseclick(WM_LBUTTONDOWN), 0) << "the handler took its clicks";
    EXPECT_EQ(mousex(), 5);
}

TEST_F(InputWindow, MouseXAndYFollowTheLastEventInClientCoordinates) {
    EXPECT_EQ(mousex(), 0);
    EXPECT_EQ(mousey(), 0);
    const struct {
        UINT message;
        int x, y;
    } events[] = {{WM_MOUSEMOVE, 12, 34}, {WM_MOUSEMOVE, -5, -300}, {WM_RBUTTONDOWN, 150, 110}};
    for (const auto& e : events) {
        pt::FeedMouse(hwnd_, e.message, e.x, e.y);
        ASSERT_TRUE(pt::Sync(hwnd_));
        EXPECT_EQ(mousex(), e.x);
        EXPECT_EQ(mousey(), e.y);
    }
    // The wheel's queued point is on the screen, as the system gives it; the
    // last position stays a client point.
    pt::FeedMouse(hwnd_, WM_MOUSEWHEEL, 10, 20, MAKELPARAM(0, WHEEL_DELTA));
    ASSERT_TRUE(pt::Sync(hwnd_));
    EXPECT_EQ(mousex(), 10);
    EXPECT_EQ(mousey(), 20);
    POINT screen{10, 20};
    ClientToScreen(hwnd_, &screen);
    ASSERT_NE(screen.x, 10);
    EXPECT_EQ(TakeClicks(WM_MOUSEWHEEL), (std::vector<std::pair<int, int>>{{screen.x, screen.y}}));
    // graphdefaults starts the position again.
    graphdefaults();
    EXPECT_EQ(mousex(), 0);
    EXPECT_EQ(mousey(), 0);
}

TEST_F(InputWindow, MouseMessagesWithoutARecordAreNotRecorded) {
    // A window of the library's class whose record is not stored yet, as
    // while the window thread is still creating it.
    HWND bare = CreateWindowExA(0, "TULOLibrary", "bare", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(bare, nullptr);
    for (UINT m = WM_MOUSEFIRST; m <= WM_MOUSELAST; ++m) {
        EXPECT_EQ(SendMessageA(bare, m, 0, MAKELPARAM(3, 4)), m == WM_LBUTTONDBLCLK ? 1 : 0);
    }
    pt::FeedKeyPress(bare, 'A', "a");
    MSG msg;
    while (PeekMessageA(&msg, bare, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    DestroyWindow(bare);
    ASSERT_TRUE(pt::Sync(hwnd_));
    for (const auto& queue : wd_->clickQueues) EXPECT_TRUE(queue.empty());
    EXPECT_EQ(kbhit(), 0);
}

}  // namespace
