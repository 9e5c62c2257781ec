// Painting: update areas, WM_PAINT, BeginPaint/EndPaint and window device
// contexts on the window's screen surface.
//
// A window's update area is kept as its bounding rectangle. Invalidating from
// any thread widens it and, when it was empty, enters the window in its
// queue's paint list, which retrieval turns into one WM_PAINT once nothing else
// is queued. While an update is pending, invalidating only widens it: no
// wake-up. Painting keeps the display's pace: retrieval hands out a window's
// WM_PAINT at most once per frame interval (UpdateWindow and the test Sync
// paint at once), so a program drawing flat out is painted once per frame
// with the union of everything it drew. Device contexts handed out here draw
// straight on the screen surface; what they drew is presented when the paint
// or the DC ends.
#include <atomic>
#include <mutex>
#include <unordered_map>

#include "display/display.h"
#include "gdi/surface.h"
#include "kernel/kernel_internal.h"
#include "windowing/windowing_internal.h"

namespace plat::win {
namespace {

struct DcRecord {
    HWND hwnd;                       // null for the screen stand-in of GetDC(NULL)
    std::shared_ptr<Screen> screen;  // keeps the pixels alive while the DC exists
    std::shared_ptr<Window> window;
    bool paint;
};

struct DcTable {
    std::mutex lock;
    std::unordered_map<HDC, DcRecord> dcs;
};

DcTable& Dcs() {
    static DcTable* table = new DcTable;
    return *table;
}

HDC MakeDc(DcRecord record) {
    Screen& s = *record.screen;
    // A client area without pixels still gets a DC: it draws on a 1 x 1 backing
    // pixel that nothing shows, clipped away.
    const bool empty = s.width <= 0 || s.height <= 0;
    const int w = std::max(s.width, 1);
    HDC dc = gdi::CreateSurfaceDC(gdi::PixelSurface{s.pixels.data(), w, std::max(s.height, 1), w});
    if (!dc) return nullptr;
    if (empty) {
        RECT none{0, 0, 0, 0};
        gdi::SetSurfaceDCPaintClip(dc, &none);
    }
    std::lock_guard<std::mutex> guard(Dcs().lock);
    Dcs().dcs.emplace(dc, std::move(record));
    return dc;
}

bool TakeDc(HDC dc, DcRecord& out) {
    std::lock_guard<std::mutex> guard(Dcs().lock);
    auto it = Dcs().dcs.find(dc);
    if (it == Dcs().dcs.end()) return false;
    out = std::move(it->second);
    Dcs().dcs.erase(it);
    return true;
}

void Present(const std::shared_ptr<Window>& window, const RECT& rect) {
    if (RectEmpty(rect) || window->destroyed.load()) return;
    display::Current().Present(window->hwnd, window->screen->pixels.data(), window->screen->width, rect);
}

RECT ClientRect(const Window& w) {
    return RECT{0, 0, w.clientWidth, w.clientHeight};
}

std::atomic<std::uint32_t> g_intervalOverrideUs{0};

std::uint64_t PackCover(const RECT& r) {
    auto fits = [](LONG v) { return v >= 0 && v <= 0xFFFF; };
    if (RectEmpty(r) || !fits(r.left) || !fits(r.top) || !fits(r.right) || !fits(r.bottom)) return 0;
    return static_cast<std::uint64_t>(r.left) | static_cast<std::uint64_t>(r.top) << 16 |
           static_cast<std::uint64_t>(r.right) << 32 | static_cast<std::uint64_t>(r.bottom) << 48;
}

bool CoverHolds(std::uint64_t cover, const RECT& r) {
    if (cover == 0) return false;
    return r.left >= static_cast<LONG>(cover & 0xFFFF) && r.top >= static_cast<LONG>((cover >> 16) & 0xFFFF) &&
           r.right <= static_cast<LONG>((cover >> 32) & 0xFFFF) && r.bottom <= static_cast<LONG>(cover >> 48);
}

// Called under the queue's lock after the update area changed.
void PublishCover(Window& window) {
    window.pendingCover.store(window.updatePending ? PackCover(window.update) : 0);
}

}  // namespace

std::chrono::microseconds PaintInterval() {
    if (const std::uint32_t set = g_intervalOverrideUs.load(std::memory_order_relaxed)) {
        return std::chrono::microseconds(set);
    }
    static const std::uint32_t display = display::Current().FrameIntervalUs();
    return std::chrono::microseconds(display);
}

std::chrono::steady_clock::time_point PaintDue(const Window& window) {
    if (window.paintNow) return std::chrono::steady_clock::time_point{};
    return window.lastPaint + PaintInterval();
}

namespace {

// Adds a non-empty rectangle to the update area of a window that is not
// destroyed; under the queue's lock.
void AddUpdateLocked(const std::shared_ptr<Window>& window, Queue& queue, const RECT& rect, bool erase) {
    window->update = window->updatePending ? Union(window->update, rect) : rect;
    window->erase = window->erase || erase;
    window->pendingCover.store(PackCover(window->update));
    if (!window->updatePending) {
        window->updatePending = true;
        queue.paintList.push_back(window);
        queue.wake.notify_all();
    }
}

}  // namespace

void AddUpdate(const std::shared_ptr<Window>& window, const RECT& rect, bool erase) {
    if (RectEmpty(rect)) return;
    // A program drawing flat out asks again and again for areas that are
    // already waiting to be painted: those need no lock. Sound because the
    // painter clears the cover (BeginPaint) before it copies, and the caller
    // drew before it asked: a cover still seen here belongs to a paint whose
    // copy comes later.
    if (!erase && CoverHolds(window->pendingCover.load(), rect)) return;
    Queue& queue = *window->queue;
    std::lock_guard<std::mutex> guard(queue.lock);
    if (window->destroyed.load()) return;
    AddUpdateLocked(window, queue, rect, erase);
}

}  // namespace plat::win

namespace plat::testing {

void SetFrameInterval(DWORD microseconds) {
    win::g_intervalOverrideUs.store(microseconds, std::memory_order_relaxed);
}

}  // namespace plat::testing

namespace plat {

using namespace win;
using kernel::Fail;

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    if (!hwnd) {
        std::vector<std::shared_ptr<Window>> all;
        {
            std::lock_guard<std::mutex> guard(Reg().lock);
            for (auto& [key, window] : Reg().windows) all.push_back(window);
        }
        for (auto& window : all) AddUpdate(window, ClientRect(*window), erase != FALSE);
        return TRUE;
    }
    const std::shared_ptr<Window>* window = FindCached(hwnd);
    if (!window) return Fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    // Inside the pending area (so inside the client area): nothing to add.
    if (rect && !erase && CoverHolds((*window)->pendingCover.load(), *rect)) return TRUE;
    RECT area = rect ? Intersect(*rect, ClientRect(**window)) : ClientRect(**window);
    AddUpdate(*window, area, erase != FALSE);
    return TRUE;
}

BOOL InvalidateAndGetUpdateRect(HWND hwnd, const RECT* rect, RECT* pending) {
    if (pending) *pending = RECT{0, 0, 0, 0};
    const std::shared_ptr<Window>* window = FindCached(hwnd);
    if (!window) return Fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    const RECT area = rect ? Intersect(*rect, ClientRect(**window)) : ClientRect(**window);
    Queue& queue = *(*window)->queue;
    std::lock_guard<std::mutex> guard(queue.lock);
    if ((*window)->destroyed.load()) return TRUE;
    if (!RectEmpty(area)) AddUpdateLocked(*window, queue, area, false);
    if (pending && (*window)->updatePending) *pending = (*window)->update;
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
    auto window = Find(hwnd);
    if (!window) return Fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    Queue& queue = *window->queue;
    std::lock_guard<std::mutex> guard(queue.lock);
    if (!window->updatePending) return TRUE;
    const RECT& u = window->update;
    if (rect) {
        RECT r = *rect;
        const bool coversX = r.left <= u.left && r.right >= u.right;
        const bool coversY = r.top <= u.top && r.bottom >= u.bottom;
        if (!(coversX && coversY)) {
            // The bounding rectangle can only shrink where a whole band is validated.
            RECT shrunk = u;
            if (coversX && r.top <= u.top && r.bottom > u.top) shrunk.top = r.bottom;
            if (coversX && r.bottom >= u.bottom && r.top < u.bottom) shrunk.bottom = r.top;
            if (coversY && r.left <= u.left && r.right > u.left) shrunk.left = r.right;
            if (coversY && r.right >= u.right && r.left < u.right) shrunk.right = r.left;
            if (!RectEmpty(shrunk)) {
                window->update = shrunk;
                PublishCover(*window);
                return TRUE;
            }
        }
    }
    window->updatePending = false;
    window->erase = false;
    window->paintNow = false;
    PublishCover(*window);
    auto& list = queue.paintList;
    list.erase(std::remove(list.begin(), list.end(), window), list.end());
    queue.idle.notify_all();
    return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL) {
    auto window = Find(hwnd);
    if (!window) return Fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    std::lock_guard<std::mutex> guard(window->queue->lock);
    if (rect) *rect = window->updatePending ? window->update : RECT{0, 0, 0, 0};
    return window->updatePending ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND hwnd) {
    auto window = Find(hwnd);
    if (!window) return Fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    bool pending;
    {
        std::lock_guard<std::mutex> guard(window->queue->lock);
        pending = window->updatePending;
    }
    if (pending && window->visible.load()) SendMessageA(hwnd, WM_PAINT, 0, 0);
    return TRUE;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
    auto window = Find(hwnd);
    if (!window) return Fail<HDC>(ERROR_INVALID_WINDOW_HANDLE, nullptr);
    if (!ps) return Fail<HDC>(ERROR_INVALID_PARAMETER, nullptr);
    RECT area{0, 0, 0, 0};
    bool erase = false;
    {
        Queue& queue = *window->queue;
        std::lock_guard<std::mutex> guard(queue.lock);
        window->lastPaint = std::chrono::steady_clock::now();
        window->paintNow = false;
        if (window->updatePending) {
            area = window->update;
            erase = window->erase;
            window->updatePending = false;
            window->erase = false;
            PublishCover(*window);
            auto& list = queue.paintList;
            list.erase(std::remove(list.begin(), list.end(), window), list.end());
        }
    }
    HDC dc = MakeDc(DcRecord{hwnd, window->screen, window, true});
    if (!dc) return Fail<HDC>(ERROR_NOT_ENOUGH_MEMORY, nullptr);
    window->screen->lock.lock();  // released by EndPaint
    gdi::SetSurfaceDCPaintClip(dc, &area);
    *ps = PAINTSTRUCT{};
    ps->hdc = dc;
    ps->fErase = erase ? TRUE : FALSE;  // the class background is not painted for the application
    ps->rcPaint = area;
    return dc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
    if (!ps) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    DcRecord record;
    if (!TakeDc(ps->hdc, record)) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    if (!record.paint || record.hwnd != hwnd) {
        // Not this window's paint: the DC is gone all the same, and a paint's
        // hold on its screen ends with it.
        gdi::DeleteSurfaceDC(ps->hdc);
        if (record.paint) record.screen->lock.unlock();
        return Fail(ERROR_INVALID_PARAMETER, FALSE);
    }
    gdi::DeleteSurfaceDC(ps->hdc);
    Present(record.window, ps->rcPaint);
    record.screen->lock.unlock();
    // Waking Sync callers: the paint they may wait for is done.
    std::lock_guard<std::mutex> guard(record.window->queue->lock);
    record.window->queue->idle.notify_all();
    return TRUE;
}

HDC GetDC(HWND hwnd) {
    if (!hwnd) {
        auto stand = std::make_shared<Screen>();
        stand->pixels.assign(1, 0u);
        stand->width = stand->height = 1;
        return MakeDc(DcRecord{nullptr, stand, nullptr, false});
    }
    auto window = Find(hwnd);
    if (!window) return Fail<HDC>(ERROR_INVALID_WINDOW_HANDLE, nullptr);
    HDC dc = MakeDc(DcRecord{hwnd, window->screen, window, false});
    if (!dc) return Fail<HDC>(ERROR_NOT_ENOUGH_MEMORY, nullptr);
    return dc;
}

int ReleaseDC(HWND hwnd, HDC dc) {
    DcRecord record;
    {
        std::lock_guard<std::mutex> guard(Dcs().lock);
        auto it = Dcs().dcs.find(dc);
        if (it == Dcs().dcs.end() || it->second.paint || it->second.hwnd != hwnd) return 0;
        record = std::move(it->second);
        Dcs().dcs.erase(it);
    }
    gdi::DeleteSurfaceDC(dc);
    if (record.window) Present(record.window, ClientRect(*record.window));
    return 1;
}

}  // namespace plat
