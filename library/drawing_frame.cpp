// Drawing access to a window's pages: the lock every operation takes around
// its work on the page device contexts, the refresh that shows what it changed,
// the public refresh switches and the page selection.
//
// A refresh only adds to the window's update area; the window thread paints
// it at the display's pace (at most once per frame), and PaintNow paints it
// at once before the program's thread waits. A refresh inside the area that
// a coming paint copies anyway asks for nothing (see Request).
//
// A lock that is not obtained within 5000 ms (the window thread is busy
// painting, saving or printing for that long), or a window that is being
// closed, makes the operation a no-op: nothing is drawn, no setting changes
// and nothing is refreshed. The page and the record's changing fields are
// never touched without owning the mutex.
#include <algorithm>
#include <atomic>
#include <climits>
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
    // a + b held to the int range, as tulo::AddSat, in the fewest steps: this
    // runs for every pixel drawn on the page shown.
    auto shift = [](LONG& a, int b) {
        if (__builtin_add_overflow(a, b, &a)) a = b > 0 ? INT_MAX : INT_MIN;
    };
    const int dx = wd->viewport.left, dy = wd->viewport.top;
    shift(rect->left, dx);
    shift(rect->right, dx);
    shift(rect->top, dy);
    shift(rect->bottom, dy);
}

// Whether a refresh request reaches the screen; the caller holds the lock.
bool Shows(const WindowData* wd, bool wholeWindow) {
    return (wd->refreshing || wholeWindow) && wd->visualPage == wd->activePage;
}

// Whether a paint still to come copies all of `area` (client coordinates)
// anyway; the caller holds the lock.
bool Covered(const WindowData* wd, const RECT& area) {
    const RECT& cover = wd->paintCover;
    return area.left >= cover.left && area.top >= cover.top && area.right <= cover.right && area.bottom <= cover.bottom;
}

// Adds a rectangle of client coordinates (null: the whole client area) to the
// window's update area, unless a paint to come copies it anyway; the caller
// holds the lock. The part outside the client area is dropped first, as the
// update area never holds it. The update area pending after the request
// becomes the cover: the paint that takes it copies under the lock, so after
// anything drawn meanwhile, and empties the cover as it copies.
void Request(WindowData* wd, const RECT* rect) {
    RECT area{0, 0, wd->width, wd->height};
    if (rect != nullptr) {
        area.left = std::max(area.left, rect->left);
        area.top = std::max(area.top, rect->top);
        area.right = std::min(area.right, rect->right);
        area.bottom = std::min(area.bottom, rect->bottom);
        if (area.left >= area.right || area.top >= area.bottom) return;
    }
    if (!Covered(wd, area)) InvalidateAndGetUpdateRect(wd->hWnd, &area, &wd->paintCover);
}

// Whether the request reaches the screen is decided, the rectangle converted
// and the request made, under the lock.
void RefreshWindowOf(WindowData* wd, RECT* rect) {
    if (!TULO__Lock(wd)) return;
    if (Shows(wd, rect == nullptr)) {
        if (rect != nullptr) ToClient(wd, rect);
        Request(wd, rect);
    }
    TULO__Unlock(wd);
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
    // The common case, a rectangle that a paint to come copies anyway, is
    // settled here without clipping: the cover lies inside the client area.
    if (Shows(wd_, false)) {
        ToClient(wd_, &rect);
        if (!Covered(wd_, rect)) Request(wd_, &rect);
    }
    Unlock();
}

void Frame::RefreshAll() {
    if (!taken_) return;
    if (!held_) {
        RefreshWindowOf(wd_, nullptr);
        return;
    }
    if (Shows(wd_, true)) Request(wd_, nullptr);
    Unlock();
}

}  // namespace tulo

namespace tulo {

void PaintNow() {
    const int id = TULO__CurrentWindow;
    if (id < 0 || id >= TULO__WindowCount) return;
    const HWND hWnd = TULO__WindowTable[id];
    if (hWnd == nullptr) return;
    // A paint that has taken its area may still wait for the lock to copy
    // it, and drawing inside that area meanwhile asked for nothing more: then
    // nothing is pending, yet the copy is still to come. While the cover
    // holds anything, the window thread is sent a paint, which it handles
    // after the one under way.
    WindowData* wd = TULO__GetWindowDataPtr(hWnd);
    bool copyDue = false;
    if (TULO__Lock(wd)) {
        const RECT& cover = wd->paintCover;
        copyDue = cover.left < cover.right && cover.top < cover.bottom;
        TULO__Unlock(wd);
    }
    if (copyDue && IsWindowVisible(hWnd)) {
        SendMessageA(hWnd, WM_PAINT, 0, 0);
    } else {
        UpdateWindow(hWnd);
    }
}

}  // namespace tulo

extern "C" TULO_API void refreshtulo(int left, int top, int right, int bottom) {
    WindowData* wd = TULO__GetWindowDataPtr(nullptr);
    // The normalised maximum is passed as the exclusive edge: column x = max and
    // row y = max stay outside.
    RECT rect{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
    if (!TULO__Lock(wd)) return;
    if (wd->visualPage == wd->activePage) {
        ToClient(wd, &rect);
        Request(wd, &rect);
    }
    TULO__Unlock(wd);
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
