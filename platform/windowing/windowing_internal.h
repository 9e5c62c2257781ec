// Windowing internals: the window and queue records and the registry that owns
// them, shared by the windowing modules.
//
// Locks and what they guard (never hold two at once, never hold one while a
// window procedure runs):
//   Registry::lock  the class and window tables, every window attribute
//                   (procedure, styles, title, rectangles, user data, menu)
//   Queue::lock     the queue's messages, sent-message lists, quit flag, and
//                   the update area and paint state of the queue's windows
// A window's `destroyed` flag is set under its queue's lock, so a paint request
// either lands before the removal (and is dropped with it) or sees the flag.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "plat/testing.h"
#include "plat/windowing.h"

namespace plat::win {

struct WindowClass {
    std::string name;
    ATOM atom;
    UINT style;
    WNDPROC proc;
    HBRUSH background;
    HCURSOR cursor;
    int windows = 0;  // live windows of the class
};

// A window's screen: what the display shows of its client area.
struct Screen {
    std::vector<std::uint32_t> pixels;
    int width;
    int height;
    // Held from BeginPaint to EndPaint, while the paint writes the pixels and
    // hands them to the display, and by tests reading them back meanwhile.
    std::mutex lock;
};

struct Queue;

struct Window {
    HWND hwnd;
    DWORD thread;
    std::uint64_t order;  // creation order
    std::shared_ptr<Queue> queue;
    std::shared_ptr<WindowClass> cls;
    std::shared_ptr<Screen> screen;
    int clientWidth;
    int clientHeight;
    POINT clientOffset;  // client area's top-left inside the outer rectangle

    // Guarded by Registry::lock.
    WNDPROC proc;
    DWORD style;
    DWORD exStyle;
    std::string title;
    RECT outer;
    std::atomic<LONG_PTR> userData{0};  // also read without the lock
    bool destroying = false;
    std::vector<testing::MenuEntry> systemMenu;

    std::atomic<bool> visible{false};
    std::atomic<bool> destroyed{false};  // written under queue->lock

    // Guarded by queue->lock.
    bool updatePending = false;
    RECT update{};
    bool erase = false;
    // Paint pacing: the window's thread is handed WM_PAINT at most once per
    // frame interval after `lastPaint`, or at once when `paintNow` is set.
    std::chrono::steady_clock::time_point lastPaint{};
    bool paintNow = false;
    // The pending update area packed into one word (16 bits per edge; 0 when
    // nothing is pending or the area does not pack), written under
    // queue->lock whenever the area changes, so that an invalidation already
    // inside it is recognised without the lock (see AddUpdate).
    std::atomic<std::uint64_t> pendingCover{0};
};

struct SentMessage {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::shared_ptr<Queue> sender;
    // Guarded by sender->lock.
    LRESULT result = 0;
    bool done = false;
};

// One per thread that uses windows or messages.
struct Queue {
    explicit Queue(DWORD thread) : thread(thread) {}
    const DWORD thread;
    std::mutex lock;
    std::condition_variable wake;  // the owner waits here for work or replies
    std::condition_variable idle;  // Sync waits here
    std::deque<MSG> posted;
    std::deque<std::shared_ptr<SentMessage>> sent;
    std::vector<std::shared_ptr<Window>> paintList;  // windows with an update area, oldest first
    bool quit = false;
    int quitCode = 0;
    bool dead = false;     // the thread ended
    bool waiting = false;  // the owner is blocked in GetMessageA with nothing to deliver
    std::uint64_t emptyRetrievals = 0;
    // Touched only by the owner thread.
    BYTE keyState[256] = {};
};

constexpr std::size_t kMaxPosted = 10000;

struct Registry {
    std::mutex lock;
    std::unordered_map<std::uintptr_t, std::shared_ptr<Window>> windows;
    std::vector<std::shared_ptr<WindowClass>> classes;
    std::unordered_map<DWORD, std::shared_ptr<Queue>> queues;
    std::unordered_map<std::uintptr_t, std::shared_ptr<Window>> menus;  // system menu handle -> window
    // Window and menu handles are 1 modulo 4: never equal to a kernel handle, a
    // memory block handle or the address of any object.
    std::uintptr_t nextHandle = 0x20001;
    std::atomic<std::uint64_t> removals{0};  // windows removed so far (changed under lock)
    std::uint64_t nextOrder = 1;
    ATOM nextAtom = 0xC000;
};

Registry& Reg();

// The live window behind `hwnd`, or null.
std::shared_ptr<Window> Find(HWND hwnd);
// The same through the calling thread's one-entry cache, which needs no lock
// while no window was removed since it was filled. Null, or a reference that
// stays good until the thread's next FindCached.
const std::shared_ptr<Window>* FindCached(HWND hwnd);
// The calling thread's queue, made on first use.
std::shared_ptr<Queue> CurrentQueue();
// The queue of thread `id` if it has one.
std::shared_ptr<Queue> QueueOf(DWORD id);
// Calls the window's procedure on the calling thread (0 for a gone window).
LRESULT CallProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Removes a window without calling its procedure: tables, queue, display.
void RemoveWindow(const std::shared_ptr<Window>& window);
// Blocks the calling thread (owner of `queue`) until `done()` holds, running
// the messages other threads send to its windows meanwhile. `done` is checked
// with queue.lock held; whoever makes it true does so under that lock and
// notifies queue.wake.
void WaitServingSent(Queue& queue, const std::function<bool()>& done);
// Adds a client rectangle to the window's update area (already clipped).
void AddUpdate(const std::shared_ptr<Window>& window, const RECT& rect, bool erase);
// The shortest time between two paints of a window: the display's frame
// interval unless a test set another. Call only once a window exists.
std::chrono::microseconds PaintInterval();
// When the window's pending paint may be handed out (the caller holds its
// queue's lock and knows an update is pending); a time not later than now
// means at once.
std::chrono::steady_clock::time_point PaintDue(const Window& window);
// Queues an input message (key, character, mouse) for the window's thread as
// it is, keeping its time and cursor position. False for a gone window.
bool PostInput(const MSG& m);
// The character set typed text is given in (iconv name); null: the program's
// locale's, as the environment sets it.
void SetInputCharset(const char* codeset);

inline bool RectEmpty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}
inline RECT Intersect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (RectEmpty(r)) r = RECT{0, 0, 0, 0};
    return r;
}
inline RECT Union(const RECT& a, const RECT& b) {
    if (RectEmpty(a)) return b;
    if (RectEmpty(b)) return a;
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

}  // namespace plat::win
