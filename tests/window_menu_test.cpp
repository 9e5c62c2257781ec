// The window menu: what it lists, Alt+Space, F10, Shift+F10, the Menu key and
// a right click on the caption opening it, the chosen entry reaching the
// window as WM_SYSCOMMAND, moving the window with the keys, and the keyboard
// and pointer rules of the list it shows.
#include <gtest/gtest.h>

#include "display/display.h"
#include "platform_window_support.h"
#include "windowing/list_popup.h"

using namespace plat;
namespace pt = plat::testing;

namespace {

std::vector<std::string> Listed(const pt::MenuOpening& menu) {
    std::vector<std::string> texts;
    for (const auto& e : menu.entries) texts.push_back(e.flags & MF_SEPARATOR ? "-" : e.text);
    return texts;
}

void AltSpace(HWND hwnd) {
    pt::FeedKeyDown(hwnd, VK_LMENU);
    pt::FeedKeyPress(hwnd, VK_SPACE, " ");
    pt::FeedKeyUp(hwnd, VK_LMENU);
}

std::vector<WPARAM> OwnCommands(window_support::Record& record) {
    std::vector<WPARAM> ids;
    for (const auto& m : record.Messages(WM_SYSCOMMAND)) {
        if (m.wParam < 0xF000) ids.push_back(m.wParam);
    }
    return ids;
}

TEST(WindowMenu, AltSpaceListsTheEntriesAndSendsTheChosenOne) {
    pt::ResetMenus();
    window_support::WindowThread w("menu");
    HMENU menu = GetSystemMenu(w.hwnd, FALSE);
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, 7, "Seven");
    AppendMenuA(menu, MF_GRAYED, 8, "Eight");
    pt::QueueMenuChoice(7);
    pt::QueueMenuChoice(8);  // greyed: never carried out
    pt::QueueMenuCancel();
    for (int i = 0; i < 3; ++i) {
        AltSpace(w.hwnd);
        ASSERT_TRUE(pt::Sync(w.hwnd));
    }
    ASSERT_TRUE(pt::Sync(w.hwnd));  // the posted command

    const auto menus = pt::OpenedMenus();
    ASSERT_EQ(menus.size(), 3u);
    EXPECT_EQ(menus[0].hwnd, w.hwnd);
    EXPECT_EQ(Listed(menus[0]), (std::vector<std::string>{"Move", "-", "Close", "-", "Seven", "Eight"}))
        << "no minimise entry without a minimise box, nor on the in-memory display";
    EXPECT_EQ(OwnCommands(w.record), std::vector<WPARAM>{7});
    EXPECT_TRUE(w.record.Messages(WM_CHAR).empty()) << "the space of Alt+Space is no character";
    pt::ResetMenus();
}

TEST(WindowMenu, F10ShiftF10AndTheMenuKeyOpenItOncePerPress) {
    pt::ResetMenus();
    window_support::WindowThread w("keys");
    pt::FeedKeyPress(w.hwnd, VK_F10);
    pt::FeedKeyDown(w.hwnd, VK_LSHIFT);
    pt::FeedKeyPress(w.hwnd, VK_F10);
    pt::FeedKeyUp(w.hwnd, VK_LSHIFT);
    pt::FeedKeyPress(w.hwnd, VK_APPS);
    pt::FeedKeyDown(w.hwnd, VK_F10);
    pt::FeedKeyDown(w.hwnd, VK_F10);  // held: the repeat opens nothing more
    pt::FeedKeyUp(w.hwnd, VK_F10);
    pt::FeedKeyPress(w.hwnd, VK_F1 + 8);  // F9, an ordinary function key, opens nothing
    ASSERT_TRUE(pt::Sync(w.hwnd));
    EXPECT_EQ(pt::OpenedMenus().size(), 4u);
    EXPECT_TRUE(w.record.Messages(WM_CHAR).empty());
    pt::ResetMenus();
}

TEST(WindowMenu, ARightClickOpensItOverTheCaptionOnly) {
    pt::ResetMenus();
    window_support::WindowThread w("caption");
    RECT outer;
    GetWindowRect(w.hwnd, &outer);
    display::NoteFrameRightClick(w.hwnd, outer.left + 20, outer.top + 10, 0);  // the caption
    display::NoteFrameRightClick(w.hwnd, outer.left + 20, outer.top + 40, 0);  // the client area
    display::NoteFrameRightClick(w.hwnd, outer.left - 5, outer.top + 10, 0);   // beside the window
    PostMessageA(w.hwnd, WM_NCRBUTTONUP, HTCAPTION, MAKELPARAM(outer.left + 20, outer.top + 10));
    ASSERT_TRUE(pt::Sync(w.hwnd));
    EXPECT_EQ(pt::OpenedMenus().size(), 2u);
    EXPECT_TRUE(OwnCommands(w.record).empty()) << "nothing queued: the menu was cancelled";
    pt::ResetMenus();
}

// Move, chosen in the menu: each arrow key moves the window 10 pixels, Return
// leaves it there, Escape puts it back where it was.
TEST(WindowMenu, MoveFollowsTheArrowKeysAndEscapePutsTheWindowBack) {
    pt::ResetMenus();
    window_support::WindowThread w("move");
    RECT start;
    ASSERT_TRUE(GetWindowRect(w.hwnd, &start));
    const struct {
        std::vector<UINT> keys;
        int dx, dy;  // from where the window was when Move began
    } cases[] = {
        {{VK_RIGHT, VK_RIGHT, VK_DOWN, VK_ESCAPE}, 0, 0},
        {{VK_LEFT, VK_UP, VK_UP, VK_RETURN}, -10, -20},
        {{VK_DOWN, VK_RIGHT, VK_ESCAPE}, 0, 0},  // back to where this move began, not the first place
    };
    RECT before = start;
    for (const auto& c : cases) {
        pt::QueueMenuChoice(SC_MOVE);
        AltSpace(w.hwnd);
        ASSERT_TRUE(pt::Sync(w.hwnd));
        ASSERT_TRUE(pt::Sync(w.hwnd));  // the posted command: the window is moving
        RECT r;
        for (UINT key : c.keys) {
            pt::FeedKeyPress(w.hwnd, key, nullptr);
            ASSERT_TRUE(pt::Sync(w.hwnd));
        }
        ASSERT_TRUE(GetWindowRect(w.hwnd, &r));
        EXPECT_EQ(r.left, before.left + c.dx) << "key " << c.keys.back();
        EXPECT_EQ(r.top, before.top + c.dy) << "key " << c.keys.back();
        EXPECT_EQ(r.right - r.left, start.right - start.left);
        EXPECT_EQ(r.bottom - r.top, start.bottom - start.top);
        before = r;
    }
    // The move has ended: arrow keys reach the window again and move nothing.
    pt::FeedKeyPress(w.hwnd, VK_RIGHT, nullptr);
    ASSERT_TRUE(pt::Sync(w.hwnd));
    RECT r;
    ASSERT_TRUE(GetWindowRect(w.hwnd, &r));
    EXPECT_EQ(r.left, before.left);
    EXPECT_EQ(w.record.Messages(WM_KEYDOWN).size(), 1u) << "the keys of a move are the move's own";
    pt::ResetMenus();
}

TEST(ListRules, KeysMoveOverSeparatorsAndDisabledItemsAndAnswer) {
    using win::ListItem;
    using Action = win::ListModel::Action;
    win::ListModel list({ListItem{"Alpha"}, ListItem{{}, true}, ListItem{"Beta", false, false}, ListItem{"Charlie"},
                         ListItem{"Delta"}, ListItem{"Dog"}, ListItem{{}, true}},
                        -1);
    const struct {
        UINT key;
        int highlighted;
        Action action;
    } steps[] = {
        {VK_RETURN, -1, Action::None},  // nothing highlighted yet
        {VK_DOWN, 0, Action::None},    {VK_DOWN, 3, Action::None},     {VK_DOWN, 4, Action::None},
        {VK_DOWN, 5, Action::None},    {VK_DOWN, 0, Action::None},  // wraps
        {VK_UP, 5, Action::None},      {VK_HOME, 0, Action::None},     {VK_END, 5, Action::None},
        {'D', 4, Action::None},        {'D', 5, Action::None},  // two items start with D
        {'C', 3, Action::Choose},                               // the only one with C
        {'Z', 3, Action::None},        {VK_RETURN, 3, Action::Choose}, {VK_ESCAPE, 3, Action::Cancel},
        {VK_MENU, 3, Action::None},  // Alt does not close the list
    };
    for (const auto& s : steps) {
        EXPECT_EQ(list.Key(s.key), s.action) << "key " << s.key;
        EXPECT_EQ(list.highlighted(), s.highlighted) << "key " << s.key;
    }
    const int item = win::ListModel::kItemHeight, line = win::ListModel::kSeparatorHeight;
    const struct {
        int y;
        int item;
    } points[] = {{-1, -1},
                  {0, 0},
                  {item - 1, 0},
                  {item, -1},
                  {item + line, -1},  // disabled
                  {2 * item + line, 3},
                  {5 * item + 2 * line, -1}};
    for (const auto& p : points) EXPECT_EQ(list.ItemAt(p.y), p.item) << "y " << p.y;
    list.Highlight(1);
    EXPECT_EQ(list.highlighted(), -1) << "a separator is never highlighted";
}

}  // namespace
