// What the library's modules share behind the public interface: the window
// record, the window table and its globals, the current-window lookup, the
// drawing-operation frame and the refresh helpers.
//
// Threads: the window table and the current window belong to the program's
// thread. A record is shared by the program's thread and its window thread;
// `mutex` guards the page device contexts (and everything selected into them),
// the page indexes, the key queue and the mouse position.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "plat/types.h"
#include "tulo.h"

// Waits of the program's thread for a window's mutex are bounded by this.
inline constexpr plat::DWORD TULO__LockTimeoutMs = 5000;
// Mouse message kinds, WM_MOUSEMOVE (0x0200) to WM_MOUSEWHEEL (0x020A); index = message - 0x0200.
inline constexpr int TULO__MouseKinds = 11;

using TULO__MouseHandler = void (*)(int x, int y);

// One graphics window. Allocated by initwindow, stored in the window's user-data
// slot, freed by its window thread when the message loop ends.
struct WindowData {
    int width = 0;               // client width in pixels
    int height = 0;              // client height in pixels
    int initLeft = 0;            // outer left edge at creation (screen)
    int initTop = 0;             // outer top edge at creation (screen)
    std::string title;           // empty: caption-less pop-up window
    std::deque<char> keyQueue;   // keys for getch; special keys as 0 then the code (guarded by mutex)
    ArcCoordinates arcCoords{};  // last arc()
    int fillStyle = 0;
    int fillColor = 0;
    char userFillPattern[8] = {};
    int lineStyle = 0;
    unsigned linePattern = 0;
    int lineThickness = 0;
    TextSettings textSettings{};
    ViewportSettings viewport{};
    plat::HWND hWnd = nullptr;
    plat::HDC pageDC[PAGE_COUNT] = {};             // memory DC of each page
    plat::HBITMAP oldPageBitmap[PAGE_COUNT] = {};  // what each page DC held before its bitmap
    int visualPage = 0;                            // page shown (guarded by mutex)
    int activePage = 0;                            // page drawn on (guarded by mutex)
    bool doubleBuffer = false;
    bool closeBehaviour = false;  // true: the close box ends the program
    int drawColor = 0;
    int bkColor = 0;
    plat::HANDLE keyEvent = nullptr;    // auto-reset, signalled after every key append
    plat::HANDLE readyEvent = nullptr;  // auto-reset, signalled once when window and pages exist
    plat::DWORD threadId = 0;
    int errorCode = 0;  // pending result for graphresult
    int aspectX = 0;
    int aspectY = 0;
    int multX = 1, divX = 1, multY = 1, divY = 1;  // user character size
    int textAlignMode = 0;                         // 0 outtextxy alignment, 1 outtext alignment, 2 none applied
    plat::POINTS mousePos{};                       // last mouse position (guarded by mutex)
    std::deque<plat::POINTS> clickQueues[TULO__MouseKinds];
    bool keepAllClicks[TULO__MouseKinds] = {};
    TULO__MouseHandler mouseHandlers[TULO__MouseKinds] = {};
    bool refreshing = true;        // automatic refresh after drawing
    plat::HANDLE mutex = nullptr;  // re-entrant; see the header comment
    // The pens last made for the pages and what they were made from, so that
    // remaking identical pens is skipped while the pages still hold them
    // (program thread; compared with the pages under the mutex).
    plat::HPEN madePens[PAGE_COUNT] = {};
    plat::COLORREF madePenColor = 0;
    int madePenStyle = -1;
    unsigned madePenPattern = 0;
    int madePenThickness = 0;
    // Likewise the brush setfillstyle last made for each page, with its fill
    // pattern and RGB colour (the background colour for EMPTY_FILL); null
    // once anything else may have replaced it.
    plat::HBRUSH madeBrushes[PAGE_COUNT] = {};
    int madeBrushStyle[PAGE_COUNT] = {};
    plat::COLORREF madeBrushColor[PAGE_COUNT] = {};
};

// The window table: index = window id; closed windows keep a null entry, ids are never reused.
extern std::vector<plat::HWND> TULO__WindowTable;
// Number of windows created so far (the table's length).
extern int TULO__WindowCount;
// Id of the current window, or WINDOW_NONE.
extern int TULO__CurrentWindow;
// Instance handle used for the window class.
extern plat::HINSTANCE TULO__hInstance;
// The 16-entry palette shared by all windows (RGB values, red in the low byte).
// Defined with the colour functions; graphdefaults writes its defaults.
extern plat::COLORREF TULO__Colors[16];

// hWnd not null: the record in the window's user-data slot (null before the
// window thread stored it). hWnd null: the current window's record; without a
// current window shows "Drawing operation was attempted when there was no
// current window." and ends the program with status 1; it never returns null then.
WindowData* TULO__GetWindowDataPtr(plat::HWND hWnd);

// Locks the record of hWnd (null: the current window) for at most 5000 ms and
// returns its active page DC; the caller releases with TULO__ReleaseWintuloDC.
// Returns null when the lock could not be taken in time: the caller must then
// not draw, must not call TULO__ReleaseWintuloDC, and skips the operation.
plat::HDC TULO__GetWintuloDC(plat::HWND hWnd);
// Releases the lock taken by a successful TULO__GetWintuloDC.
void TULO__ReleaseWintuloDC(plat::HWND hWnd);

// Entry of a window's thread; the argument is its WindowData.
plat::DWORD TULO__ThreadInitWindow(void* record);

// Takes the record's mutex, waiting at most 5000 ms. False: not taken (time-out, or no record).
bool TULO__Lock(WindowData* wd);
// Releases one take of the record's mutex.
void TULO__Unlock(WindowData* wd);

namespace tulo {

// The window class's procedure, run on the window thread.
plat::LRESULT WndProc(plat::HWND hWnd, plat::UINT message, plat::WPARAM wParam, plat::LPARAM lParam);
// Once-only start-up: registers the window class "TULOLibrary".
bool LibraryMain(plat::HINSTANCE hInstance, plat::DWORD reason, void* reserved);
// Registers the window class again with TULO__hInstance: 1, or 0 after the error box.
int registerWindowClass();
// Unregisters the window class.
void unregisterWindowClass();

// Shows a changed rectangle (logical coordinates of the active page, right and
// bottom exclusive; converted in place to client coordinates when it reaches
// the screen), or the whole window for null. Invalidates only when the active
// page is visual, and for a rectangle only while automatic refresh is on.
void RefreshWindow(plat::RECT* rect);
// Paints the current window's pending update now and returns once it is
// painted; nothing without a current window. Called before the program's
// thread waits (getch, delay), so that a picture drawn just before shows
// without waiting for the next frame.
void PaintNow();

// The drawing-operation frame: current-window lookup and lock on construction,
// unlock on destruction (or at Refresh*). When the lock could not be taken
// within 5000 ms the frame is empty (`!frame`): the operation must draw
// nothing, change nothing in the pages and request no refresh.
//
//   void putpixel(int x, int y, int color) {
//       COLORREF rgb = converttorgb(color);
//       tulo::Frame frame;
//       if (!frame) return;
//       SetPixelV(frame.dc(), x, y, rgb);
//       frame.Refresh({x, y, x + 1, y + 1});
//   }
class Frame {
  public:
    Frame() : Frame(TULO__GetWindowDataPtr(nullptr)) {}
    explicit Frame(WindowData* wd) : wd_(wd), taken_(TULO__Lock(wd)), held_(taken_) {}
    ~Frame() { Unlock(); }
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    // False when the lock could not be taken: skip the operation.
    explicit operator bool() const { return taken_; }
    WindowData* window() const { return wd_; }
    // The active page's device context.
    plat::HDC dc() const { return wd_->pageDC[wd_->activePage]; }
    // Page i's device context, for settings applied to all four pages.
    plat::HDC page(int i) const { return wd_->pageDC[i]; }

    // Releases the lock early (idempotent); Refresh and RefreshAll still work afterwards.
    void Unlock() {
        if (held_) {
            held_ = false;
            TULO__Unlock(wd_);
        }
    }
    // Shows the changed rectangle (logical, right/bottom exclusive) and unlocks.
    // Same outcome as unlocking and calling RefreshWindow(&rect), without taking
    // the lock a second time. Nothing if the lock was not taken.
    void Refresh(plat::RECT rect);
    // Unlocks, then shows the whole window. Nothing if the lock was not taken.
    void RefreshAll();

  private:
    WindowData* wd_;
    bool taken_;
    bool held_;
};

}  // namespace tulo
