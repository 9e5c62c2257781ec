// What the library's modules share behind the public interface: the window
// record, the window table and its globals, the current-window lookup, the
// drawing-operation frame and the refresh helpers.
//
// Threads: any number of program threads may call the library at once, and
// each window has its window thread. The window table and the current window
// are shared by all of them (see WindowTable). A record's fields that change
// after the window is ready are read and written only while holding the
// window's `mutex` (the mouse state: `mouseLock`); the fields fixed before the
// record is published (sizes, title, flags, handles) are read without it.
//
// Lifetimes: nothing here is ever destroyed by the program's exit, whichever
// thread calls exit() and whatever the other threads are doing. A record is
// owned by the window table and by its window thread; when both have let go
// it is retired, and freed once no thread can still be using it: every
// lookup keeps the record it found pinned for the calling thread until that
// thread has looked up two others since (or ends), so a call's record stays
// valid for the whole call, however long it waits.
#pragma once

#include <atomic>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>

#include "call_site.h"
#include "plat/types.h"
#include "tulo.h"

// Waits of the program's thread for a window's mutex are bounded by this.
inline constexpr plat::DWORD TULO__LockTimeoutMs = 5000;
// Mouse message kinds, WM_MOUSEMOVE (0x0200) to WM_MOUSEWHEEL (0x020A); index = message - 0x0200.
inline constexpr int TULO__MouseKinds = 11;
// Points a click queue keeps at most; beyond it the oldest go.
inline constexpr std::size_t TULO__MaxQueuedClicks = 4096;

using TULO__MouseHandler = void (*)(int x, int y);

// One graphics window. Allocated by initwindow, stored in the window's user-data
// slot and in the window table; freed when both have let go and no call uses
// it any more (see the header comment).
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
    // The mouse state, written by the window thread and read by the program's
    // thread, under mouseLock: a lock of its own, so that a program polling for
    // clicks never holds the window's lock against painting. clickCounts
    // mirrors the queues' sizes (changed only under mouseLock) so that polling
    // takes no lock at all.
    std::mutex mouseLock;
    plat::POINTS mousePos{};  // last mouse position, client coordinates
    std::deque<plat::POINTS> clickQueues[TULO__MouseKinds];
    std::atomic<int> clickCounts[TULO__MouseKinds] = {};
    bool keepAllClicks[TULO__MouseKinds] = {};
    TULO__MouseHandler mouseHandlers[TULO__MouseKinds] = {};
    bool refreshing = true;  // automatic refresh after drawing
    // Client area that a paint still to come copies anyway (guarded by
    // mutex): the update area found pending when a refresh last added to it,
    // emptied by every paint as it copies. A refresh inside it asks for
    // nothing: the window thread copies only under the mutex, so after the
    // drawing. Empty when nothing is known.
    plat::RECT paintCover{};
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

    // Opened without a title: dragged by its frame. Fixed at creation, while
    // `title` changes with setwindowtitle (under the mutex).
    bool captionless = false;
    // The first byte of a two-byte typed character, waiting for its second
    // half (window thread only; see keyboard.cpp).
    unsigned char pendingLead = 0;

    // Set, under the mutex when it can be had, once the window is being
    // closed: from then on the lock is refused (TULO__Lock is false), so no
    // call touches the pages, and a waiting getch is woken.
    std::atomic<bool> closed{false};
    // The table and the window thread; the record is retired at zero.
    std::atomic<int> owners{2};
};

// The window table: index = window id; closed windows keep a null entry, ids
// are never reused. Entries live in blocks that are never moved or freed, so
// lookups read them without a lock while windows are opened and closed on
// other threads; opening and closing take the table's lock.
class WindowTable {
  public:
    // The handle of window `id`; null for a closed window or an id never given out.
    plat::HWND operator[](std::size_t id) const;
    // As operator[], but an id never given out throws std::out_of_range.
    plat::HWND at(std::size_t id) const;
    // Number of ids given out.
    std::size_t size() const;

    // The record of window `id`, or null (closed, or never given out).
    WindowData* Record(int id) const;
    // Gives the next id to the record; -1 when the table cannot grow.
    int Append(WindowData* wd);
    // Empties the entry of `id` and returns the record it held, or null when
    // it was empty already; of two threads closing one window, one gets it.
    WindowData* Take(int id);

    struct Entry {
        std::atomic<WindowData*> record{nullptr};
        std::atomic<plat::HWND> hwnd{nullptr};
    };

  private:
    Entry* EntryOf(std::size_t id) const;
    static constexpr int kBlocks = 27;  // block k holds 16 << k ids: more than 2^31 in all
    std::atomic<Entry*> blocks_[kBlocks] = {};
};

extern WindowTable TULO__WindowTable;
// Number of windows created so far (the table's length).
extern std::atomic<int> TULO__WindowCount;
// Id of the current window, or WINDOW_NONE.
extern std::atomic<int> TULO__CurrentWindow;
// Instance handle used for the window class.
extern plat::HINSTANCE TULO__hInstance;
// The 16-entry palette shared by all windows (RGB values, red in the low byte).
// Defined with the colour functions; graphdefaults writes its defaults.
extern std::atomic<plat::COLORREF> TULO__Colors[16];

// hWnd not null: the record in the window's user-data slot (null before the
// window thread stored it, and after its window thread let go of it). hWnd
// null: the current window's record; without a current window shows the
// message of TULO__NoCurrentWindow, naming the public function that `where`
// lies in, and ends the program with status 1; it never returns null then.
// The record found stays valid for the calling thread until it has looked up
// two others.
WindowData* TULO__GetWindowDataPtr(plat::HWND hWnd, tulo::CallSite where = tulo::CallSite::current());

// The error box about the missing current window, then exit status 1: "<name>
// was called when there was no current window; open a window first ...", the
// name being that of the function `where` lies in (the public call, or a
// helper given its caller's location).
[[noreturn]] void TULO__NoCurrentWindow(tulo::CallSite where = tulo::CallSite::current());

// One owner (the table or the window thread) lets go of the record; the last
// one retires it, to be freed once no thread has it pinned.
void TULO__ReleaseRecord(WindowData* wd);
// The calling thread no longer needs `wd`.
void TULO__Unpin(WindowData* wd);
// Records not yet freed: open windows, and closed ones a thread may still use.
int TULO__LiveRecords();
// The record the calling thread looked up last (null: none, or unpinned).
WindowData* TULO__PinnedRecord();
// Frees the pages and what is selected into them, if they still exist; the
// caller holds the mutex, or no other thread can reach the record.
void TULO__DestroyPages(WindowData* wd);

// Locks the record of hWnd (null: the current window) for at most 5000 ms and
// returns its active page DC; the caller releases with TULO__ReleaseWintuloDC.
// Returns null when the lock could not be taken in time: the caller must then
// not draw, must not call TULO__ReleaseWintuloDC, and skips the operation.
plat::HDC TULO__GetWintuloDC(plat::HWND hWnd);
// Releases the lock taken by a successful TULO__GetWintuloDC; for a null hWnd
// the record it locked (the calling thread's last lookup), even if the window
// stopped being the current one meanwhile.
void TULO__ReleaseWintuloDC(plat::HWND hWnd);

// Entry of a window's thread; the argument is its WindowData.
plat::DWORD TULO__ThreadInitWindow(void* record);

// Takes the record's mutex, waiting at most 5000 ms. False: not taken (time-out,
// no record, or the window is closed: `closed` tells).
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
void RefreshWindow(plat::RECT* rect, tulo::CallSite where = tulo::CallSite::current());
// Paints the current window's pending update now and returns once it is
// painted; nothing without a current window. Called before the program's
// thread waits (getch, delay), so that a picture drawn just before shows
// without waiting for the next frame.
void PaintNow();

// The drawing-operation frame: current-window lookup and lock on construction,
// unlock on destruction (or at Refresh*). When the lock could not be taken
// within 5000 ms, or the window is being closed, the frame is empty
// (`!frame`): the operation must draw nothing, read and change no field of
// the record, and request no refresh.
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
    Frame(tulo::CallSite where = tulo::CallSite::current()) : Frame(TULO__GetWindowDataPtr(nullptr, where)) {}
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
