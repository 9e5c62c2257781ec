// Drawing access to a window's pages: the lock every operation takes around
// its work on the page device contexts, the refresh that shows what it changed,
// the public refresh switches and the page selection.
//
// A refresh only adds to the window's update area; the window thread paints
// it at the display's pace (at most once per frame), and PaintNow paints it
// at once before the program's thread waits.
//
// A lock that is not obtained within 5000 ms (the window thread is busy
// painting, saving or printing for that long), or a window that is being
// closed, makes the operation a no-op: nothing is drawn, no setting changes
// and nothing is refreshed. The page and the record's changing fields are
// never touched without owning the mutex.
#include <algorithm>
#include <atomic>
#include <cstddef>

#include "drawing_internal.h"
#include "plat/gdi.h"
#include "plat/kernel.h"
#include "plat/windowing.h"
#include "wintulo_internal.h"

using namespace plat;

namespace {

// Converts a logical rectangle of the active page to client coordinates; the
// caller holds the lock. Every page carries the viewport's origin, stored in
// the record together with the pages (setviewport), so the record's copy
// gives the page's mapping without asking the page for it.
void ToClient(const WindowData* wd, RECT* rect) {
    const int dx = wd->viewport.left, dy = wd->viewport.top;
    rect->left = tulo::AddSat(rect->left, dx);
    rect->right = tulo::AddSat(rect->right, dx);
    rect->top = tulo::AddSat(rect->top, dy);
    rect->bottom = tulo::AddSat(rect->bottom, dy);
}

// Whether a refresh request reaches the screen; the caller holds the lock.
bool Shows(const WindowData* wd, bool wholeWindow) {
    return (wd->refreshing || wholeWindow) && wd->visualPage == wd->activePage;
}

// Whether the request reaches the screen is decided, and the rectangle
// converted, under the lock.
void RefreshWindowOf(WindowData* wd, RECT* rect) {
    if (!TULO__Lock(wd)) return;
    const bool shows = Shows(wd, rect == nullptr);
    if (shows && rect != nullptr) ToClient(wd, rect);
    TULO__Unlock(wd);
    if (shows) InvalidateRect(wd->hWnd, rect, FALSE);
}

// Reads a field of the current window under its lock; `otherwise` when the
// lock is not had.
template <class Read>
auto Locked(Read read, decltype(read(nullptr)) otherwise, tulo::CallSite where = tulo::CallSite::current()) {
    WindowData* wd = TULO__GetWindowDataPtr(nullptr, where);
    if (!TULO__Lock(wd)) return otherwise;
    const auto value = read(wd);
    TULO__Unlock(wd);
    return value;
}

}  // namespace

bool TULO__Lock(WindowData* wd) {
    if (wd == nullptr) return false;
    const DWORD result = WaitForSingleObject(wd->mutex, TULO__LockTimeoutMs);
    // An abandoned mutex is owned by the waiter all the same.
    if (result != WAIT_OBJECT_0 && result != WAIT_ABANDONED) return false;
    if (wd->closed.load(std::memory_order_acquire)) {
        ReleaseMutex(wd->mutex);
        return false;
    }
    return true;
}

void TULO__Unlock(WindowData* wd) {
    ReleaseMutex(wd->mutex);
}

HDC TULO__GetWintuloDC(HWND hWnd) {
    WindowData* wd = TULO__GetWindowDataPtr(hWnd);
    if (wd == nullptr || !TULO__Lock(wd)) return nullptr;
    return wd->pageDC[wd->activePage];
}

void TULO__ReleaseWintuloDC(HWND hWnd) {
    // The record that TULO__GetWintuloDC locked is the thread's last lookup.
    WindowData* wd = hWnd != nullptr ? TULO__GetWindowDataPtr(hWnd) : TULO__PinnedRecord();
    if (wd != nullptr) TULO__Unlock(wd);
}

namespace tulo {

void RefreshWindow(RECT* rect, tulo::CallSite where) {
    RefreshWindowOf(TULO__GetWindowDataPtr(nullptr, where), rect);
}

void Frame::Refresh(RECT rect) {
    if (!taken_) return;
    if (!held_) {
        RefreshWindowOf(wd_, &rect);
        return;
    }
    if (!Shows(wd_, false)) {
        Unlock();
        return;
    }
    ToClient(wd_, &rect);
    Unlock();
    InvalidateRect(wd_->hWnd, &rect, FALSE);
}

void Frame::RefreshAll() {
    if (!taken_) return;
    if (!held_) {
        RefreshWindowOf(wd_, nullptr);
        return;
    }
    const bool shows = Shows(wd_, true);
    Unlock();
    if (shows) InvalidateRect(wd_->hWnd, nullptr, FALSE);
}

}  // namespace tulo

namespace tulo {

void PaintNow() {
    const int id = TULO__CurrentWindow;
    if (id < 0 || id >= TULO__WindowCount) return;
    const HWND hWnd = TULO__WindowTable[id];
    if (hWnd != nullptr) UpdateWindow(hWnd);
}

}  // namespace tulo

extern "C" TULO_API void refreshtulo(int left, int top, int right, int bottom) {
    WindowData* wd = TULO__GetWindowDataPtr(nullptr);
    // The normalised maximum is passed as the exclusive edge: column x = max and
    // row y = max stay outside.
    RECT rect{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
    if (!TULO__Lock(wd)) return;
    ToClient(wd, &rect);
    const bool shows = wd->visualPage == wd->activePage;
    TULO__Unlock(wd);
    if (shows) InvalidateRect(wd->hWnd, &rect, FALSE);
}

extern "C" TULO_API void refreshalltulo(void) {
    tulo::RefreshWindow(nullptr);
}

extern "C" TULO_API void setrefreshingtulo(bool value) {
    WindowData* wd = TULO__GetWindowDataPtr(nullptr);
    if (!TULO__Lock(wd)) return;
    wd->refreshing = value;
    TULO__Unlock(wd);
}

extern "C" TULO_API int getrefreshingtulo(void) {
    return Locked([](const WindowData* wd) { return wd->refreshing ? 1 : 0; }, 1);
}

extern "C" TULO_API int getactivepage(void) {
    return Locked([](const WindowData* wd) { return wd->activePage; }, 0);
}

extern "C" TULO_API int getvisualpage(void) {
    return Locked([](const WindowData* wd) { return wd->visualPage; }, 0);
}

extern "C" TULO_API void setactivepage(int page) {
    WindowData* wd = TULO__GetWindowDataPtr(nullptr);
    if (page < 0 || page >= PAGE_COUNT || !TULO__Lock(wd)) return;
    wd->activePage = page;
    TULO__Unlock(wd);
}

extern "C" TULO_API void setvisualpage(int page) {
    WindowData* wd = TULO__GetWindowDataPtr(nullptr);
    if (page < 0 || page >= PAGE_COUNT || !TULO__Lock(wd)) return;
    wd->visualPage = page;
    TULO__Unlock(wd);
    InvalidateRect(wd->hWnd, nullptr, FALSE);
}

extern "C" TULO_API void swapbuffers(void) {
    WindowData* wd = TULO__GetWindowDataPtr(nullptr);
    if (!TULO__Lock(wd)) return;
    if (wd->activePage != 0) {
        wd->visualPage = 1;
        wd->activePage = 0;
    } else {
        wd->visualPage = 0;
        wd->activePage = 1;
    }
    TULO__Unlock(wd);
    InvalidateRect(wd->hWnd, nullptr, FALSE);
}
