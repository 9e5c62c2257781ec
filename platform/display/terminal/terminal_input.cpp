// Terminal input: keys as xterm-like terminals (tmux, the Linux console, rxvt)
// send them, and SGR mouse reports (ESC [ < b ; x ; y M/m).
#include "display/terminal/terminal_input.h"

#include <cstdlib>

#include "display/display.h"
#include "plat/kernel.h"
#include "plat/testing.h"
#include "plat/windowing.h"

namespace plat::display::terminal {
namespace {

constexpr char kEsc = 0x1B;
// The longest a key waits for the window to take the one before it.
constexpr DWORD kKeyOrderWaitMs = 100;

InputEvent KeyEvent(UINT key, std::string text = {}) {
    InputEvent e;
    e.kind = InputEvent::Key;
    e.key = key;
    e.text = std::move(text);
    return e;
}

// The key of a sequence's final byte (cursor keys, Home, End, F1-F4), 0 if none.
UINT FinalKey(char f) {
    switch (f) {
        case 'A':
            return VK_UP;
        case 'B':
            return VK_DOWN;
        case 'C':
            return VK_RIGHT;
        case 'D':
            return VK_LEFT;
        case 'H':
            return VK_HOME;
        case 'F':
            return VK_END;
        case 'E':
            return VK_CLEAR;  // the keypad's 5 without Num Lock
        case 'P':
            return VK_F1;
        case 'Q':
            return VK_F1 + 1;
        case 'R':
            return VK_F1 + 2;
        case 'S':
            return VK_F1 + 3;
        default:
            return 0;
    }
}

// The key of ESC [ n ~.
UINT TildeKey(int n) {
    switch (n) {
        case 1:
        case 7:
            return VK_HOME;
        case 2:
            return VK_INSERT;
        case 3:
            return VK_DELETE;
        case 4:
        case 8:
            return VK_END;
        case 5:
            return VK_PRIOR;
        case 6:
            return VK_NEXT;
        default:
            break;
    }
    if (n >= 11 && n <= 15) return VK_F1 + static_cast<UINT>(n - 11);
    if (n >= 17 && n <= 21) return VK_F1 + 5 + static_cast<UINT>(n - 17);
    if (n == 23 || n == 24) return VK_F1 + 10 + static_cast<UINT>(n - 23);
    return 0;
}

// Applies the xterm modifier parameter (1 + shift 1, alt 2, ctrl 4).
void ApplyModifiers(InputEvent& e, int parameter) {
    if (parameter < 2) return;
    const int bits = parameter - 1;
    e.shift = (bits & 1) != 0;
    e.alt = (bits & 2) != 0;
    e.ctrl = (bits & 4) != 0;
}

std::size_t Utf8Length(unsigned char lead) {
    return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

// An ordinary byte (not Escape): its key, text and Control.
bool ByteEvent(unsigned char b, InputEvent& e) {
    e = InputEvent{};
    switch (b) {
        case 0x0D:
            e = KeyEvent(VK_RETURN);
            return true;
        case 0x09:
            e = KeyEvent(VK_TAB);
            return true;
        case 0x7F:
        case 0x08:
            e = KeyEvent(VK_BACK);
            return true;
        case 0x03:
            e.kind = InputEvent::Interrupt;
            return true;
        case 0x20:
            e = KeyEvent(VK_SPACE, " ");
            return true;
        default:
            break;
    }
    if (b >= 0x01 && b <= 0x1A) {  // Control with a letter
        e = KeyEvent('A' + (b - 1));
        e.ctrl = true;
        return true;
    }
    if (b < 0x20) return false;  // Control with @ \ ] ^ _: no key of ours
    const std::string text(1, static_cast<char>(b));
    if (b >= 'a' && b <= 'z') {
        e = KeyEvent(b - 'a' + 'A', text);
    } else if (b >= 'A' && b <= 'Z') {
        e = KeyEvent(b, text);
        e.shift = true;
    } else if (b >= '0' && b <= '9') {
        e = KeyEvent(b, text);
    } else {
        e.kind = InputEvent::Text;
        e.text = text;
    }
    return true;
}

}  // namespace

void InputParser::Feed(const char* data, std::size_t size, std::vector<InputEvent>& out) {
    buffer_.append(data, size);
    while (!buffer_.empty()) {
        const std::size_t used = ParseOne(false, out);
        if (used == 0) break;
        buffer_.erase(0, used);
    }
}

void InputParser::Flush(std::vector<InputEvent>& out) {
    while (!buffer_.empty()) buffer_.erase(0, ParseOne(true, out));
}

std::size_t InputParser::ParseOne(bool final, std::vector<InputEvent>& out) {
    const auto b = static_cast<unsigned char>(buffer_[0]);
    if (b == kEsc) {
        if (buffer_.size() == 1) {
            if (!final) return 0;
            out.push_back(KeyEvent(VK_ESCAPE));
            return 1;
        }
        const char c = buffer_[1];
        if (c == '[') {
            const std::size_t used = ParseCsi(out);
            if (used) return used;
            if (!final) return 0;
            out.push_back(KeyEvent(VK_ESCAPE));  // cut short: Escape, then the rest as typed
            return 1;
        }
        if (c == 'O') {
            if (buffer_.size() < 3) {
                if (!final) return 0;
                out.push_back(KeyEvent(VK_ESCAPE));
                return 1;
            }
            if (const UINT key = FinalKey(buffer_[2])) out.push_back(KeyEvent(key));
            return 3;
        }
        if (c == kEsc) {
            out.push_back(KeyEvent(VK_ESCAPE));
            return 1;
        }
        // Escape before a key: the key with Alt.
        InputEvent e;
        const auto next = static_cast<unsigned char>(c);
        if (next < 0x80 && ByteEvent(next, e) && (e.kind == InputEvent::Key || e.kind == InputEvent::Text)) {
            if (e.kind == InputEvent::Text) e.kind = InputEvent::Key;
            e.alt = true;
            out.push_back(e);
            return 2;
        }
        out.push_back(KeyEvent(VK_ESCAPE));
        return 1;
    }
    if (b >= 0x80) {
        const std::size_t n = Utf8Length(b);
        if (buffer_.size() < n && !final) return 0;
        const std::size_t take = std::min(n, buffer_.size());
        InputEvent e;
        e.kind = InputEvent::Text;
        e.text = buffer_.substr(0, take);
        out.push_back(e);
        return take;
    }
    InputEvent e;
    if (ByteEvent(b, e)) out.push_back(e);
    return 1;
}

// ESC [ ... : a key, or an SGR mouse report. 0 when incomplete.
std::size_t InputParser::ParseCsi(std::vector<InputEvent>& out) {
    std::size_t i = 2;
    if (i < buffer_.size() && buffer_[i] == '[') {  // the Linux console's F1-F5: ESC [ [ A..E
        if (i + 1 >= buffer_.size()) return 0;
        const char f = buffer_[i + 1];
        if (f >= 'A' && f <= 'E') out.push_back(KeyEvent(VK_F1 + static_cast<UINT>(f - 'A')));
        return i + 2;
    }
    const bool mouse = i < buffer_.size() && buffer_[i] == '<';
    if (mouse) ++i;
    std::vector<int> params{0};
    for (;; ++i) {
        if (i >= buffer_.size()) return 0;
        const char c = buffer_[i];
        if (c >= '0' && c <= '9') {
            params.back() = std::min(params.back() * 10 + (c - '0'), 100000);
        } else if (c == ';') {
            params.push_back(0);
        } else if (c >= 0x40 && c <= 0x7E) {
            break;
        } else if (c < 0x20 || c > 0x7E) {
            return i;  // not a sequence after all: dropped up to here
        }
    }
    const char f = buffer_[i];
    const std::size_t used = i + 1;
    if (mouse) {
        if ((f != 'M' && f != 'm') || params.size() < 3) return used;
        const int code = params[0];
        InputEvent e;
        e.col = params[1] - 1;
        e.row = params[2] - 1;
        e.shift = (code & 4) != 0;
        e.alt = (code & 8) != 0;
        e.ctrl = (code & 16) != 0;
        if (code & 128) return used;  // buttons beyond the wheel
        if (code & 64) {
            if ((code & 3) > 1 || f == 'm') return used;  // sideways, or a wheel's release
            e.kind = InputEvent::MouseWheel;
            e.delta = (code & 3) == 0 ? 1 : -1;
        } else if (code & 32) {
            e.kind = InputEvent::MouseMove;
            e.held = (code & 3) != 3;
        } else {
            if ((code & 3) == 3) return used;
            e.kind = InputEvent::MouseButton;
            e.button = (code & 3) == 0 ? 0 : (code & 3) == 1 ? 2 : 1;
            e.down = f == 'M';
        }
        out.push_back(e);
        return used;
    }
    UINT key = 0;
    if (f == '~') {
        key = TildeKey(params[0]);
    } else if (f == 'Z') {
        key = VK_TAB;  // Shift with Tab
    } else {
        key = FinalKey(f);
    }
    if (key) {
        InputEvent e = KeyEvent(key);
        if (params.size() >= 2) ApplyModifiers(e, params[1]);
        if (f == 'Z') e.shift = true;
        out.push_back(e);
    }
    return used;
}

void Deliver(HWND hwnd, const InputEvent& e, const Layout& layout) {
    const DWORD time = GetTickCount();
    WPARAM flags = 0;
    if (e.kind != InputEvent::Key) {
        if (e.shift) flags |= MK_SHIFT;
        if (e.ctrl) flags |= MK_CONTROL;
    }
    const WindowPoint p = CellToWindow(layout, e.col, e.row);
    const bool inside = p.x >= 0 && p.y >= 0 && p.x < layout.width && p.y < layout.height && e.col >= 0 && e.row >= 0 &&
                        e.col < layout.cols && e.row < layout.rows;
    switch (e.kind) {
        case InputEvent::Key: {
            // The modifiers go down before the key and up after it, as a keyboard sends them.
            const UINT modifiers[] = {e.ctrl ? UINT{VK_LCONTROL} : 0u, e.alt ? UINT{VK_LMENU} : 0u,
                                      e.shift ? UINT{VK_LSHIFT} : 0u};
            for (UINT m : modifiers) {
                if (m) NoteKey(hwnd, m, true, true, time);
            }
            NoteKey(hwnd, e.key, true, true, time);
            if (!e.text.empty() && !e.ctrl) NoteText(hwnd, e.text.c_str(), time);
            NoteKey(hwnd, e.key, false, true, time);
            for (int i = 2; i >= 0; --i) {
                if (modifiers[i]) NoteKey(hwnd, modifiers[i], false, true, time);
            }
            break;
        }
        case InputEvent::Text:
            NoteText(hwnd, e.text.c_str(), time);
            break;
        case InputEvent::MouseMove:
            if (inside || e.held) NoteMouseMove(hwnd, p.x, p.y, flags, time);
            break;
        case InputEvent::MouseButton:
            if (inside || !e.down) NoteMouseButton(hwnd, e.button, e.down, p.x, p.y, flags, time);
            break;
        case InputEvent::MouseWheel:
            if (inside) NoteMouseWheel(hwnd, e.delta * WHEEL_DELTA, p.x, p.y, flags, time);
            break;
        case InputEvent::Interrupt:
            break;  // the display ends the program
    }
}

void DeliverAll(HWND hwnd, const std::vector<InputEvent>& events, const Layout& layout) {
    for (std::size_t i = 0; i < events.size(); ++i) {
        const InputEvent& e = events[i];
        Deliver(hwnd, e, layout);
        // The character of Enter, Tab, Backspace, Escape and Control keys is
        // made by the window's thread from the key: the next key waits for it,
        // so that keys arriving together keep their order.
        if (e.kind == InputEvent::Key && (e.ctrl || e.text.empty()) && i + 1 < events.size()) {
            testing::Sync(hwnd, kKeyOrderWaitMs);
        }
    }
}

}  // namespace plat::display::terminal
