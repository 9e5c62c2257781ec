// The small dialog of our own: its window class, layout, painting, keyboard
// and mouse handling, and the modal loop that runs it on the calling thread.
#include "dialogs/own_dialog.h"

#include <algorithm>
#include <mutex>

#include "plat/gdi.h"
#include "plat/windowing.h"

namespace plat::dialogs {
namespace {

constexpr const char* kClassName = "TULOOwnDialog";
constexpr int kWidth = 520;
constexpr int kMargin = 12;
constexpr int kLine = 20;  // height of a text line, a list entry and the field
constexpr int kButtonW = 90;
constexpr int kButtonH = 26;
constexpr int kMaxVisibleItems = 10;

constexpr COLORREF kFace = RGB(224, 224, 224);
constexpr COLORREF kInk = RGB(0, 0, 0);
constexpr COLORREF kPaper = RGB(255, 255, 255);
constexpr COLORREF kChosen = RGB(0, 84, 166);

struct State {
    OwnDialog dialog;
    std::string text;
    int selected = -1;
    int firstVisible = 0;
    bool done = false;
    bool ok = false;
};

struct Layout {
    RECT field{0, 0, 0, 0};
    RECT list{0, 0, 0, 0};
    RECT okButton{0, 0, 0, 0};
    RECT cancelButton{0, 0, 0, 0};
    int height = 0;  // client height
};

int VisibleItems(const State& s) {
    return std::min<int>(static_cast<int>(s.dialog.items.size()), kMaxVisibleItems);
}

Layout LayOut(const State& s) {
    Layout l;
    int y = kMargin + kLine + 4;  // below the prompt
    if (s.dialog.textField) {
        l.field = RECT{kMargin, y, kWidth - kMargin, y + kLine + 4};
        y = l.field.bottom + 8;
    }
    if (!s.dialog.items.empty()) {
        l.list = RECT{kMargin, y, kWidth - kMargin, y + VisibleItems(s) * kLine + 4};
        y = l.list.bottom + 8;
    }
    l.cancelButton = RECT{kWidth - kMargin - kButtonW, y, kWidth - kMargin, y + kButtonH};
    l.okButton = RECT{l.cancelButton.left - 8 - kButtonW, y, l.cancelButton.left - 8, y + kButtonH};
    l.height = l.okButton.bottom + kMargin;
    return l;
}

bool Inside(const RECT& r, int x, int y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

void Box(HDC dc, const RECT& r, COLORREF fill) {
    HBRUSH brush = CreateSolidBrush(fill);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(brush);
}

void Text(HDC dc, int x, int y, const std::string& text, COLORREF color) {
    SetTextColor(dc, color);
    TextOutA(dc, x, y, text.c_str(), static_cast<int>(text.size()));
}

// The tail of `text` that fits in `width` pixels.
std::string Fitting(HDC dc, const std::string& text, int width) {
    std::size_t from = 0;
    SIZE size{0, 0};
    while (from < text.size()) {
        GetTextExtentPoint32A(dc, text.c_str() + from, static_cast<int>(text.size() - from), &size);
        if (size.cx <= width) break;
        ++from;
    }
    return text.substr(from);
}

void Paint(HWND hwnd, State& s) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (dc == nullptr) return;
    const Layout l = LayOut(s);
    RECT all{0, 0, kWidth, l.height};
    HBRUSH face = CreateSolidBrush(kFace);
    FillRect(dc, &all, face);
    DeleteObject(face);
    SetBkMode(dc, TRANSPARENT);
    Text(dc, kMargin, kMargin, s.dialog.prompt, kInk);
    if (s.dialog.textField) {
        Box(dc, l.field, kPaper);
        const std::string shown = Fitting(dc, s.text, static_cast<int>(l.field.right - l.field.left) - 12);
        Text(dc, l.field.left + 4, l.field.top + 3, shown + "_", kInk);
    }
    if (!s.dialog.items.empty()) {
        Box(dc, l.list, kPaper);
        for (int i = 0; i < VisibleItems(s); ++i) {
            const int item = s.firstVisible + i;
            const RECT row{l.list.left + 2, l.list.top + 2 + i * kLine, l.list.right - 2,
                           l.list.top + 2 + (i + 1) * kLine};
            const bool chosen = item == s.selected;
            if (chosen) {
                HBRUSH mark = CreateSolidBrush(kChosen);
                FillRect(dc, &row, mark);
                DeleteObject(mark);
            }
            Text(dc, row.left + 4, row.top + 1, s.dialog.items[static_cast<std::size_t>(item)], chosen ? kPaper : kInk);
        }
    }
    for (const auto& [r, label] : {std::pair{l.okButton, "OK"}, std::pair{l.cancelButton, "Cancel"}}) {
        Box(dc, r, kFace);
        SIZE size{0, 0};
        GetTextExtentPoint32A(dc, label, static_cast<int>(std::char_traits<char>::length(label)), &size);
        Text(dc, (r.left + r.right - size.cx) / 2, (r.top + r.bottom - size.cy) / 2, label, kInk);
    }
    EndPaint(hwnd, &ps);
}

void Finish(State& s, bool ok) {
    s.done = true;
    s.ok = ok;
}

void Choose(State& s, int item) {
    const int count = static_cast<int>(s.dialog.items.size());
    if (count == 0) return;
    s.selected = std::clamp(item, 0, count - 1);
    if (s.selected < s.firstVisible) s.firstVisible = s.selected;
    if (s.selected >= s.firstVisible + kMaxVisibleItems) s.firstVisible = s.selected - kMaxVisibleItems + 1;
}

LRESULT Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* s = reinterpret_cast<State*>(GetWindowLongA(hwnd, GWL_USERDATA));
    if (s == nullptr) return DefWindowProcA(hwnd, message, wParam, lParam);
    switch (message) {
        case WM_PAINT:
            Paint(hwnd, *s);
            return 0;
        case WM_CHAR: {
            const auto c = static_cast<unsigned char>(wParam & 0xFF);
            if (c == '\r') {
                Finish(*s, true);
            } else if (c == 27) {
                Finish(*s, false);
            } else if (c == '\b') {
                if (s->dialog.textField && !s->text.empty()) s->text.pop_back();
            } else if (c >= 32 && c != 127 && s->dialog.textField) {
                s->text += static_cast<char>(c);
            } else {
                return 0;
            }
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        }
        case WM_KEYDOWN:
            if (wParam == VK_UP || wParam == VK_DOWN) {
                Choose(*s, s->selected + (wParam == VK_UP ? -1 : 1));
                InvalidateRect(hwnd, nullptr, FALSE);
            }
            return 0;
        case WM_LBUTTONDOWN: {
            const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
            const Layout l = LayOut(*s);
            if (Inside(l.okButton, x, y)) {
                Finish(*s, true);
            } else if (Inside(l.cancelButton, x, y)) {
                Finish(*s, false);
            } else if (!s->dialog.items.empty() && Inside(l.list, x, y)) {
                Choose(*s, s->firstVisible + static_cast<int>((y - l.list.top - 2) / kLine));
                InvalidateRect(hwnd, nullptr, FALSE);
            }
            return 0;
        }
        case WM_CLOSE:
            Finish(*s, false);
            return 0;
        default:
            break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

bool RegisterOnce() {
    static std::once_flag once;
    static bool registered = false;
    std::call_once(once, [] {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = Procedure;
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.lpszClassName = kClassName;
        registered = RegisterClassExA(&wc) != 0;
    });
    return registered;
}

}  // namespace

OwnDialogAnswer RunOwnDialog(const OwnDialog& dialog) {
    OwnDialogAnswer answer;
    if (!RegisterOnce()) return answer;
    State state;
    state.dialog = dialog;
    state.text = dialog.text;
    if (!dialog.items.empty()) {
        state.selected = 0;
        Choose(state, dialog.selected);
    }
    const Layout l = LayOut(state);
    const int frameX = GetSystemMetrics(SM_CXDLGFRAME);
    const int frameY = GetSystemMetrics(SM_CYDLGFRAME);
    const int outerW = kWidth + 2 * frameX;
    const int outerH = l.height + GetSystemMetrics(SM_CYCAPTION) + 2 * frameY;
    const int x = std::max(0, (GetSystemMetrics(SM_CXSCREEN) - outerW) / 2);
    const int y = std::max(0, (GetSystemMetrics(SM_CYSCREEN) - outerH) / 2);
    HWND hwnd = CreateWindowExA(0, kClassName, dialog.title.c_str(), WS_CAPTION | WS_SYSMENU, x, y, outerW, outerH,
                                nullptr, nullptr, nullptr, nullptr);
    if (hwnd == nullptr) return answer;
    SetWindowLongA(hwnd, GWL_USERDATA, reinterpret_cast<LONG_PTR>(&state));
    ShowWindow(hwnd, SW_SHOWNORMAL);
    InvalidateRect(hwnd, nullptr, FALSE);
    UpdateWindow(hwnd);

    MSG msg;
    bool quit = false;
    int quitCode = 0;
    while (!state.done) {
        const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got == 0) {
            quit = true;
            quitCode = static_cast<int>(msg.wParam);
            break;
        }
        if (got == -1) break;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    SetWindowLongA(hwnd, GWL_USERDATA, 0);
    DestroyWindow(hwnd);
    if (quit) PostQuitMessage(quitCode);
    answer.ok = state.done && state.ok;
    answer.text = state.text;
    answer.selected = state.selected;
    return answer;
}

}  // namespace plat::dialogs
