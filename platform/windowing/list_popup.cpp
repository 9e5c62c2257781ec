// The list pop-up (list_popup.h): its rules, its window, its painting and the
// modal loop that waits for an answer.
#include "windowing/list_popup.h"

#include <algorithm>
#include <cctype>
#include <mutex>

#include "display/display.h"
#include "plat/gdi.h"
#include "plat/windowing.h"
#include "windowing/look.h"

namespace plat::win {

// ---- the rules ----

ListModel::ListModel(std::vector<ListItem> items, int initial) : items_(std::move(items)) {
    // Going through Highlight means an initial index that is out of range, a separator or disabled
    // leaves nothing highlighted (-1). For example, initial 5 with three items gives -1.
    Highlight(initial);
}

// The bounds check comes first, so Step, ItemAt and Highlight may pass -1 or an index past the end
// and get false instead of reading outside items_.
bool ListModel::Selectable(int index) const {
    if (index < 0 || index >= static_cast<int>(items_.size())) return false;
    const ListItem& item = items_[static_cast<std::size_t>(index)];
    return !item.separator && item.enabled;
}

void ListModel::Highlight(int index) {
    highlighted_ = Selectable(index) ? index : -1;
}

int ListModel::Step(int from, int direction) const {
    const int n = static_cast<int>(items_.size());
    for (int k = 1; k <= n; ++k) {
        // The double modulo wraps negative sums into range: with n=4, from 0 and direction -1, k=1
        // gives ((-1)%4+4)%4 = 3. Each index is tried once, with `from` itself last, and -1 comes
        // back when none is selectable.
        const int i = ((from + direction * k) % n + n) % n;
        if (Selectable(i)) return i;
    }
    return -1;
}

// The height of every item before `index`. Passing the item count gives the whole list, as
// TotalHeight does. For item, separator, item, Top(2) is 22+9 = 31.
int ListModel::Top(int index) const {
    int y = 0;
    for (int i = 0; i < index; ++i) y += Height(i);
    return y;
}

int ListModel::ItemAt(int y) const {
    if (y < 0) return -1;
    // A y on a separator or disabled item gives -1 rather than a neighbour, and a y below the last
    // item falls out of the loop to -1.
    for (int i = 0, top = 0; i < static_cast<int>(items_.size()); top += Height(i), ++i) {
        if (y < top + Height(i)) return Selectable(i) ? i : -1;
    }
    return -1;
}

ListModel::Action ListModel::Key(UINT vk) {
    const int n = static_cast<int>(items_.size());
    // An empty list has nothing Enter could choose, so Enter cancels like Escape.
    if (n == 0) return vk == VK_ESCAPE || vk == VK_RETURN ? Action::Cancel : Action::None;
    switch (vk) {
        case VK_UP:
            // With no highlight, Up starts from 0, so Step's first candidate wraps to the last
            // item. Down starts from -1, so its first candidate is item 0.
            highlighted_ = Step(highlighted_ < 0 ? 0 : highlighted_, -1);
            return Action::None;
        case VK_DOWN:
            highlighted_ = Step(highlighted_ < 0 ? -1 : highlighted_, +1);
            return Action::None;
        case VK_HOME:
            // Home starts before 0 and End starts at 0 going back, so their first candidates are
            // the first and last items. When no item is selectable, both clear the highlight.
            highlighted_ = Step(-1, +1);
            return Action::None;
        case VK_END:
            highlighted_ = Step(0, -1);
            return Action::None;
        case VK_RETURN:
            return highlighted_ >= 0 ? Action::Choose : Action::None;
        case VK_ESCAPE:
        case VK_F10:
            return Action::Cancel;
        default:
            break;
    }
    // Letter and digit virtual keys equal their uppercase ASCII codes, so vk is compared with the
    // upper-cased first character of each item.
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) {
        std::vector<int> matches;
        for (int i = 0; i < n; ++i) {
            const std::string& text = items_[static_cast<std::size_t>(i)].text;
            if (Selectable(i) && !text.empty() &&
                std::toupper(static_cast<unsigned char>(text[0])) == static_cast<int>(vk)) {
                matches.push_back(i);
            }
        }
        if (matches.empty()) return Action::None;
        // The matches are ascending, and upper_bound finds the first one after the current
        // highlight, wrapping to the front. For matches {1,4,6}: from 4 it goes to 6, from 6 to 1,
        // and from -1 to 1.
        auto next = std::upper_bound(matches.begin(), matches.end(), highlighted_);
        highlighted_ = next == matches.end() ? matches.front() : *next;
        return matches.size() == 1 ? Action::Choose : Action::None;
    }
    return Action::None;
}

// ---- the window ----

namespace {

constexpr char kClassName[] = "TULOListPopup";
constexpr int kBorder = 1;
constexpr int kTextLeft = 18;
constexpr int kHeadingHeight = 26;
constexpr int kMinWidth = 140;

// This state is shared by RunListPopup's loop and ListProc through GWL_USERDATA. `done` ends the
// loop, and `result` stays -1 unless an item is chosen.
struct PopupState {
    ListModel model;
    std::string heading;
    int itemsTop = 0;  // client y of the first item
    int width = 0;     // client width
    bool done = false;
    int result = -1;
};

void Fill(HDC dc, int left, int top, int right, int bottom, COLORREF color) {
    HBRUSH brush = CreateSolidBrush(color);
    const RECT r{left, top, right, bottom};
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

void Paint(HWND hwnd, PopupState& s) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (!dc) return;
    RECT client;
    GetClientRect(hwnd, &client);
    const int w = client.right, h = client.bottom;
    // The light face inside a thin edge.
    Fill(dc, 0, 0, w, h, look::kEdge);
    Fill(dc, kBorder, kBorder, w - kBorder, h - kBorder, look::kFace);
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    SetBkMode(dc, TRANSPARENT);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    if (!s.heading.empty()) {
        SetTextColor(dc, look::kInk);
        // The heading starts 8 pixels left of the item text, which RunListPopup allows for when it
        // measures the heading.
        TextOutA(dc, kTextLeft - 8, (kHeadingHeight - tm.tmHeight) / 2, s.heading.data(),
                 static_cast<int>(s.heading.size()));
    }
    const auto& items = s.model.items();
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        // Items are placed at itemsTop plus the model's Top, the same layout that `over` undoes
        // before calling ItemAt, so drawing and hit-testing agree.
        const int top = s.itemsTop + s.model.Top(i), height = s.model.Height(i);
        const ListItem& item = items[static_cast<std::size_t>(i)];
        if (item.separator) {
            // A separator is a one-pixel line across the middle of its height.
            Fill(dc, kBorder + 2, top + height / 2, w - kBorder - 2, top + height / 2 + 1, look::kSeparator);
            continue;
        }
        const bool selected = i == s.model.highlighted();
        if (selected) Fill(dc, kBorder + 2, top, w - kBorder - 2, top + height, look::kAccent);
        SetTextColor(dc, !item.enabled ? look::kDisabled : selected ? look::kAccentInk : look::kInk);
        TextOutA(dc, kTextLeft, top + (height - tm.tmHeight) / 2, item.text.data(), static_cast<int>(item.text.size()));
    }
    EndPaint(hwnd, &ps);
}

LRESULT ListProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // The pointer is null until RunListPopup stores it after CreateWindowExA. Until then WM_PAINT
    // goes to DefWindowProcA and WM_CLOSE sets nothing.
    auto* s = reinterpret_cast<PopupState*>(GetWindowLongA(hwnd, GWL_USERDATA));
    switch (message) {
        case WM_PAINT:
            if (!s) break;
            Paint(hwnd, *s);
            return 0;
        case WM_CLOSE:
            // The window's close box: the list is cancelled, the loop removes the window.
            if (s) s->done = true;
            return 0;
        default:
            break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

bool RegisterListClass() {
    static std::once_flag once;
    static bool registered = false;
    // Registration is tried once per process. A failure is remembered and makes every later
    // RunListPopup return -1.
    std::call_once(once, [] {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = ListProc;
        wc.lpszClassName = kClassName;
        registered = RegisterClassExA(&wc) != 0;
    });
    return registered;
}

int TextWidth(const std::string& text) {
    // The text is measured in a memory DC with the same stock font Paint selects, so the width
    // matches what is drawn.
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    SIZE size{0, 0};
    GetTextExtentPoint32A(dc, text.data(), static_cast<int>(text.size()), &size);
    DeleteDC(dc);
    return size.cx;
}

bool IsKeyMessage(UINT m) {
    return m >= WM_KEYFIRST && m <= WM_KEYLAST;
}

bool IsMouseMessage(UINT m) {
    return m >= WM_MOUSEFIRST && m <= WM_MOUSELAST;
}

bool IsPress(UINT m) {
    // Double clicks and non-client presses count as presses too, so any kind of press highlights
    // an item or closes an owned list.
    return m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_MBUTTONDOWN || m == WM_LBUTTONDBLCLK ||
           m == WM_RBUTTONDBLCLK || m == WM_MBUTTONDBLCLK || m == WM_NCRBUTTONDOWN || m == WM_NCLBUTTONDOWN;
}

}  // namespace

int RunListPopup(const ListPopup& list) {
    if (!RegisterListClass()) return -1;
    // The state lives in this frame, and the window holds a pointer to it. The window is destroyed
    // before the function returns.
    PopupState state{ListModel(list.items, list.initial), list.heading};
    // Size: the widest text, the heading, the items and the edge.
    int textWidth = TextWidth(list.heading) - 8;
    for (const ListItem& item : list.items) textWidth = std::max(textWidth, TextWidth(item.text));
    state.width = std::max(kMinWidth, kTextLeft * 2 + textWidth);
    // There is a 2-pixel gap inside the edge at the top and bottom. With two items and no heading,
    // the height is 3 + 44 + 3 = 50.
    state.itemsTop = kBorder + 2 + (list.heading.empty() ? 0 : kHeadingHeight);
    const int height = state.itemsTop + state.model.TotalHeight() + 2 + kBorder;

    const bool dialog = !list.caption.empty();
    const DWORD style = dialog ? (WS_CAPTION | WS_SYSMENU) : WS_POPUP;
    const DWORD exStyle = dialog ? 0 : (WS_EX_TOOLWINDOW | WS_EX_TOPMOST);
    const int frame = dialog ? GetSystemMetrics(SM_CXDLGFRAME) : 0;
    const int caption = dialog ? GetSystemMetrics(SM_CYCAPTION) : 0;
    const int outerW = state.width + 2 * frame, outerH = height + 2 * frame + caption;
    const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
    // The window that has the keyboard now gets it back when the list is gone.
    const HWND focused = list.owner ? list.owner : display::Current().FocusedNative();
    POINT at = list.at;
    if (list.centred) {
        // On that window, else on the screen.
        RECT around{0, 0, screenW, screenH};
        if (focused && IsWindow(focused)) GetWindowRect(focused, &around);
        at = POINT{(around.left + around.right - outerW) / 2, (around.top + around.bottom - outerH) / 2};
    }
    // min comes before max, so a window wider than the screen ends at 0. For screenW 800, outerW
    // 140 and x 750, x becomes 660.
    at.x = std::max(0, std::min<int>(at.x, screenW - outerW));
    at.y = std::max(0, std::min<int>(at.y, screenH - outerH));

    HWND popup = CreateWindowExA(exStyle, kClassName, list.caption.c_str(), style, at.x, at.y, outerW, outerH, nullptr,
                                 nullptr, nullptr, nullptr);
    if (!popup) return -1;
    SetWindowLongA(popup, GWL_USERDATA, reinterpret_cast<LONG_PTR>(&state));
    ShowWindow(popup, SW_SHOW);
    if (dialog) display::Current().FocusNative(popup);  // a dialog answers the keyboard at once

    auto over = [&](LPARAM lParam) { return state.model.ItemAt(GET_Y_LPARAM(lParam) - state.itemsTop); };
    MSG m;
    while (!state.done) {
        const BOOL got = GetMessageA(&m, nullptr, 0, 0);
        // GetMessageA returns 0 for WM_QUIT. The quit is posted again so the thread's own loop
        // also ends, and the list answers -1.
        if (got == 0) {
            PostQuitMessage(static_cast<int>(m.wParam));  // the thread's own loop must see it too
            break;
        }
        if (got < 0 || !IsWindow(popup) || (list.owner && !IsWindow(list.owner))) break;
        const bool mine = m.hwnd == popup;
        const bool owners = list.owner && m.hwnd == list.owner;
        // Keys for the pop-up or the owner go only to the model. WM_CHAR and the key-ups are
        // swallowed, so the owner never sees them.
        if (IsKeyMessage(m.message) && (mine || owners)) {
            if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) {
                const int before = state.model.highlighted();
                switch (state.model.Key(static_cast<UINT>(m.wParam))) {
                    case ListModel::Action::Choose:
                        state.result = state.model.highlighted();
                        state.done = true;
                        break;
                    case ListModel::Action::Cancel:
                        state.done = true;
                        break;
                    case ListModel::Action::None:
                        // The list is repainted only when the highlight moved, not on every key.
                        if (state.model.highlighted() != before) InvalidateRect(popup, nullptr, FALSE);
                        break;
                }
            }
            continue;
        }
        if (IsMouseMessage(m.message) && mine) {
            const int item = over(m.lParam);
            if (m.message == WM_MOUSEMOVE || IsPress(m.message)) {
                // A press over no item keeps the highlight, while moving off the items clears it.
                // Releasing the left or right button over a selectable item chooses it.
                if (item != state.model.highlighted() && (item >= 0 || m.message == WM_MOUSEMOVE)) {
                    state.model.Highlight(item);
                    InvalidateRect(popup, nullptr, FALSE);
                }
            } else if ((m.message == WM_LBUTTONUP || m.message == WM_RBUTTONUP) && item >= 0) {
                state.result = item;
                state.done = true;
            }
            continue;
        }
        // Only an owned list (a window menu) captures the pointer. A plain pop-up or dialog lets
        // the thread's other windows get their input below.
        if (list.owner && (IsMouseMessage(m.message) || m.message == WM_NCRBUTTONDOWN || m.message == WM_NCRBUTTONUP ||
                           m.message == WM_CONTEXTMENU)) {
            // A menu takes the pointer: a press anywhere else closes it, and
            // nothing reaches the other windows meanwhile.
            if (IsPress(m.message)) state.done = true;
            continue;
        }
        // Everything else is dispatched, so the thread's other windows keep being served while the
        // list waits.
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    if (IsWindow(popup)) DestroyWindow(popup);
    if (focused && IsWindow(focused)) display::Current().FocusNative(focused);
    return state.result;
}

}  // namespace plat::win
