// Mouse input of a window: the mouse step that the window procedure runs for
// every mouse message (one queue of points per kind, the last position, the
// kind's handler), and the functions that read and set that state on the
// program's thread (ismouseclick, getmouseclick, clearmouseclick, mousex,
// mousey, setmousequeuestatus, registermousehandler).
//
// What always holds: every queue, switch, handler and the last position is
// touched only under the record's mouseLock; clickCounts[k] equals the size of
// clickQueues[k] whenever mouseLock is free, and no queue holds more than
// TULO__MaxQueuedClicks points. A handler is called on the window thread with
// no lock held, so it may draw or read the queues itself.
#include <new>
#include <thread>

#include "automation_internal.h"
#include "keyboard_internal.h"
#include "plat/windowing.h"

using namespace plat;

namespace {

// The queue index of a public kind, or -1 outside WM_MOUSEMOVE .. WM_MOUSEWHEEL.
int KindIndex(int kind) {
    const long long k = static_cast<long long>(kind) - static_cast<long long>(plat::WM_MOUSEFIRST);
    return k >= 0 && k < TULO__MouseKinds ? static_cast<int>(k) : -1;
}

void SetCount(WindowData* wd, int k) {
    wd->clickCounts[k].store(static_cast<int>(wd->clickQueues[k].size()), std::memory_order_release);
}

// A poll that found nothing: the program waits for input. A scripted run may
// give the next event now (true: look once more; a poll plays one event at
// most); otherwise the thread steps aside, so that a loop polling without
// delay leaves the processor to the window and display threads.
bool Missed(WindowData* wd, tulo::automation::Look look) {
    if (tulo::automation::InputMissed(wd, look, false)) return true;
    std::this_thread::yield();
    return false;
}

}  // namespace

namespace tulo {

void RecordMouse(WindowData* wd, HWND hWnd, UINT message, LPARAM lParam) {
    const int k = static_cast<int>(message - plat::WM_MOUSEFIRST);
    const POINTS point{static_cast<SHORT>(GET_X_LPARAM(lParam)), static_cast<SHORT>(GET_Y_LPARAM(lParam))};
    // The wheel's point is on the screen; the last position is always a
    // client point, so that mousex and mousey never jump by the window's place.
    POINT client{point.x, point.y};
    if (message == plat::WM_MOUSEWHEEL) ScreenToClient(hWnd, &client);
    TULO__MouseHandler handler;
    {
        std::lock_guard<std::mutex> guard(wd->mouseLock);
        std::deque<POINTS>& queue = wd->clickQueues[k];
        if (!wd->keepAllClicks[k]) queue.clear();
        if (queue.size() >= TULO__MaxQueuedClicks) queue.pop_front();
        try {
            queue.push_back(point);
        } catch (const std::bad_alloc&) {  // no memory: the event is not queued
        }
        SetCount(wd, k);
        wd->mousePos = POINTS{static_cast<SHORT>(client.x), static_cast<SHORT>(client.y)};
        handler = wd->mouseHandlers[k];
    }
    if (handler != nullptr) handler(point.x, point.y);
}

}  // namespace tulo

extern "C" TULO_API int ismouseclick(int kind) {
    WindowData* wd = TULO__GetWindowDataPtr(nullptr);
    const int k = KindIndex(kind);
    if (k < 0) return 0;
    for (int look = 0;; ++look) {
        if (wd->clickCounts[k].load(std::memory_order_acquire) > 0) {
            tulo::automation::InputSeen(tulo::automation::MouseLook(k, 0));
            return 1;
        }
        if (look > 0 || !Missed(wd, tulo::automation::MouseLook(k, 0))) return 0;
    }
}

extern "C" TULO_API void getmouseclick(int kind, int& x, int& y) {
    WindowData* wd = TULO__GetWindowDataPtr(nullptr);
    x = y = -1;
    const int k = KindIndex(kind);
    if (k < 0) return;
    for (int look = 0;; ++look) {
        bool found = false;
        {
            std::lock_guard<std::mutex> guard(wd->mouseLock);
            std::deque<POINTS>& queue = wd->clickQueues[k];
            if (!queue.empty()) {
                x = queue.front().x;
                y = queue.front().y;
                queue.pop_front();
                SetCount(wd, k);
                found = true;
            }
        }
        if (found) {
            tulo::automation::InputSeen(tulo::automation::MouseLook(k, 1));
            return;
        }
        if (look > 0 || !Missed(wd, tulo::automation::MouseLook(k, 1))) return;
    }
}

extern "C" TULO_API void clearmouseclick(int kind) {
    WindowData* wd = TULO__GetWindowDataPtr(nullptr);
    const int k = KindIndex(kind);
    if (k < 0) return;
    {
        std::lock_guard<std::mutex> guard(wd->mouseLock);
        wd->clickQueues[k].clear();
        SetCount(wd, k);
    }
    tulo::automation::InputSeen(tulo::automation::MouseLook(k, 2));
}

extern "C" TULO_API int mousex(void) {
    WindowData* wd = TULO__GetWindowDataPtr(nullptr);
    std::lock_guard<std::mutex> guard(wd->mouseLock);
    return wd->mousePos.x;
}

extern "C" TULO_API int mousey(void) {
    WindowData* wd = TULO__GetWindowDataPtr(nullptr);
    std::lock_guard<std::mutex> guard(wd->mouseLock);
    return wd->mousePos.y;
}

extern "C" TULO_API void setmousequeuestatus(int kind, bool keepall) {
    WindowData* wd = TULO__GetWindowDataPtr(nullptr);
    const int k = KindIndex(kind);
    if (k < 0) return;
    std::lock_guard<std::mutex> guard(wd->mouseLock);
    wd->keepAllClicks[k] = keepall;
}

extern "C" TULO_API bool registermousehandler(int kind, void (*handler)(int x, int y)) {
    WindowData* wd = TULO__GetWindowDataPtr(nullptr);
    const int k = KindIndex(kind);
    if (k < 0) return false;
    std::lock_guard<std::mutex> guard(wd->mouseLock);
    wd->mouseHandlers[k] = handler;
    return true;
}
