// The small dialog of our own: the line's editing rules, its window class,
// layout, painting, keyboard and mouse handling, and the modal loop that runs
// it on the calling thread.
#include "dialogs/own_dialog.h"

#include <algorithm>
#include <mutex>

#include "display/display.h"
#include "plat/gdi.h"
#include "plat/windowing.h"
#include "windowing/look.h"

namespace plat::dialogs {

// ---- the line ----

void LineEdit::Select(std::size_t from, std::size_t to) {
    // Both ends are clamped to the text's length, so Select(0, npos) on "report.txt" gives anchor
    // 0 and caret 10, which selects the whole line with the caret at its end.
    anchor_ = std::min(from, text_.size());
    caret_ = std::min(to, text_.size());
}

// Removes the bytes between the anchor and the caret, whichever comes first, and leaves a
// collapsed caret where they began; with no selection it erases nothing.
void LineEdit::EraseSelection() {
    const std::size_t from = selectionStart();
    text_.erase(from, selectionEnd() - from);
    anchor_ = caret_ = from;
}

// Only bytes below 32 and 127 are dropped, so bytes of 128 and above (such as UTF-8 sequences)
// pass through as typed.
void LineEdit::Type(const std::string& chars) {
    std::string kept;
    for (char c : chars) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 32 && u != 127) kept += c;
    }
    // Returning before EraseSelection means Enter, Tab or Backspace arriving as characters leave
    // the selection untouched, instead of erasing it and inserting nothing.
    if (kept.empty()) return;
    EraseSelection();
    text_.insert(caret_, kept);
    caret_ += kept.size();
    anchor_ = caret_;
}

bool LineEdit::Key(UINT vk, bool shift, bool ctrl) {
    // Moves the caret and, unless Shift is held, drags the anchor along so the selection
    // collapses; with Shift the anchor stays and the selection grows.
    auto moveTo = [&](std::size_t to) {
        caret_ = to;
        if (!shift) anchor_ = caret_;
    };
    switch (vk) {
        case VK_LEFT:
            // Without Shift a selection collapses to its start.
            if (!shift && hasSelection()) {
                moveTo(selectionStart());
            } else {
                moveTo(caret_ > 0 ? caret_ - 1 : 0);
            }
            return true;
        case VK_RIGHT:
            if (!shift && hasSelection()) {
                moveTo(selectionEnd());
            } else {
                moveTo(std::min(caret_ + 1, text_.size()));
            }
            return true;
        case VK_HOME:
            moveTo(0);
            return true;
        case VK_END:
            moveTo(text_.size());
            return true;
        // Delete with no selection first widens it to the one byte after the caret, so the shared
        // EraseSelection removes exactly that byte; at the end of the text nothing is erased.
        case VK_DELETE:
            if (!hasSelection() && caret_ < text_.size()) caret_ = caret_ + 1;
            EraseSelection();
            return true;
        // Backspace moves the caret one byte left, which makes a one-byte selection ending at the
        // old caret, then erases it.
        case VK_BACK:
            if (!hasSelection() && caret_ > 0) caret_ = caret_ - 1;
            EraseSelection();
            return true;
        // 'A' is also the letter's virtual-key code; without Ctrl it is refused here, and the
        // letter itself arrives later as WM_CHAR.
        case 'A':
            if (!ctrl) return false;
            anchor_ = 0;
            caret_ = text_.size();
            return true;
        default:
            return false;
    }
}

// ---- the window ----

namespace {

constexpr const char* kClassName = "TULOOwnDialog";
constexpr int kWidth = 520;
constexpr int kMargin = 14;
constexpr int kGap = 8;
constexpr int kButtonW = 90;
constexpr int kMaxVisibleItems = 10;
constexpr int kFieldPad = 5;

// Everything one open dialog needs. The window procedure reaches it through the window's user
// data, and it lives on RunOwnDialog's stack for as long as the window does.
struct State {
    OwnDialog dialog;
    LineEdit line;
    int selected = -1;
    int firstVisible = 0;
    int focus = 0;          // index into Focusables()
    std::size_t shown = 0;  // the first byte of the line that is shown
    bool done = false;
    int button = -1;
    int lineHeight = 20;                   // a text line, from the font
    std::vector<std::string> promptLines;  // the prompt wrapped to the width
};

enum class Part { Field, List, Button };
struct Focusable {
    Part part;
    int button;
};

// The focus order is the line, then the list, then each button left to right, and a part that is
// not shown is left out, so `State::focus` indexes a list whose length depends on the dialog.
std::vector<Focusable> Focusables(const State& s) {
    std::vector<Focusable> all;
    if (s.dialog.textField) all.push_back({Part::Field, -1});
    if (!s.dialog.items.empty()) all.push_back({Part::List, -1});
    for (int b = 0; b < static_cast<int>(s.dialog.buttons.size()); ++b) all.push_back({Part::Button, b});
    return all;
}

// The stored index is clamped into range; with nothing focusable it reports a button of -1, which
// matches no drawn button.
Focusable Focused(const State& s) {
    const auto all = Focusables(s);
    if (all.empty()) return {Part::Button, -1};
    return all[static_cast<std::size_t>(std::clamp(s.focus, 0, static_cast<int>(all.size()) - 1))];
}

struct Layout {
    int promptTop = 0;
    int folderTop = -1;
    RECT field{0, 0, 0, 0};
    int listLabelTop = -1;
    RECT list{0, 0, 0, 0};
    std::vector<RECT> buttons;
    int height = 0;  // client height
};

int VisibleItems(const State& s) {
    return std::min<int>(static_cast<int>(s.dialog.items.size()), kMaxVisibleItems);
}

int RowHeight(const State& s) {
    return s.lineHeight + 4;
}

// Stacks the parts from the top. For example, with lineHeight 20, one prompt line, a line field,
// no folder or list, and two buttons: the prompt fills 14 to 34, the field 38 to 68, the buttons
// start at 84 and are 32 high (Cancel at 416..506, OK at 318..408), and the height is 130.
Layout LayOut(const State& s) {
    Layout l;
    int y = kMargin;
    l.promptTop = y;
    y += static_cast<int>(s.promptLines.size()) * s.lineHeight;
    if (!s.dialog.folder.empty()) {
        y += kGap / 2;
        l.folderTop = y;
        y += s.lineHeight;
    }
    if (s.dialog.textField) {
        y += kGap / 2;
        l.field = RECT{kMargin, y, kWidth - kMargin, y + s.lineHeight + 2 * kFieldPad};
        y = l.field.bottom;
    }
    if (!s.dialog.items.empty()) {
        y += kGap;
        if (!s.dialog.listLabel.empty()) {
            l.listLabelTop = y;
            y += s.lineHeight + kGap / 2;
        }
        // The list shows at most kMaxVisibleItems rows, plus 2 pixels of inset on each side; Paint
        // and the click handler both use the same inset.
        l.list = RECT{kMargin, y, kWidth - kMargin, y + VisibleItems(s) * RowHeight(s) + 4};
        y = l.list.bottom;
    }
    y += 2 * kGap;
    const int buttonH = s.lineHeight + 12;
    int right = kWidth - kMargin;
    l.buttons.resize(s.dialog.buttons.size());
    // Buttons are placed from the right edge leftwards, so the last one sits at the right margin
    // while the vector keeps them in left-to-right order.
    for (int b = static_cast<int>(s.dialog.buttons.size()) - 1; b >= 0; --b) {
        l.buttons[static_cast<std::size_t>(b)] = RECT{right - kButtonW, y, right, y + buttonH};
        right -= kButtonW + kGap;
    }
    l.height = y + buttonH + kMargin;
    return l;
}

bool Inside(const RECT& r, int x, int y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

void Fill(HDC dc, const RECT& r, COLORREF color) {
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

// A box with a one-pixel edge, or a two-pixel edge in the focus colour.
void Box(HDC dc, const RECT& r, COLORREF fill, bool focused) {
    Fill(dc, r, focused ? look::kAccent : look::kEdge);
    const int edge = focused ? 2 : 1;
    Fill(dc, RECT{r.left + edge, r.top + edge, r.right - edge, r.bottom - edge}, fill);
}

void Text(HDC dc, int x, int y, const std::string& text, COLORREF color) {
    SetTextColor(dc, color);
    TextOutA(dc, x, y, text.c_str(), static_cast<int>(text.size()));
}

// Measures bytes [from, to) in the DC's current font; an empty or inverted range measures 0
// without calling GDI.
int Width(HDC dc, const std::string& text, std::size_t from = 0, std::size_t to = std::string::npos) {
    to = std::min(to, text.size());
    if (from >= to) return 0;
    SIZE size{0, 0};
    GetTextExtentPoint32A(dc, text.c_str() + from, static_cast<int>(to - from), &size);
    return size.cx;
}

// The tail of `text` that fits in `width` pixels, marked as cut.
std::string Tail(HDC dc, const std::string& text, int width) {
    // Drops leading bytes one at a time until "..." plus the rest fits; if even "..." plus the
    // last byte is too wide, nothing is shown.
    if (Width(dc, text) <= width) return text;
    for (std::size_t from = 1; from < text.size(); ++from) {
        const std::string cut = "..." + text.substr(from);
        if (Width(dc, cut) <= width) return cut;
    }
    return {};
}

// `text` wrapped into lines of at most `width` pixels, at spaces where it can.
std::vector<std::string> Wrap(HDC dc, const std::string& text, int width) {
    // Using `<=` makes empty text yield one empty line, and a trailing '\n' yield a trailing empty
    // line.
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string rest = text.substr(start, end - start);
        // Finds the longest prefix that fits (never shorter than one byte), then backs up to the
        // last space before it. A space at position 0 is ignored so the loop always makes
        // progress, and the break space is dropped from the next line.
        while (Width(dc, rest) > width) {
            std::size_t cut = rest.size();
            while (cut > 1 && Width(dc, rest, 0, cut) > width) --cut;
            const std::size_t space = rest.rfind(' ', cut);
            if (space != std::string::npos && space > 0) cut = space;
            lines.push_back(rest.substr(0, cut));
            rest.erase(0, cut);
            if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
        }
        lines.push_back(rest);
        start = end + 1;
    }
    return lines;
}

// A memory DC on the screen with the same stock font Paint selects, so sizes measured here match
// what is painted.
HDC MeasuringDC() {
    HDC dc = CreateCompatibleDC(nullptr);
    if (dc) SelectObject(dc, GetStockObject(SYSTEM_FONT));
    return dc;
}

// Keeps the caret inside the field's visible part.
void ScrollToCaret(HDC dc, State& s, int width) {
    const std::size_t caret = s.line.caret();
    if (caret < s.shown) s.shown = caret;
    while (s.shown < caret && Width(dc, s.line.text(), s.shown, caret) > width) ++s.shown;
    // Show as much as fits when the text's end is in view.
    while (s.shown > 0 && Width(dc, s.line.text(), s.shown - 1) <= width) --s.shown;
}

void PaintField(HDC dc, State& s, const RECT& field, bool focused) {
    Box(dc, field, look::kPaper, focused);
    // The usable width is the box minus the padding on both sides; ScrollToCaret must run before
    // `shown` is read here.
    const int inner = static_cast<int>(field.right - field.left) - 2 * kFieldPad;
    ScrollToCaret(dc, s, inner);
    const std::string& text = s.line.text();
    std::size_t end = s.shown;
    while (end < text.size() && Width(dc, text, s.shown, end + 1) <= inner) ++end;
    const int x0 = field.left + kFieldPad, y0 = field.top + kFieldPad;
    // Indices are clamped to the visible span, so a selection reaching past either edge is drawn
    // only up to that edge.
    auto xAt = [&](std::size_t i) { return x0 + Width(dc, text, s.shown, std::clamp(i, s.shown, end)); };
    if (s.line.hasSelection()) {
        const int from = xAt(s.line.selectionStart()), to = xAt(s.line.selectionEnd());
        // An unfocused line still shows its selection, in a quieter colour.
        if (to > from) Fill(dc, RECT{from, y0, to, y0 + s.lineHeight}, focused ? look::kSelection : look::kSeparator);
    }
    Text(dc, x0, y0, text.substr(s.shown, end - s.shown), look::kInk);
    if (focused) {
        const int cx = xAt(s.line.caret());
        Fill(dc, RECT{cx, y0 - 1, cx + 1, y0 + s.lineHeight + 1}, look::kInk);
    }
}

void Paint(HWND hwnd, State& s) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (dc == nullptr) return;
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    const Layout l = LayOut(s);
    // Paints the whole client area first; TRANSPARENT mode then lets text sit on the fills and
    // boxes under it.
    Fill(dc, RECT{0, 0, kWidth, l.height}, look::kFace);
    SetBkMode(dc, TRANSPARENT);
    const Focusable focus = Focused(s);
    for (std::size_t i = 0; i < s.promptLines.size(); ++i) {
        Text(dc, kMargin, l.promptTop + static_cast<int>(i) * s.lineHeight, s.promptLines[i], look::kInk);
    }
    if (l.folderTop >= 0) {
        Text(dc, kMargin, l.folderTop, Tail(dc, "In folder: " + s.dialog.folder, kWidth - 2 * kMargin), look::kQuiet);
    }
    if (s.dialog.textField) PaintField(dc, s, l.field, focus.part == Part::Field);
    if (!s.dialog.items.empty()) {
        if (l.listLabelTop >= 0) Text(dc, kMargin, l.listLabelTop, s.dialog.listLabel, look::kInk);
        Box(dc, l.list, look::kPaper, focus.part == Part::List);
        const int row = RowHeight(s);
        for (int i = 0; i < VisibleItems(s); ++i) {
            // `firstVisible` is kept by Choose at no more than count minus kMaxVisibleItems, so
            // every index drawn here is within the items.
            const int item = s.firstVisible + i;
            const RECT r{l.list.left + 2, l.list.top + 2 + i * row, l.list.right - 2, l.list.top + 2 + (i + 1) * row};
            const bool chosen = item == s.selected;
            if (chosen) Fill(dc, r, look::kAccent);
            Text(dc, r.left + 6, r.top + 2, s.dialog.items[static_cast<std::size_t>(item)],
                 chosen ? look::kAccentInk : look::kInk);
        }
    }
    for (std::size_t b = 0; b < l.buttons.size(); ++b) {
        const RECT& r = l.buttons[b];
        const bool focused = focus.part == Part::Button && focus.button == static_cast<int>(b);
        Box(dc, r, look::kButton, focused);
        const std::string& label = s.dialog.buttons[b];
        Text(dc, (r.left + r.right - Width(dc, label)) / 2, (r.top + r.bottom - s.lineHeight) / 2, label, look::kInk);
    }
    EndPaint(hwnd, &ps);
}

void Finish(State& s, int button) {
    s.done = true;
    s.button = button;
}

// Clamps the choice to the list and scrolls the visible window just enough to include it. For
// example, with 15 items showing 0 to 9, choosing 12 sets firstVisible to 3. The callback runs
// only when the choice actually changed.
void Choose(State& s, int item) {
    const int count = static_cast<int>(s.dialog.items.size());
    if (count == 0) return;
    const int before = s.selected;
    s.selected = std::clamp(item, 0, count - 1);
    if (s.selected < s.firstVisible) s.firstVisible = s.selected;
    if (s.selected >= s.firstVisible + kMaxVisibleItems) s.firstVisible = s.selected - kMaxVisibleItems + 1;
    if (s.selected != before && s.dialog.onChoose) s.dialog.onChoose(s.selected, s.line);
}

void MoveFocus(State& s, int step) {
    const int n = static_cast<int>(Focusables(s).size());
    // The double modulo keeps the result non-negative: with three parts, Shift+Tab from 0 gives
    // ((-1 % 3) + 3) % 3 = 2.
    if (n > 0) s.focus = ((s.focus + step) % n + n) % n;
}

void FocusPart(State& s, Part part, int button = -1) {
    const auto all = Focusables(s);
    for (std::size_t i = 0; i < all.size(); ++i) {
        // Finds the part by its kind and button number; if the part is not shown, the focus stays
        // where it was.
        if (all[i].part == part && all[i].button == button) s.focus = static_cast<int>(i);
    }
}

bool Held(int vk) {
    // The high bit of GetKeyState means the key was down when the message being handled was
    // posted.
    return (GetKeyState(vk) & 0x8000) != 0;
}

// The byte of the line nearest to x (client coordinates).
std::size_t CaretAt(const State& s, const RECT& field, int x) {
    HDC dc = MeasuringDC();
    if (!dc) return s.line.caret();
    const std::string& text = s.line.text();
    std::size_t best = s.shown;
    int bestDistance = INT32_MAX;
    for (std::size_t i = s.shown; i <= text.size(); ++i) {
        const int at = static_cast<int>(field.left) + kFieldPad + Width(dc, text, s.shown, i);
        const int distance = std::abs(at - x);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
        if (at > x) break;
    }
    DeleteDC(dc);
    return best;
}

// Enter: the focused button, or the first one from the line or the list.
void Accept(State& s) {
    const Focusable f = Focused(s);
    // With the line or the list focused, Enter presses button 0, so the first button is the
    // dialog's accepting one.
    Finish(s, f.part == Part::Button ? f.button : 0);
}

LRESULT Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* s = reinterpret_cast<State*>(GetWindowLongA(hwnd, GWL_USERDATA));
    // Messages arriving before the state is attached (during CreateWindowExA) or after it is
    // detached go to the default handling.
    if (s == nullptr) return DefWindowProcA(hwnd, message, wParam, lParam);
    switch (message) {
        case WM_PAINT:
            Paint(hwnd, *s);
            return 0;
        case WM_CHAR:
            // Printable characters go to the line when it has the focus;
            // Enter, Escape, Tab and Backspace are taken as keys.
            if (s->dialog.textField && Focused(*s).part == Part::Field) {
                const std::string before = s->line.text();
                // Only the low byte of the character code is used; a redraw is asked for only when
                // the text actually changed.
                s->line.Type(std::string(1, static_cast<char>(wParam & 0xFF)));
                if (s->line.text() != before) InvalidateRect(hwnd, nullptr, FALSE);
            }
            return 0;
        case WM_KEYDOWN: {
            const Focusable f = Focused(*s);
            const bool shift = Held(VK_SHIFT), ctrl = Held(VK_CONTROL);
            if (wParam == VK_RETURN) {
                Accept(*s);
            } else if (wParam == VK_ESCAPE) {
                Finish(*s, -1);
            } else if (wParam == VK_TAB) {
                MoveFocus(*s, shift ? -1 : 1);
            } else if (wParam == VK_UP || wParam == VK_DOWN) {
                // Up and Down change the list's choice whichever part has the focus; Choose does
                // nothing when there is no list.
                Choose(*s, s->selected + (wParam == VK_UP ? -1 : 1));
            } else if (f.part == Part::List && (wParam == VK_HOME || wParam == VK_END)) {
                Choose(*s, wParam == VK_HOME ? 0 : static_cast<int>(s->dialog.items.size()) - 1);
            } else if (f.part == Part::Button && wParam == VK_SPACE) {
                Finish(*s, f.button);
            } else if (f.part == Part::Button && (wParam == VK_LEFT || wParam == VK_RIGHT)) {
                const int n = static_cast<int>(s->dialog.buttons.size());
                // Left and Right among the buttons stop at the ends instead of wrapping around.
                FocusPart(*s, Part::Button, std::clamp(f.button + (wParam == VK_LEFT ? -1 : 1), 0, n - 1));
            } else if (f.part == Part::Field) {
                // A key the line does not handle causes no redraw.
                if (!s->line.Key(static_cast<UINT>(wParam), shift, ctrl)) return 0;
            } else {
                return 0;
            }
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        }
        case WM_LBUTTONDOWN: {
            const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
            const Layout l = LayOut(*s);
            // Buttons are tested first, and a click on one finishes the dialog at once without
            // moving the focus.
            for (std::size_t b = 0; b < l.buttons.size(); ++b) {
                if (Inside(l.buttons[b], x, y)) {
                    Finish(*s, static_cast<int>(b));
                    return 0;
                }
            }
            if (s->dialog.textField && Inside(l.field, x, y)) {
                FocusPart(*s, Part::Field);
                const std::size_t at = CaretAt(*s, l.field, x);
                s->line.Select(at, at);
            } else if (!s->dialog.items.empty() && Inside(l.list, x, y)) {
                FocusPart(*s, Part::List);
                // Integer division truncates toward zero, so a click within the list's top inset
                // counts as row 0; rows below the last item are ignored.
                const int row = static_cast<int>((y - l.list.top - 2) / RowHeight(*s));
                if (row < VisibleItems(*s)) Choose(*s, s->firstVisible + row);
            } else {
                return 0;
            }
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        }
        case WM_CLOSE:
            Finish(*s, -1);
            return 0;
        default:
            break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

bool RegisterOnce() {
    // Registration happens once per process, and its result is remembered, failure included.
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
    // If the class cannot be registered, the default answer is returned, with `shown` false and
    // button -1.
    if (!RegisterOnce()) return answer;
    State state;
    state.dialog = dialog;
    state.line = LineEdit(dialog.text);
    state.line.Select(dialog.selectFrom, dialog.selectTo);
    if (HDC dc = MeasuringDC()) {
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        // The line height is the font's height plus 2, never less than 16; without a measuring DC
        // it stays 20, and the prompt is one unwrapped line.
        state.lineHeight = std::max<int>(16, tm.tmHeight + 2);
        state.promptLines = Wrap(dc, dialog.prompt, kWidth - 2 * kMargin);
        DeleteDC(dc);
    } else {
        state.promptLines = {dialog.prompt};
    }
    if (!dialog.items.empty()) {
        // Starting from 0, with the callback set aside, lets Choose clamp and scroll to the
        // requested initial choice without running the callback.
        state.selected = 0;
        auto keep = std::move(state.dialog.onChoose);  // the initial choice changes no line
        Choose(state, dialog.selected);
        state.dialog.onChoose = std::move(keep);
    }
    const Layout l = LayOut(state);
    const int frameX = GetSystemMetrics(SM_CXDLGFRAME);
    const int frameY = GetSystemMetrics(SM_CYDLGFRAME);
    const int outerW = kWidth + 2 * frameX;
    // The window's outer size adds the dialog frame on both sides and the caption, so the client
    // area matches the layout.
    const int outerH = l.height + GetSystemMetrics(SM_CYCAPTION) + 2 * frameY;
    // Centred on the owner (else the window with the keyboard, else the screen), kept on the screen.
    display::Backend& backend = display::Current();
    const HWND owner = dialog.owner && IsWindow(dialog.owner) ? dialog.owner : backend.FocusedNative();
    const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
    RECT around{0, 0, screenW, screenH};
    if (owner && IsWindow(owner)) GetWindowRect(owner, &around);
    // Centred on `around`, then pulled back onto the screen. For example, an owner spanning
    // 100..900 and a width of 526 give x = 237; a window larger than the screen is placed at 0.
    int x = (around.left + around.right - outerW) / 2;
    int y = (around.top + around.bottom - outerH) / 2;
    x = std::max(0, std::min(x, screenW - outerW));
    y = std::max(0, std::min(y, screenH - outerH));
    HWND hwnd = CreateWindowExA(0, kClassName, dialog.title.c_str(), WS_CAPTION | WS_SYSMENU, x, y, outerW, outerH,
                                nullptr, nullptr, nullptr, nullptr);
    if (hwnd == nullptr) return answer;
    answer.shown = true;
    // Attached only after creation; Procedure treats a null pointer as "not yet attached".
    SetWindowLongA(hwnd, GWL_USERDATA, reinterpret_cast<LONG_PTR>(&state));
    ShowWindow(hwnd, SW_SHOWNORMAL);
    backend.FocusNative(hwnd);  // the dialog answers the keyboard at once
    InvalidateRect(hwnd, nullptr, FALSE);
    UpdateWindow(hwnd);

    MSG msg;
    bool quit = false;
    int quitCode = 0;
    // GetMessageA with no window filter serves every window of this thread while the dialog is
    // open.
    while (!state.done) {
        const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        // WM_QUIT ends the loop as a cancel; its exit code is posted again after the window is
        // gone, so the caller's own loop still receives it.
        if (got == 0) {
            quit = true;
            quitCode = static_cast<int>(msg.wParam);
            break;
        }
        // A GetMessageA failure also ends the loop with `done` unset, which gives button -1.
        if (got == -1) break;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    // Detached before destruction, so the destroy messages never reach the state, which is about
    // to go out of scope.
    SetWindowLongA(hwnd, GWL_USERDATA, 0);
    DestroyWindow(hwnd);
    if (owner && IsWindow(owner)) backend.FocusNative(owner);  // the keyboard goes back where it was
    if (quit) PostQuitMessage(quitCode);
    // The line's text and the list's choice are returned even when the dialog was cancelled; only
    // `ok` and `button` tell the outcomes apart.
    answer.button = state.done ? state.button : -1;
    answer.ok = answer.button == 0;
    answer.text = state.line.text();
    answer.selected = state.selected;
    return answer;
}

}  // namespace plat::dialogs
