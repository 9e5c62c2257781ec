// Windowing services: window classes, windows, one message queue per thread,
// posting and sending messages, painting and window device contexts, system
// menus, message boxes, system metrics and cursors.
//
// A window belongs to the thread that created it: only that thread retrieves
// its messages and runs its procedure. Every function may be called from any
// thread unless its comment says otherwise; failures set the thread's last
// error (plat/kernel.h) and return the failure value.
#pragma once

#include "plat/kernel.h"
#include "plat/types.h"

namespace plat {

using WNDPROC = LRESULT (*)(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

struct WNDCLASSEXA {
    UINT cbSize;  // sizeof(WNDCLASSEXA), or 48 as in the 32-bit layout
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
    HICON hIconSm;
};

struct CREATESTRUCTA {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
};

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;  // client coordinates, right and bottom exclusive
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};

// ---- class and window styles --------------------------------------------------------
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr UINT CS_DBLCLKS = 0x0008;
constexpr UINT CS_OWNDC = 0x0020;
constexpr UINT CS_SAVEBITS = 0x0800;

constexpr DWORD WS_OVERLAPPED = 0x00000000u;
constexpr DWORD WS_POPUP = 0x80000000u;
constexpr DWORD WS_CHILD = 0x40000000u;
constexpr DWORD WS_VISIBLE = 0x10000000u;
constexpr DWORD WS_DISABLED = 0x08000000u;
constexpr DWORD WS_CAPTION = 0x00C00000u;
constexpr DWORD WS_BORDER = 0x00800000u;
constexpr DWORD WS_DLGFRAME = 0x00400000u;
constexpr DWORD WS_SYSMENU = 0x00080000u;
constexpr DWORD WS_THICKFRAME = 0x00040000u;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000u;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000u;
constexpr DWORD WS_OVERLAPPEDWINDOW = 0x00CF0000u;
constexpr DWORD WS_EX_TOPMOST = 0x00000008u;
constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080u;  // with WS_POPUP: a menu-like pop-up above other windows
constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000u);

// ---- window data ---------------------------------------------------------------------
constexpr int GWL_WNDPROC = -4;
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;
constexpr int GWL_USERDATA = -21;

// ---- messages ------------------------------------------------------------------------
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_CONTEXTMENU = 0x007B;  // wParam: the window; lParam: the pointer on the screen
constexpr UINT WM_NCCREATE = 0x0081;
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_NCHITTEST = 0x0084;
constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;
constexpr UINT WM_NCRBUTTONDOWN = 0x00A4;
constexpr UINT WM_NCRBUTTONUP = 0x00A5;  // wParam: the hit-test answer; lParam: the pointer on the screen
constexpr UINT WM_KEYFIRST = 0x0100;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_SYSCHAR = 0x0106;
constexpr UINT WM_KEYLAST = 0x0108;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_MOUSEFIRST = 0x0200;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
constexpr UINT WM_MOUSEWHEEL = 0x020A;
constexpr UINT WM_MOUSELAST = 0x020A;
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;

constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;

// WM_NCHITTEST answers
constexpr LRESULT HTERROR = -2;
constexpr LRESULT HTTRANSPARENT = -1;
constexpr LRESULT HTNOWHERE = 0;
constexpr LRESULT HTCLIENT = 1;
constexpr LRESULT HTCAPTION = 2;
constexpr LRESULT HTSYSMENU = 3;
constexpr LRESULT HTBORDER = 18;
constexpr LRESULT HTCLOSE = 20;

// WM_SYSCOMMAND ids (compare wParam & 0xFFF0)
constexpr UINT SC_SIZE = 0xF000;
constexpr UINT SC_MOVE = 0xF010;
constexpr UINT SC_MINIMIZE = 0xF020;
constexpr UINT SC_MAXIMIZE = 0xF030;
constexpr UINT SC_CLOSE = 0xF060;
constexpr UINT SC_MOUSEMENU = 0xF090;
constexpr UINT SC_KEYMENU = 0xF100;
constexpr UINT SC_RESTORE = 0xF120;

// ---- keys and mouse buttons -------------------------------------------------------------
constexpr UINT VK_LBUTTON = 0x01;
constexpr UINT VK_RBUTTON = 0x02;
constexpr UINT VK_MBUTTON = 0x04;
constexpr UINT VK_BACK = 0x08;
constexpr UINT VK_TAB = 0x09;
constexpr UINT VK_CLEAR = 0x0C;
constexpr UINT VK_RETURN = 0x0D;
constexpr UINT VK_SHIFT = 0x10;
constexpr UINT VK_CONTROL = 0x11;
constexpr UINT VK_MENU = 0x12;
constexpr UINT VK_PAUSE = 0x13;
constexpr UINT VK_CAPITAL = 0x14;
constexpr UINT VK_ESCAPE = 0x1B;
constexpr UINT VK_SPACE = 0x20;
constexpr UINT VK_PRIOR = 0x21;
constexpr UINT VK_NEXT = 0x22;
constexpr UINT VK_END = 0x23;
constexpr UINT VK_HOME = 0x24;
constexpr UINT VK_LEFT = 0x25;
constexpr UINT VK_UP = 0x26;
constexpr UINT VK_RIGHT = 0x27;
constexpr UINT VK_DOWN = 0x28;
constexpr UINT VK_INSERT = 0x2D;
constexpr UINT VK_SNAPSHOT = 0x2C;
constexpr UINT VK_DELETE = 0x2E;
constexpr UINT VK_LWIN = 0x5B;
constexpr UINT VK_RWIN = 0x5C;
constexpr UINT VK_APPS = 0x5D;
constexpr UINT VK_NUMPAD0 = 0x60;
constexpr UINT VK_NUMPAD9 = 0x69;
constexpr UINT VK_MULTIPLY = 0x6A;
constexpr UINT VK_ADD = 0x6B;
constexpr UINT VK_SUBTRACT = 0x6D;
constexpr UINT VK_DECIMAL = 0x6E;
constexpr UINT VK_DIVIDE = 0x6F;
constexpr UINT VK_F1 = 0x70;
constexpr UINT VK_F10 = 0x79;
constexpr UINT VK_F11 = 0x7A;
constexpr UINT VK_F12 = 0x7B;
constexpr UINT VK_NUMLOCK = 0x90;
constexpr UINT VK_SCROLL = 0x91;
constexpr UINT VK_LSHIFT = 0xA0;
constexpr UINT VK_RSHIFT = 0xA1;
constexpr UINT VK_LCONTROL = 0xA2;
constexpr UINT VK_RCONTROL = 0xA3;
constexpr UINT VK_LMENU = 0xA4;
constexpr UINT VK_RMENU = 0xA5;
// Punctuation keys of the US layout: ; = , - . / ` [ \ ] '
constexpr UINT VK_OEM_1 = 0xBA;
constexpr UINT VK_OEM_PLUS = 0xBB;
constexpr UINT VK_OEM_COMMA = 0xBC;
constexpr UINT VK_OEM_MINUS = 0xBD;
constexpr UINT VK_OEM_PERIOD = 0xBE;
constexpr UINT VK_OEM_2 = 0xBF;
constexpr UINT VK_OEM_3 = 0xC0;
constexpr UINT VK_OEM_4 = 0xDB;
constexpr UINT VK_OEM_5 = 0xDC;
constexpr UINT VK_OEM_6 = 0xDD;
constexpr UINT VK_OEM_7 = 0xDE;

constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;
constexpr WPARAM MK_XBUTTON1 = 0x0020;
constexpr WPARAM MK_XBUTTON2 = 0x0040;
constexpr int WHEEL_DELTA = 120;

// ---- show commands, menus, message boxes, cursors, metrics --------------------------------
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_NORMAL = 1;
constexpr int SW_SHOW = 5;

constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_SEPARATOR = 0x0800;

constexpr UINT MB_OK = 0x0000;
constexpr UINT MB_OKCANCEL = 0x0001;
constexpr UINT MB_YESNO = 0x0004;
constexpr UINT MB_ICONERROR = 0x0010;
constexpr UINT MB_ICONHAND = 0x0010;
constexpr UINT MB_ICONSTOP = 0x0010;
constexpr UINT MB_ICONWARNING = 0x0030;
constexpr UINT MB_ICONINFORMATION = 0x0040;
constexpr UINT MB_SYSTEMMODAL = 0x1000;
constexpr UINT MB_TASKMODAL = 0x2000;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Resource names given as small integers (cursor ids, class atoms).
inline LPCSTR MAKEINTRESOURCEA(WORD id) {
    return reinterpret_cast<LPCSTR>(static_cast<std::uintptr_t>(id));
}
inline LPCSTR MAKEINTATOM(ATOM atom) {
    return MAKEINTRESOURCEA(atom);
}
inline LPCSTR const IDC_ARROW = MAKEINTRESOURCEA(32512);
inline LPCSTR const IDC_IBEAM = MAKEINTRESOURCEA(32513);
inline LPCSTR const IDC_WAIT = MAKEINTRESOURCEA(32514);
inline LPCSTR const IDC_CROSS = MAKEINTRESOURCEA(32515);

constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXBORDER = 5;
constexpr int SM_CYBORDER = 6;
constexpr int SM_CXDLGFRAME = 7;
constexpr int SM_CYDLGFRAME = 8;
constexpr int SM_CXFIXEDFRAME = 7;
constexpr int SM_CYFIXEDFRAME = 8;
constexpr int SM_CXFRAME = 32;
constexpr int SM_CYFRAME = 33;
constexpr int SM_CXSIZEFRAME = 32;
constexpr int SM_CYSIZEFRAME = 33;
constexpr int SM_CXDOUBLECLK = 36;
constexpr int SM_CYDOUBLECLK = 37;
constexpr int SM_CMOUSEBUTTONS = 43;

// ---- classes ---------------------------------------------------------------------------
// Registers a class by name (case-insensitive, process-wide). Returns its atom,
// 0 on failure (ERROR_CLASS_ALREADY_EXISTS for a name in use).
ATOM RegisterClassExA(const WNDCLASSEXA* wndClass);
// Fails while windows of the class exist (ERROR_CLASS_HAS_WINDOWS).
BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance);

// ---- windows ---------------------------------------------------------------------------
// Creates a window owned by the calling thread (which gets a message queue).
// x, y, width and height give the outer rectangle in screen coordinates; the
// client area is that minus the frame and caption the style asks for. Sends
// WM_NCCREATE and WM_CREATE (lParam: CREATESTRUCTA*) before it returns. The
// window is hidden unless the style has WS_VISIBLE.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
// Owner thread only: sends WM_DESTROY and WM_NCDESTROY, then removes the window.
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
BOOL IsWindowVisible(HWND hwnd);
// Shows or hides; returns whether the window was visible before.
BOOL ShowWindow(HWND hwnd, int command);
// Paints now (WM_PAINT sent to the procedure) if the window has an update area.
BOOL UpdateWindow(HWND hwnd);
BOOL SetWindowTextA(HWND hwnd, LPCSTR text);
int GetWindowTextA(HWND hwnd, LPSTR buffer, int size);
// Id of the owner thread (0 for an invalid window); *processId gets a fixed 1.
DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId);

// GWL_USERDATA (0 until set), GWL_WNDPROC, GWL_STYLE, GWL_EXSTYLE. Set returns
// the previous value; 0 with ERROR_INVALID_WINDOW_HANDLE / _PARAMETER on failure.
LONG_PTR SetWindowLongA(HWND hwnd, int index, LONG_PTR value);
LONG_PTR GetWindowLongA(HWND hwnd, int index);

// Client rectangle: (0, 0, client width, client height).
BOOL GetClientRect(HWND hwnd, RECT* rect);
// Outer rectangle in screen coordinates.
BOOL GetWindowRect(HWND hwnd, RECT* rect);
BOOL ClientToScreen(HWND hwnd, POINT* point);
BOOL ScreenToClient(HWND hwnd, POINT* point);

// ---- messages --------------------------------------------------------------------------
// Waits for the next message of the calling thread's queue (serving messages
// that other threads send meanwhile). Order: posted and input messages, then
// WM_QUIT, then WM_PAINT for a window with an update area. Returns 0 for
// WM_QUIT, -1 for an invalid window filter, non-zero otherwise.
BOOL GetMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);
// As GetMessageA without waiting; non-zero when a message was retrieved.
BOOL PeekMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
// For key-downs of keys that make a character without text (Enter, Backspace,
// Tab, Escape, Ctrl+letter without Alt) posts that WM_CHAR to the calling
// thread's queue. Typed text arrives as WM_CHAR of its own, one per byte.
BOOL TranslateMessage(const MSG* msg);
// True when windows live on the in-memory display because no screen was named
// (neither DISPLAY nor WAYLAND_DISPLAY set), not because it was asked for.
bool NoScreenNamed();
// True when typed text arrives in WM_CHAR as UTF-8 bytes (a UTF-8 or plain
// ASCII locale), false when as bytes of a single-byte character set.
bool TypedTextIsUtf8();
// Runs the procedure of msg->hwnd (which must belong to the calling thread).
LRESULT DispatchMessageA(const MSG* msg);
// Queues a message for the owner thread of `hwnd` (NULL: the calling thread).
BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
// The calling thread's next retrieval, once its queue is empty, returns WM_QUIT.
void PostQuitMessage(int exitCode);
// Runs the window procedure on the owner thread and returns its result. From
// another thread the caller blocks until the owner ran it, serving messages
// sent to its own windows meanwhile; 0 if the window or its thread goes away.
LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
constexpr UINT SMTO_NORMAL = 0x0000;
constexpr UINT SMTO_BLOCK = 0x0001;
constexpr UINT SMTO_ABORTIFHUNG = 0x0002;
// As SendMessageA, giving up after `timeoutMs` (returns 0, ERROR_TIMEOUT).
LRESULT SendMessageTimeoutA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeoutMs,
                            UINT_PTR* result);
// Default handling: WM_CLOSE destroys the window; WM_SYSCOMMAND SC_CLOSE sends
// WM_CLOSE, SC_MINIMIZE minimises and SC_MOVE moves with the arrow keys
// where the display can, SC_KEYMENU with ' '
// (from Alt+Space, a WM_SYSCHAR ' ', and from a first WM_KEYDOWN or
// WM_SYSKEYDOWN of F10 or the Menu key) and SC_MOUSEMENU open the window menu;
// WM_NCRBUTTONUP on the caption and WM_CONTEXTMENU over it open the window
// menu at the pointer; WM_NCHITTEST locates the point; WM_PAINT validates;
// others give 0. The window menu lists the window's own entries and those
// appended to GetSystemMenu; the chosen entry is posted as WM_SYSCOMMAND.
LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// State of a key as of the last message the calling thread retrieved: high bit
// set while down, low bit toggled by each press.
SHORT GetKeyState(int virtualKey);
UINT GetDoubleClickTime();

// ---- painting --------------------------------------------------------------------------
// Adds `rect` (client coordinates; NULL = whole client area) to the update area
// of `hwnd` (NULL = every window). From any thread; paints nothing itself.
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
// InvalidateRect(hwnd, rect, FALSE) for one window, then the bounding
// rectangle of its update area as that request left it, read in the same step
// (`pending`; empty when there is none). From any thread.
BOOL InvalidateAndGetUpdateRect(HWND hwnd, const RECT* rect, RECT* pending);
// Removes `rect` (NULL = all) from the update area where it covers it.
BOOL ValidateRect(HWND hwnd, const RECT* rect);
// Bounding rectangle of the update area; FALSE when there is none.
BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase);
// Owner thread: a DC on the window's screen clipped to the update area, whose
// bounding rectangle goes to ps->rcPaint; validates it.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
// Ends the paint; the painted area is shown.
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
// A DC on the window's screen (client area); NULL window: a DC on a 1x1 screen
// stand-in. Give it back with ReleaseDC, which shows what was drawn.
HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC dc);

// ---- menus, message boxes, metrics, cursors ----------------------------------------------
// The window's own window menu (revert TRUE: back to the default, returns NULL).
HMENU GetSystemMenu(HWND hwnd, BOOL revert);
BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR id, LPCSTR text);
// Modal message box: the text goes to standard error as "<caption>: <text>";
// with a real display a box is shown too, centred on `owner` (null: the window
// that has the keyboard), with the buttons of `type` (MB_OK, MB_OKCANCEL,
// MB_YESNO). Messages sent to the calling thread's windows are served while it
// is open. Returns the button pressed (IDOK, IDCANCEL, IDYES, IDNO; Escape
// answers Cancel or No); without a screen, the first button.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
int GetSystemMetrics(int index);
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
HCURSOR SetCursor(HCURSOR cursor);

}  // namespace plat
