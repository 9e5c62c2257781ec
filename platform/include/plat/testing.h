// Test access to the display: force the in-memory display, inspect windows,
// read what a window shows and save it as a picture file, and act as the user
// would (close box, system menu, keys, mouse). For tests, and for the
// library's automation family, which drives windows for scripted runs; the
// public library header never includes it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "plat/types.h"

namespace plat::testing {

// Selects the in-memory display; call before anything opens a window.
void UseHeadlessDisplay();
// True when the in-memory display is in use (the display is chosen now if
// nothing has needed it yet): false when a screen was chosen before
// UseHeadlessDisplay came.
bool IsHeadless();

// Every live window, in creation order.
std::vector<HWND> ListWindows();
std::string WindowTitle(HWND hwnd);
bool HasCaption(HWND hwnd);
// Outer rectangle in screen coordinates, frame and caption included.
RECT OuterRect(HWND hwnd);
SIZE ClientSize(HWND hwnd);

// Waits until the window's thread has handled everything queued for the window
// so far, a pending paint included (painted at once, not at the display's
// pace, and shown by the display). False on time-out or when the window is gone.
bool Sync(HWND hwnd, DWORD timeoutMs = 5000);
// Sets the shortest time between two paints of a window, in microseconds, in
// place of the display's frame interval; 0 goes back to the display's.
void SetFrameInterval(DWORD microseconds);

// What the window shows: its client area, one 0x00RRGGBB value per pixel, rows
// top to bottom. False for an unknown window.
bool ReadScreen(HWND hwnd, std::vector<std::uint32_t>& pixels, int& width, int& height);
// One pixel of the window's screen as stored (0x00RRGGBB); 0xFFFFFFFF outside.
std::uint32_t ScreenPixel(HWND hwnd, int x, int y);
// Writes what the window shows as a 24-bit BMP file.
bool SaveScreenBmp(HWND hwnd, const char* path);

// Picture files of 0x00RRGGBB pixels, rows top to bottom: PNG (8-bit RGB) or
// 24-bit BMP. The file is complete or not there: it is written beside its
// place and renamed into it. False when it could not be written.
enum class PictureFormat { Png, Bmp };
bool SavePicture(const char* path, const std::uint32_t* pixels, int width, int height, PictureFormat format);
// The same, the format chosen by the name's ending (".png" or ".bmp", any
// case); false for any other name.
bool SavePicture(const char* path, const std::uint32_t* pixels, int width, int height);
// Writes the picture to an open file, for writers that place files themselves.
bool WritePicture(std::FILE* file, const std::uint32_t* pixels, int width, int height, PictureFormat format);

// As if the user pressed the window's close box.
void SendCloseRequest(HWND hwnd);
// As if the user chose the window-menu entry with `commandId`.
void SendSystemCommand(HWND hwnd, UINT commandId);
struct MenuEntry {
    UINT flags;
    UINT_PTR id;
    std::string text;
};
// Entries appended to the window's window menu, in order.
std::vector<MenuEntry> SystemMenuEntries(HWND hwnd);
// The in-memory display's window menus: opening one (Alt+Space, a right
// click on the frame) records what it listed, the window's own entries and
// the appended ones, and takes the oldest queued answer: a command id, which
// is posted to the window as WM_SYSCOMMAND, or cancel. With nothing queued the
// menu is cancelled.
struct MenuOpening {
    HWND hwnd;
    std::vector<MenuEntry> entries;
};
void QueueMenuChoice(UINT commandId);
void QueueMenuCancel();
// Drops queued answers and recorded openings.
void ResetMenus();
std::vector<MenuOpening> OpenedMenus();

// Input as if it came from the display, through the same translation the real
// display uses (plat/windowing.h messages). Times are on the GetTickCount
// clock; 0 means now.
//
// Key `vk` goes down (again while held: auto-repeat) and types `text` (UTF-8,
// null for none). Keys are named as the display reports them: letters 'A'..'Z',
// digits, VK_LSHIFT .. VK_RMENU or the generic modifiers, the keypad's digits
// as VK_NUMPAD0..9 and its point as VK_DECIMAL (with Num Lock off they send
// the cursor keys), the cursor block as VK_UP, VK_HOME ...
void FeedKeyDown(HWND hwnd, UINT vk, const char* text = nullptr, bool numLock = false);
// Key `vk` goes up.
void FeedKeyUp(HWND hwnd, UINT vk, bool numLock = false);
// FeedKeyDown then FeedKeyUp.
void FeedKeyPress(HWND hwnd, UINT vk, const char* text = nullptr, bool numLock = false);
// Text typed without a key of its own (UTF-8).
void FeedText(HWND hwnd, const char* text);
// A mouse event at client point (x, y): WM_MOUSEMOVE, a button's DOWN (or
// DBLCLK, taken as a press) or UP, or WM_MOUSEWHEEL with the rotation in the
// high word of `flags`. `flags` adds MK_ flags to those of the buttons and keys
// held. A press may arrive as a double click, as the window's class decides.
void FeedMouse(HWND hwnd, UINT message, int x, int y, WPARAM flags = 0, DWORD time = 0);
// The character set of typed text (an iconv name such as "ISO-8859-1"); null:
// the program's locale's again.
void SetInputCharset(const char* codeset);

}  // namespace plat::testing
