// The window menu: what it lists (the window's own entries, as the display
// supports them, then the entries appended to GetSystemMenu), showing it as a
// list pop-up at a point, and posting the chosen entry to the window as
// WM_SYSCOMMAND; and moving a window with the keys, its Move entry. On the in-memory display the answer comes from a
// queue that tests fill (plat/testing.h), so a menu never waits for a user who is not there.
#include "windowing/system_menu.h"

#include <deque>
#include <mutex>
#include <optional>

#include "display/display.h"
#include "plat/gdi.h"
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

// The hint shown while Move is on: a small pop-up with the light look of the
// menu, at the window's client corner, following the window as it moves.
constexpr char kHintClass[] = "TULOMoveHint";
constexpr char kHintText[] = "Moving: arrow keys move, Enter keeps, Esc goes back";
constexpr int kHintPad = 6;

LRESULT HintProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_PAINT) return DefWindowProcA(hwnd, message, wParam, lParam);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (!dc) return 0;
    RECT r;
    GetClientRect(hwnd, &r);
    HBRUSH face = CreateSolidBrush(RGB(255, 255, 225));
    HGDIOBJ oldBrush = SelectObject(dc, face);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(face);
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    TextOutA(dc, kHintPad, kHintPad, kHintText, static_cast<int>(sizeof kHintText - 1));
    EndPaint(hwnd, &ps);
    return 0;
}

// Opens the hint at the client corner of `hwnd`; nullptr when it cannot.
HWND ShowMoveHint(HWND hwnd) {
    static std::once_flag once;
    static bool registered = false;
    std::call_once(once, [] {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = HintProc;
        wc.lpszClassName = kHintClass;
        registered = RegisterClassExA(&wc) != 0;
    });
    if (!registered) return nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    SIZE size{0, 0};
    GetTextExtentPoint32A(dc, kHintText, static_cast<int>(sizeof kHintText - 1), &size);
    DeleteDC(dc);
    POINT corner{0, 0};
    ClientToScreen(hwnd, &corner);
    HWND hint = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kHintClass, "", WS_POPUP, corner.x + 8, corner.y + 8,
                                size.cx + 2 * kHintPad, size.cy + 2 * kHintPad, nullptr, nullptr, nullptr, nullptr);
    if (hint) ShowWindow(hint, SW_SHOW);
    return hint;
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
    display::Backend& backend = display::Current();
    if (backend.CanMove()) entries.push_back({MF_STRING, SC_MOVE, "Move"});
    if ((style & WS_MINIMIZEBOX) && backend.CanMinimize()) entries.push_back({MF_STRING, SC_MINIMIZE, "Minimize"});
    if (!entries.empty()) entries.push_back({MF_SEPARATOR, 0, {}});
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

void MoveWithKeys(HWND hwnd) {
    constexpr int kStep = 10;
    RECT start;
    if (!display::Current().CanMove() || !GetWindowRect(hwnd, &start)) return;
    POINT at{start.left, start.top};
    // While the keys move the window, a hint says so and how it ends.
    struct Hint {
        HWND hwnd;
        ~Hint() {
            if (hwnd && IsWindow(hwnd)) DestroyWindow(hwnd);
        }
    } hint{ShowMoveHint(hwnd)};
    auto moveTo = [&](POINT p) {
        display::NoteWindowMoved(hwnd, p.x, p.y);
        display::Current().MoveNative(hwnd, p.x, p.y);
        if (hint.hwnd) {
            POINT corner{0, 0};
            ClientToScreen(hwnd, &corner);
            display::NoteWindowMoved(hint.hwnd, corner.x + 8, corner.y + 8);
            display::Current().MoveNative(hint.hwnd, corner.x + 8, corner.y + 8);
        }
    };
    MSG m;
    for (;;) {
        const BOOL got = GetMessageA(&m, nullptr, 0, 0);
        if (got == 0) {
            PostQuitMessage(static_cast<int>(m.wParam));
            return;
        }
        if (got < 0 || !IsWindow(hwnd)) return;
        if (m.hwnd == hwnd && m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) {
            if (m.message != WM_KEYDOWN && m.message != WM_SYSKEYDOWN) continue;
            switch (m.wParam) {
                case VK_LEFT:
                    at.x -= kStep;
                    break;
                case VK_RIGHT:
                    at.x += kStep;
                    break;
                case VK_UP:
                    at.y -= kStep;
                    break;
                case VK_DOWN:
                    at.y += kStep;
                    break;
                case VK_RETURN:
                    return;
                case VK_ESCAPE:
                    moveTo(POINT{start.left, start.top});
                    return;
                default:
                    continue;
            }
            moveTo(at);
            continue;
        }
        if (m.hwnd == hwnd && m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) {
            // A press ends the move where the window stands.
            if (m.message == WM_LBUTTONDOWN || m.message == WM_RBUTTONDOWN || m.message == WM_MBUTTONDOWN) return;
            continue;
        }
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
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
