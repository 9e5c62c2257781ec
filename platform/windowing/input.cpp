// Input from the display: turns what a backend (or a test) reports — keys
// going down and up, typed text, pointer moves, buttons and the wheel — into
// the messages a window's thread receives. Every backend goes through here, so
// virtual keys and their lParam bits, Num Lock on the keypad, system keys,
// the character set of typed text, the MK_ flags and double clicks are decided
// in one place.
//
// The state below (keys and buttons held, the last click) is the user's, not a
// window's: one keyboard and one mouse for the whole display.
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "display/display.h"
#include "windowing/windowing_internal.h"

namespace plat::win {
namespace {

struct InputState {
    std::mutex lock;
    bool held[256] = {};         // physical keys down, by the key NoteKey was given
    bool heldNumLock[256] = {};  // Num Lock as it was when the key went down
    WPARAM buttons = 0;          // MK_LBUTTON | MK_RBUTTON | MK_MBUTTON held
    LPARAM lastKeyBits = 1;      // lParam of the last key-down, given to its characters
    // The last press that may become the first half of a double click.
    HWND clickWindow = nullptr;
    int clickButton = -1;
    DWORD clickTime = 0;
    POINT clickPoint{0, 0};
    // Character set of typed text: empty until first needed.
    std::string charset;
    bool passThrough = true;  // UTF-8 text is given on unchanged
    iconv_t converter = reinterpret_cast<iconv_t>(-1);
};

InputState& State() {
    static InputState* state = new InputState;  // never destroyed: threads may outlive exit()
    return *state;
}

bool Held(const InputState& s, UINT left, UINT right, UINT generic) {
    return s.held[left] || s.held[right] || s.held[generic];
}

// What a keypad key sends without Num Lock (the classic keypad layout).
UINT KeypadWithoutNumLock(UINT key) {
    static const UINT nav[10] = {VK_INSERT, VK_END,   VK_DOWN, VK_NEXT, VK_LEFT,
                                 VK_CLEAR,  VK_RIGHT, VK_HOME, VK_UP,   VK_PRIOR};
    return key == VK_DECIMAL ? VK_DELETE : nav[key - VK_NUMPAD0];
}

bool IsKeypadKey(UINT key) {
    return (key >= VK_NUMPAD0 && key <= VK_NUMPAD9) || key == VK_DECIMAL;
}

// The scan code of the classic keyboard (set 1) for a physical key, and
// whether the key is an extended one (the cursor block, right-hand modifiers).
BYTE ScanCode(UINT key, bool& extended) {
    static const BYTE letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                     0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    static const BYTE keypad[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
    extended = false;
    if (key >= 'A' && key <= 'Z') return letters[key - 'A'];
    if (key >= '1' && key <= '9') return static_cast<BYTE>(0x02 + (key - '1'));
    if (key == '0') return 0x0B;
    if (key >= VK_F1 && key < VK_F1 + 10) return static_cast<BYTE>(0x3B + (key - VK_F1));
    if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9) return keypad[key - VK_NUMPAD0];
    switch (key) {
        case VK_F11:
            return 0x57;
        case VK_F12:
            return 0x58;
        case VK_ESCAPE:
            return 0x01;
        case VK_BACK:
            return 0x0E;
        case VK_TAB:
            return 0x0F;
        case VK_RETURN:
            return 0x1C;
        case VK_SPACE:
            return 0x39;
        case VK_CAPITAL:
            return 0x3A;
        case VK_SHIFT:
        case VK_LSHIFT:
            return 0x2A;
        case VK_RSHIFT:
            return 0x36;
        case VK_CONTROL:
        case VK_LCONTROL:
            return 0x1D;
        case VK_MENU:
        case VK_LMENU:
            return 0x38;
        case VK_NUMLOCK:
            return 0x45;
        case VK_MULTIPLY:
            return 0x37;
        case VK_SUBTRACT:
            return 0x4A;
        case VK_ADD:
            return 0x4E;
        case VK_DECIMAL:
            return 0x53;
        case VK_CLEAR:
            return 0x4C;
        default:
            break;
    }
    extended = true;
    switch (key) {
        case VK_RCONTROL:
            return 0x1D;
        case VK_RMENU:
            return 0x38;
        case VK_DIVIDE:
            return 0x35;
        case VK_HOME:
            return 0x47;
        case VK_UP:
            return 0x48;
        case VK_PRIOR:
            return 0x49;
        case VK_LEFT:
            return 0x4B;
        case VK_RIGHT:
            return 0x4D;
        case VK_END:
            return 0x4F;
        case VK_DOWN:
            return 0x50;
        case VK_NEXT:
            return 0x51;
        case VK_INSERT:
            return 0x52;
        case VK_DELETE:
            return 0x53;
        default:
            break;
    }
    extended = false;
    if (key >= VK_OEM_1 && key <= VK_OEM_7) {
        switch (key) {
            case 0xBA:
                return 0x27;  // ;
            case 0xBB:
                return 0x0D;  // =
            case 0xBC:
                return 0x33;  // ,
            case 0xBD:
                return 0x0C;  // -
            case 0xBE:
                return 0x34;  // .
            case 0xBF:
                return 0x35;  // /
            case 0xC0:
                return 0x29;  // `
            case 0xDB:
                return 0x1A;  // [
            case 0xDC:
                return 0x2B;  // backslash
            case 0xDD:
                return 0x1B;  // ]
            case 0xDE:
                return 0x28;  // '
            default:
                break;
        }
    }
    return 0;
}

// The virtual key a message carries for a physical key: the generic modifier
// keys, and the keypad as Num Lock has it.
UINT MessageKey(UINT key, bool numLock) {
    switch (key) {
        case VK_LSHIFT:
        case VK_RSHIFT:
            return VK_SHIFT;
        case VK_LCONTROL:
        case VK_RCONTROL:
            return VK_CONTROL;
        case VK_LMENU:
        case VK_RMENU:
            return VK_MENU;
        default:
            break;
    }
    if (IsKeypadKey(key) && !numLock) return KeypadWithoutNumLock(key);
    return key;
}

// Where the cursor is on the screen, for MSG::pt.
POINT ScreenPoint(HWND hwnd, int x, int y) {
    POINT p{x, y};
    ClientToScreen(hwnd, &p);
    return p;
}

SHORT Coordinate(int v) {
    return static_cast<SHORT>(std::clamp(v, -32768, 32767));
}

void Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, DWORD time, POINT pt) {
    PostInput(MSG{hwnd, message, wParam, lParam, time, pt});
}

// Keys and buttons held, as the MK_ flags of a mouse message. Lock held.
WPARAM MouseFlags(const InputState& s, WPARAM extra) {
    WPARAM flags = s.buttons | extra;
    if (Held(s, VK_LSHIFT, VK_RSHIFT, VK_SHIFT)) flags |= MK_SHIFT;
    if (Held(s, VK_LCONTROL, VK_RCONTROL, VK_CONTROL)) flags |= MK_CONTROL;
    return flags;
}

// The character set of the program's locale (from the environment, as the
// program would get with setlocale(LC_CTYPE, "")). Lock held.
void ChooseCharset(InputState& s) {
    if (!s.charset.empty()) return;
    std::string codeset = "UTF-8";
    if (locale_t loc = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0))) {
        if (const char* name = nl_langinfo_l(CODESET, loc); name && *name) codeset = name;
        freelocale(loc);
    }
    s.charset = codeset;
    // The plain C locale knows ASCII only; passing the UTF-8 bytes on keeps
    // every character instead of turning all but ASCII into '?'.
    s.passThrough = strcasecmp(codeset.c_str(), "UTF-8") == 0 || strcasecmp(codeset.c_str(), "UTF8") == 0 ||
                    codeset == "ANSI_X3.4-1968" || codeset == "ASCII";
    if (!s.passThrough) s.converter = iconv_open(codeset.c_str(), "UTF-8");
}

// Length of the UTF-8 sequence at `text` (at most `left` bytes): 1 for a
// byte that starts no complete sequence, which then stands alone.
std::size_t SequenceLength(const char* text, std::size_t left) {
    const auto lead = static_cast<unsigned char>(text[0]);
    const std::size_t n = lead >= 0xF8 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (n > left) return 1;
    for (std::size_t i = 1; i < n; ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return 1;
    }
    return n;
}

// The text as bytes of the program's character set; a character the set does
// not have becomes '?'. Lock held.
std::string ToCharset(InputState& s, const char* utf8) {
    ChooseCharset(s);
    if (s.passThrough) return utf8;
    std::string out;
    const std::size_t length = std::strlen(utf8);
    for (std::size_t i = 0; i < length;) {
        const std::size_t n = SequenceLength(utf8 + i, length - i);
        char buffer[16];
        char* in = const_cast<char*>(utf8 + i);
        char* dst = buffer;
        std::size_t inLeft = n, outLeft = sizeof buffer;
        if (s.converter != reinterpret_cast<iconv_t>(-1) &&
            iconv(s.converter, &in, &inLeft, &dst, &outLeft) != static_cast<std::size_t>(-1) && inLeft == 0) {
            out.append(buffer, static_cast<std::size_t>(dst - buffer));
        } else {
            if (s.converter != reinterpret_cast<iconv_t>(-1)) iconv(s.converter, nullptr, nullptr, nullptr, nullptr);
            out.push_back('?');
        }
        i += n;
    }
    return out;
}

}  // namespace

void SetInputCharset(const char* codeset) {
    InputState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.converter != reinterpret_cast<iconv_t>(-1)) iconv_close(s.converter);
    s.converter = reinterpret_cast<iconv_t>(-1);
    s.charset.clear();
    if (!codeset) return;  // the locale's, chosen again on next use
    s.charset = codeset;
    s.passThrough = strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0;
    if (!s.passThrough) s.converter = iconv_open(codeset, "UTF-8");
}

}  // namespace plat::win

namespace plat {

bool TypedTextIsUtf8() {
    win::InputState& s = win::State();
    std::lock_guard<std::mutex> guard(s.lock);
    win::ChooseCharset(s);
    return s.passThrough;
}

}  // namespace plat

namespace plat::display {

using win::State;

void NoteKey(HWND hwnd, UINT key, bool down, bool numLock, DWORD time) {
    if (key == 0 || key > 0xFF) return;
    win::InputState& s = State();
    UINT vk, message;
    LPARAM bits;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        const bool wasDown = s.held[key];
        // A key goes up as what it went down as, whatever Num Lock did meanwhile.
        if (!down && wasDown) numLock = s.heldNumLock[key];
        vk = win::MessageKey(key, numLock);
        // Alt counts as it was before this key, so that Alt itself is a system key both ways.
        const bool alt = win::Held(s, VK_LMENU, VK_RMENU, VK_MENU) || (down && vk == VK_MENU);
        s.held[key] = down;
        if (down) s.heldNumLock[key] = numLock;
        const bool ctrl = win::Held(s, VK_LCONTROL, VK_RCONTROL, VK_CONTROL);
        // Alt combinations and F10 are system keys; Control with Alt is the
        // AltGr of many layouts, an ordinary key.
        const bool system = (alt && !ctrl) || vk == VK_F10;
        bool extended;
        const BYTE scan = win::ScanCode(key, extended);
        bits = 1 | (static_cast<LPARAM>(scan) << 16) | (extended ? LPARAM{1} << 24 : 0) |
               (system && alt ? LPARAM{1} << 29 : 0) | ((wasDown || !down) ? LPARAM{1} << 30 : 0) |
               (!down ? LPARAM{1} << 31 : 0);
        message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
        if (down) s.lastKeyBits = bits & 0x01FFFFFF;
    }
    win::Post(hwnd, message, vk, bits, time, POINT{0, 0});
}

void NoteText(HWND hwnd, const char* utf8, DWORD time) {
    if (!utf8 || !*utf8) return;
    win::InputState& s = State();
    std::string bytes;
    UINT message;
    LPARAM bits;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        bytes = win::ToCharset(s, utf8);
        const bool alt = win::Held(s, VK_LMENU, VK_RMENU, VK_MENU);
        const bool ctrl = win::Held(s, VK_LCONTROL, VK_RCONTROL, VK_CONTROL);
        // Text typed with Alt held is a menu shortcut, not input.
        message = alt && !ctrl ? WM_SYSCHAR : WM_CHAR;
        bits = s.lastKeyBits;
    }
    for (unsigned char byte : bytes) win::Post(hwnd, message, byte, bits, time, POINT{0, 0});
}

void NoteMouseMove(HWND hwnd, int x, int y, WPARAM extraFlags, DWORD time) {
    win::InputState& s = State();
    WPARAM flags;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        flags = win::MouseFlags(s, extraFlags);
    }
    win::Post(hwnd, WM_MOUSEMOVE, flags, MAKELPARAM(win::Coordinate(x), win::Coordinate(y)), time,
              win::ScreenPoint(hwnd, x, y));
}

void NoteMouseButton(HWND hwnd, int button, bool down, int x, int y, WPARAM extraFlags, DWORD time) {
    static const WPARAM kFlag[3] = {MK_LBUTTON, MK_RBUTTON, MK_MBUTTON};
    static const UINT kDown[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    if (button < 0 || button > 2) return;
    auto window = win::Find(hwnd);
    if (!window) return;
    const bool doubleClicks = (window->cls->style & CS_DBLCLKS) != 0;
    win::InputState& s = State();
    UINT message = down ? kDown[button] : kDown[button] + 1;
    WPARAM flags;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        if (down) {
            s.buttons |= kFlag[button];
            // A second press of the same button in the same window, soon enough
            // and inside the double-click rectangle centred on the first.
            const long dx = std::labs(x - s.clickPoint.x), dy = std::labs(y - s.clickPoint.y);
            const bool second = doubleClicks && s.clickWindow == hwnd && s.clickButton == button &&
                                time - s.clickTime <= GetDoubleClickTime() &&
                                2 * dx <= GetSystemMetrics(SM_CXDOUBLECLK) &&
                                2 * dy <= GetSystemMetrics(SM_CYDOUBLECLK);
            if (second) {
                message = kDown[button] + 2;
                s.clickButton = -1;  // a third quick press starts a new pair
            } else {
                s.clickWindow = hwnd;
                s.clickButton = button;
                s.clickTime = time;
                s.clickPoint = POINT{x, y};
            }
        } else {
            s.buttons &= ~kFlag[button];
        }
        flags = win::MouseFlags(s, extraFlags);
    }
    win::Post(hwnd, message, flags, MAKELPARAM(win::Coordinate(x), win::Coordinate(y)), time,
              win::ScreenPoint(hwnd, x, y));
}

void NoteMouseWheel(HWND hwnd, int delta, int x, int y, WPARAM extraFlags, DWORD time) {
    win::InputState& s = State();
    WPARAM flags;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        flags = win::MouseFlags(s, extraFlags) & 0xFFFF;
    }
    const POINT screen = win::ScreenPoint(hwnd, x, y);
    const WPARAM rotation = static_cast<WORD>(win::Coordinate(delta));
    win::Post(hwnd, WM_MOUSEWHEEL, flags | (rotation << 16),
              MAKELPARAM(win::Coordinate(screen.x), win::Coordinate(screen.y)), time, screen);
}

void NoteFrameRightClick(HWND hwnd, int x, int y, DWORD time) {
    win::Post(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(win::Coordinate(x), win::Coordinate(y)),
              time, POINT{x, y});
}

void NoteFocusLost(HWND hwnd, DWORD time) {
    win::InputState& s = State();
    bool held[256];
    bool numLock[256];
    {
        std::lock_guard<std::mutex> guard(s.lock);
        std::memcpy(held, s.held, sizeof held);
        std::memcpy(numLock, s.heldNumLock, sizeof numLock);
    }
    for (UINT key = 1; key < 256; ++key) {
        if (held[key]) NoteKey(hwnd, key, false, numLock[key], time);
    }
}

}  // namespace plat::display
