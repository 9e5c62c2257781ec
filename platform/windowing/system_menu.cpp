// The window menu: what it lists (the window's own entries, as the display
// supports them, then the entries appended to GetSystemMenu), showing it as a
// list pop-up at a point, and posting the chosen entry to the window as
// WM_SYSCOMMAND. On the in-memory display the answer comes from a queue that
// tests fill (plat/testing.h), so a menu never waits for a user who is not there.
#include "windowing/system_menu.h"

#include <deque>
#include <mutex>
#include <optional>

#include "display/display.h"
#include "windowing/list_popup.h"
#include "windowing/windowing_internal.h"

namespace plat::win {

namespace {

struct HeadlessMenus {
    std::mutex lock;
    std::deque<std::optional<UINT>> answers;  // nullopt: cancel
    std::vector<testing::MenuOpening> openings;
};

HeadlessMenus& Headless() {
    static auto* menus = new HeadlessMenus;  // never destroyed: a window thread may outlive exit()
    return *menus;
}

bool Selectable(const testing::MenuEntry& e) {
    return !(e.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED));
}

}  // namespace

std::vector<testing::MenuEntry> SystemMenuOf(HWND hwnd) {
    auto window = Find(hwnd);
    if (!window) return {};
    DWORD style;
    std::vector<testing::MenuEntry> appended;
    {
        std::lock_guard<std::mutex> guard(Reg().lock);
        style = window->style;
        appended = window->systemMenu;
    }
    std::vector<testing::MenuEntry> entries;
    if ((style & WS_MINIMIZEBOX) && display::Current().CanMinimize()) {
        entries.push_back({MF_STRING, SC_MINIMIZE, "Minimize"});
        entries.push_back({MF_SEPARATOR, 0, {}});
    }
    entries.push_back({MF_STRING, SC_CLOSE, "Close"});
    entries.insert(entries.end(), appended.begin(), appended.end());
    return entries;
}

void TrackSystemMenu(HWND hwnd, POINT at, bool byKeyboard) {
    const std::vector<testing::MenuEntry> entries = SystemMenuOf(hwnd);
    if (entries.empty()) return;
    std::optional<UINT> chosen;
    if (display::Current().IsHeadless()) {
        auto& headless = Headless();
        std::lock_guard<std::mutex> guard(headless.lock);
        headless.openings.push_back({hwnd, entries});
        if (!headless.answers.empty()) {
            chosen = headless.answers.front();
            headless.answers.pop_front();
        }
        // Only an entry the menu lists, and can be chosen, is carried out.
        if (chosen) {
            bool listed = false;
            for (const auto& e : entries) listed = listed || (Selectable(e) && e.id == *chosen);
            if (!listed) chosen.reset();
        }
    } else {
        ListPopup popup;
        popup.owner = hwnd;
        popup.at = at;
        for (const auto& e : entries) {
            popup.items.push_back(ListItem{e.text, (e.flags & MF_SEPARATOR) != 0, Selectable(e)});
            if (byKeyboard && popup.initial < 0 && Selectable(e))
                popup.initial = static_cast<int>(popup.items.size()) - 1;
        }
        const int index = RunListPopup(popup);
        if (index >= 0) chosen = static_cast<UINT>(entries[static_cast<std::size_t>(index)].id);
    }
    // Posted, not sent: the command runs once the menu is gone and the window repainted.
    if (chosen) PostMessageA(hwnd, WM_SYSCOMMAND, *chosen, MAKELPARAM(at.x, at.y));
}

}  // namespace plat::win

namespace plat::testing {

void QueueMenuChoice(UINT commandId) {
    auto& headless = win::Headless();
    std::lock_guard<std::mutex> guard(headless.lock);
    headless.answers.emplace_back(commandId);
}

void QueueMenuCancel() {
    auto& headless = win::Headless();
    std::lock_guard<std::mutex> guard(headless.lock);
    headless.answers.emplace_back(std::nullopt);
}

void ResetMenus() {
    auto& headless = win::Headless();
    std::lock_guard<std::mutex> guard(headless.lock);
    headless.answers.clear();
    headless.openings.clear();
}

std::vector<MenuOpening> OpenedMenus() {
    auto& headless = win::Headless();
    std::lock_guard<std::mutex> guard(headless.lock);
    return headless.openings;
}

}  // namespace plat::testing
