// The display backend interface: what windowing needs from a screen.
//
// Windowing owns every window's screen surface (a client-sized pixel buffer,
// 0x00RRGGBB per pixel). A backend mirrors windows on a real display: it makes
// and removes a real window per window, presents rectangles that were painted,
// turns display events into messages (through the calls at the end of this
// header) and shows message boxes. The headless backend keeps no copy: the
// surface itself is what its screen shows.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "plat/types.h"

namespace plat::display {

struct NativeWindowDesc {
    HWND hwnd;
    std::string title;   // empty: a window without caption
    RECT outer;          // outer rectangle on the screen, frame included
    POINT clientOffset;  // client area's top-left inside the outer rectangle
    int clientWidth;
    int clientHeight;
    bool popup = false;  // a menu: no caption or frame, above other windows, not in the task bar
};

class Backend {
  public:
    virtual ~Backend() = default;
    // Screen size in pixels.
    virtual SIZE ScreenSize() = 0;
    // Makes the real window for a new window, hidden; false when it cannot.
    virtual bool CreateNative(const NativeWindowDesc& desc) = 0;
    // Removes the real window; never waits for the display.
    virtual void DestroyNative(HWND hwnd) = 0;
    // Shows or hides the real window.
    virtual void ShowNative(HWND hwnd, bool visible) = 0;
    // Changes the title shown in the caption.
    virtual void SetTitle(HWND hwnd, const std::string& title) = 0;
    // Copies `rect` of the window's surface (`pixels`, `stride` pixels per row)
    // now and shows it soon; called by the painting thread after painting,
    // without any lock of the library held. Copies nothing outside `rect`.
    virtual void Present(HWND hwnd, const std::uint32_t* pixels, int stride, const RECT& rect) = 0;
    // The display's frame interval in microseconds: window threads paint at
    // most once per interval (1/60 s when the display does not say).
    virtual std::uint32_t FrameIntervalUs() = 0;
    // Waits until everything presented so far is on the display; false on time-out.
    virtual bool Flush(DWORD timeoutMs) = 0;
    // Shows a modal box and returns when the user closed it; may block for
    // long, so windowing calls it on a helper thread. False when none can be shown.
    virtual bool ShowMessageBox(const char* caption, const char* text) = 0;
    // True for the in-memory display.
    virtual bool IsHeadless() const = 0;
    // Whether windows can be minimised, and doing it.
    virtual bool CanMinimize() const { return false; }
    virtual void MinimizeNative(HWND) {}
    // Whether windows can be moved from the program, and moving one's outer
    // top-left corner to (x, y) on the screen.
    virtual bool CanMove() const { return false; }
    virtual void MoveNative(HWND, int, int) {}
    // Gives the window the keyboard (again, after a menu or dialog that took it
    // closed), and which window has it (null: none of ours, or not known).
    virtual void FocusNative(HWND) {}
    virtual HWND FocusedNative() { return nullptr; }
};

// The backend in use, chosen on first use: the one TULO_DISPLAY names
// ("sdl", "terminal" or "headless"), else SDL when a display can be opened;
// headless when the chosen one cannot start, or after ForceHeadless.
Backend& Current();
void ForceHeadless();
// True when the headless backend is or will be chosen.
bool HeadlessChosen();

// 1/60 s: the frame interval of a display that does not report its own.
inline constexpr std::uint32_t kDefaultFrameIntervalUs = 16667;

std::unique_ptr<Backend> CreateHeadlessBackend();
// Null when no display can be opened; then *whyNot (when given) holds SDL's reason.
std::unique_ptr<Backend> CreateSdlBackend(std::string* whyNot = nullptr);
// Draws in the terminal the program runs in; null when it has none.
std::unique_ptr<Backend> CreateTerminalBackend();
#ifdef __EMSCRIPTEN__
// The canvas display of the browser build (display/web).
std::unique_ptr<Backend> CreateWebBackend();
#endif

// ---- what backends call back into windowing (from any thread) ----------------------
// The real window moved: its outer top-left corner is now (x, y).
void NoteWindowMoved(HWND hwnd, int x, int y);

// Input, turned into the messages the window's thread receives (windowing/input.cpp).
// `time` is the event's time on the GetTickCount clock.
//
// A key went down (again, when held: auto-repeat) or up. `key` names the
// physical key by its virtual key: letters 'A'..'Z', digits '0'..'9', the
// left/right modifier keys (VK_LSHIFT .. VK_RMENU), the keypad's digit keys as
// VK_NUMPAD0..VK_NUMPAD9 and its point as VK_DECIMAL (Num Lock decides what
// they send), the cursor block as VK_UP, VK_HOME ... Keys typing text report
// that text separately with NoteText.
void NoteKey(HWND hwnd, UINT key, bool down, bool numLock, DWORD time);
// Text typed into the window (UTF-8): one character message per byte of the
// text in the program's character set.
void NoteText(HWND hwnd, const char* utf8, DWORD time);
// The pointer moved to client point (x, y). `extraFlags` adds MK_ flags the
// backend knows of beyond the buttons and keys reported here.
void NoteMouseMove(HWND hwnd, int x, int y, WPARAM extraFlags, DWORD time);
// Button 0 (left), 1 (right) or 2 (middle) went down or up at client point (x, y).
void NoteMouseButton(HWND hwnd, int button, bool down, int x, int y, WPARAM extraFlags, DWORD time);
// The wheel turned by `delta` (WHEEL_DELTA per notch, positive away from the
// user) with the pointer at client point (x, y).
void NoteMouseWheel(HWND hwnd, int delta, int x, int y, WPARAM extraFlags, DWORD time);
// The window lost the keyboard: every key still held is released.
void NoteFocusLost(HWND hwnd, DWORD time);
// The right button was released at screen point (x, y) over the window's own
// frame (outside its client area): the window may open its window menu.
void NoteFrameRightClick(HWND hwnd, int x, int y, DWORD time);

}  // namespace plat::display
