// Message queues: retrieval (GetMessageA, PeekMessageA), posting, sending
// across threads, key translation, dispatching and the default procedure.
//
// A thread blocked in retrieval or in SendMessageA sleeps on its queue's
// condition variable; posting, sending, replying, paint requests and the quit
// flag wake it. While it waits for a reply it still runs messages that other
// threads send to its own windows, so threads sending to each other proceed.
#include <chrono>
#include <mutex>

#include "display/display.h"
#include "kernel/kernel_internal.h"
#include "windowing/system_menu.h"
#include "windowing/windowing_internal.h"

namespace plat::win {
namespace {

using Clock = std::chrono::steady_clock;

// A zero minimum and zero maximum mean no filter, so every message passes; otherwise both bounds
// are inclusive, and a minimum above the maximum matches nothing.
bool InRange(UINT message, UINT min, UINT max) {
    if (min == 0 && max == 0) return true;
    return message >= min && message <= max;
}

// A null filter takes messages for any window and thread messages alike; a window filter never
// matches thread messages, whose hwnd is null.
bool Matches(const MSG& m, HWND filter, UINT min, UINT max) {
    return (!filter || m.hwnd == filter) && InRange(m.message, min, max);
}

// The sender sleeps on its own queue's condition variable under its own lock, so the result and
// done are written under that lock; the sender then cannot check done and start waiting between
// the write and the wake-up.
void Reply(const std::shared_ptr<SentMessage>& message, LRESULT result) {
    std::lock_guard<std::mutex> guard(message->sender->lock);
    message->result = result;
    message->done = true;
    message->sender->wake.notify_all();
}

// Runs every message sent to this thread's windows; `lock` holds queue.lock
// on entry and on return, and is released while procedures run.
void ServeSent(Queue& queue, std::unique_lock<std::mutex>& lock) {
    // The queue lock is dropped while the procedure runs, so it can post or send to this same
    // thread without deadlock. Sends that arrive meanwhile are caught by the loop, and all are
    // served in arrival order.
    while (!queue.sent.empty()) {
        std::shared_ptr<SentMessage> message = queue.sent.front();
        queue.sent.pop_front();
        lock.unlock();
        LRESULT result = CallProc(message->hwnd, message->message, message->wParam, message->lParam);
        Reply(message, result);
        lock.lock();
    }
}

// Bit 0x80 marks the key as down, and bit 0x01 flips only on a change from up to down. For
// example, 0x00 becomes 0x81 on the first key-down, an auto-repeat keeps it at 0x81, and the
// key-up leaves 0x01. Virtual keys above 0xFF are not tracked.
void NoteKey(Queue& queue, const MSG& m) {
    if (m.message < WM_KEYDOWN || m.message > WM_SYSKEYUP || m.wParam > 0xFF) return;
    BYTE& state = queue.keyState[m.wParam];
    const bool down = m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN;
    if (down && !(state & 0x80)) state ^= 0x01;
    state = static_cast<BYTE>(down ? (state | 0x80) : (state & ~0x80));
}

// The retrieval shared by GetMessageA and PeekMessageA.
bool Retrieve(MSG* out, HWND filter, UINT min, UINT max, bool remove, bool wait) {
    // The order is sent messages, then the first matching posted message, then WM_QUIT, then
    // WM_PAINT. WM_QUIT therefore comes only after matching posts are drained, and paints come
    // only when nothing else is queued.
    std::shared_ptr<Queue> queue = CurrentQueue();
    std::unique_lock<std::mutex> lock(queue->lock);
    for (;;) {
        ServeSent(*queue, lock);
        for (auto it = queue->posted.begin(); it != queue->posted.end(); ++it) {
            if (!Matches(*it, filter, min, max)) continue;
            *out = *it;
            if (remove) {
                queue->posted.erase(it);
                // Key state follows only removed messages, so peeking a key-down without removing
                // it does not count the press twice.
                NoteKey(*queue, *out);
            }
            return true;
        }
        if (queue->quit) {
            *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(queue->quitCode), 0, GetTickCount(), {}};
            // A peek without removal leaves the quit flag set, so the next retrieval reports
            // WM_QUIT again.
            if (remove) queue->quit = false;
            return true;
        }
        // A paint not yet due (painting keeps the display's pace) wakes the
        // thread when it is.
        auto nextPaint = Clock::time_point::max();
        // Paints are only offered when the filter range admits WM_PAINT.
        if (InRange(WM_PAINT, min, max) && !queue->paintList.empty()) {
            const auto now = Clock::now();
            for (auto& window : queue->paintList) {
                if (!window->visible.load() || (filter && window->hwnd != filter)) continue;
                const auto due = PaintDue(*window);
                if (due > now) {
                    nextPaint = std::min(nextPaint, due);
                    continue;
                }
                *out = MSG{window->hwnd, WM_PAINT, 0, 0, GetTickCount(), {}};
                // The window stays in the paint list, so this WM_PAINT is handed out again each
                // frame until BeginPaint or ValidateRect clears the pending update.
                return true;  // stays until the update area is validated
            }
        }
        // Each retrieval that found nothing is counted and signalled on idle, including
        // non-waiting peeks, so observers can tell the thread has caught up.
        ++queue->emptyRetrievals;
        queue->idle.notify_all();
        if (!wait) return false;
        queue->waiting = true;
        queue->idle.notify_all();
        if (nextPaint == Clock::time_point::max()) {
            // A spurious wake-up or one for an unrelated message just runs the loop again.
            queue->wake.wait(lock);
        } else {
            queue->wake.wait_until(lock, nextPaint);
        }
        queue->waiting = false;
    }
}

// Input from the display is not held to the posting quota: it comes at the
// user's pace and must not be dropped while a window thread is busy.
bool PostTo(const std::shared_ptr<Queue>& queue, const MSG& m, bool quota = true) {
    std::lock_guard<std::mutex> guard(queue->lock);
    // Posting to a dead queue fails with an invalid thread id. Posting to a full queue fails with
    // a quota error, and nothing is queued.
    if (queue->dead) return kernel::Fail(ERROR_INVALID_THREAD_ID, false);
    if (quota && queue->posted.size() >= kMaxPosted) return kernel::Fail(ERROR_NOT_ENOUGH_QUOTA, false);
    queue->posted.push_back(m);
    queue->wake.notify_all();
    return true;
}

}  // namespace

// The procedure pointer is copied under the registry lock and called after the lock is released,
// so the procedure can create or destroy windows. An unknown handle yields 0 without calling
// anything.
LRESULT CallProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC proc = nullptr;
    {
        Registry& reg = Reg();
        std::lock_guard<std::mutex> guard(reg.lock);
        auto it = reg.windows.find(reinterpret_cast<std::uintptr_t>(hwnd));
        if (it == reg.windows.end()) return 0;
        proc = it->second->proc;
    }
    return proc(hwnd, message, wParam, lParam);
}

bool PostInput(const MSG& m) {
    auto window = Find(m.hwnd);
    if (!window) return kernel::Fail(ERROR_INVALID_WINDOW_HANDLE, false);
    return PostTo(window->queue, m, false);
}

// done() is evaluated while queue.lock is held, so it may read state guarded by that lock. Sends
// are served before every sleep, so another thread waiting on this one is not left blocked.
void WaitServingSent(Queue& queue, const std::function<bool()>& done) {
    std::unique_lock<std::mutex> lock(queue.lock);
    for (;;) {
        if (done()) return;
        if (!queue.sent.empty()) {
            ServeSent(queue, lock);
            continue;
        }
        queue.wake.wait(lock);
    }
}

}  // namespace plat::win

namespace plat {

using namespace win;
using kernel::Fail;

// Bad arguments return -1. Otherwise the call blocks until a message arrives and returns FALSE
// only for WM_QUIT.
BOOL GetMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    if (!msg) return Fail(ERROR_INVALID_PARAMETER, -1);
    if (hwnd && !IsWindow(hwnd)) return Fail(ERROR_INVALID_WINDOW_HANDLE, -1);
    Retrieve(msg, hwnd, filterMin, filterMax, true, true);
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
    if (!msg) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    if (hwnd && !IsWindow(hwnd)) return Fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    // The peek never waits and removes the message only with PM_REMOVE.
    return Retrieve(msg, hwnd, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0, false) ? TRUE : FALSE;
}

// Only control characters are produced here; plain letters and WM_SYSKEYDOWN return FALSE. The
// state read is the one NoteKey recorded when this key-down was removed. For example, Ctrl+C gives
// 'C' - 'A' + 1 = 3, and Ctrl+Enter gives 0x0A.
BOOL TranslateMessage(const MSG* msg) {
    if (!msg || msg->message != WM_KEYDOWN) return FALSE;
    std::shared_ptr<Queue> queue = CurrentQueue();
    const bool ctrl = (queue->keyState[VK_CONTROL] & 0x80) != 0;
    const bool shift = (queue->keyState[VK_SHIFT] & 0x80) != 0;
    // Control with Alt is the AltGr of many layouts: its text arrives on its own.
    const bool alt = (queue->keyState[VK_MENU] & 0x80) != 0;
    WPARAM ch = 0;
    switch (msg->wParam) {
        case VK_RETURN:
            ch = (ctrl || shift) ? 0x0A : 0x0D;
            break;
        case VK_BACK:
            ch = ctrl ? 0x7F : 0x08;
            break;
        case VK_TAB:
            // Ctrl+Tab yields no character.
            ch = ctrl ? 0 : 0x09;
            break;
        case VK_ESCAPE:
            ch = 0x1B;
            break;
        default:
            if (ctrl && !alt && msg->wParam >= 'A' && msg->wParam <= 'Z') ch = msg->wParam - 'A' + 1;
            break;
    }
    if (ch == 0) return FALSE;
    // WM_CHAR is posted under the quota, so when the queue is full the character is dropped, yet
    // TRUE is still returned.
    PostTo(queue, MSG{msg->hwnd, WM_CHAR, ch, msg->lParam, msg->time, msg->pt});
    return TRUE;
}

LRESULT DispatchMessageA(const MSG* msg) {
    if (!msg || !msg->hwnd) return 0;
    auto window = Find(msg->hwnd);
    if (!window) return Fail(ERROR_INVALID_WINDOW_HANDLE, LRESULT{0});
    // A message is dispatched only on the thread that owns its window. Thread messages, which have
    // a null hwnd, return 0 before this check.
    if (window->thread != GetCurrentThreadId()) return Fail(ERROR_WINDOW_OF_OTHER_THREAD, LRESULT{0});
    return CallProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG m{hwnd, message, wParam, lParam, GetTickCount(), {}};
    // A null window posts a thread message to the calling thread's own queue.
    if (!hwnd) return PostTo(CurrentQueue(), m) ? TRUE : FALSE;
    auto window = Find(hwnd);
    if (!window) return Fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    return PostTo(window->queue, m) ? TRUE : FALSE;
}

BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
    auto queue = QueueOf(threadId);
    if (!queue) return Fail(ERROR_INVALID_THREAD_ID, FALSE);
    return PostTo(queue, MSG{nullptr, message, wParam, lParam, GetTickCount(), {}}) ? TRUE : FALSE;
}

// No wake-up is needed because the quit flag is set by the queue's own thread, which reads it at
// its next retrieval. A later call overwrites the exit code.
void PostQuitMessage(int exitCode) {
    std::shared_ptr<Queue> queue = CurrentQueue();
    std::lock_guard<std::mutex> guard(queue->lock);
    queue->quit = true;
    queue->quitCode = exitCode;
}

LRESULT SendMessageTimeoutA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT, UINT timeoutMs,
                            UINT_PTR* result) {
    if (result) *result = 0;
    auto window = Find(hwnd);
    if (!window) return Fail(ERROR_INVALID_WINDOW_HANDLE, LRESULT{0});
    // A window of the calling thread is called directly, skipping its queue and any pending sends.
    if (window->thread == GetCurrentThreadId()) {
        LRESULT r = CallProc(hwnd, message, wParam, lParam);
        if (result) *result = static_cast<UINT_PTR>(r);
        return 1;
    }
    std::shared_ptr<Queue> self = CurrentQueue();
    auto sent = std::make_shared<SentMessage>(SentMessage{hwnd, message, wParam, lParam, self});
    {
        std::lock_guard<std::mutex> guard(window->queue->lock);
        // A dead target returns 0 without setting an error code.
        if (window->queue->dead) return 0;
        window->queue->sent.push_back(sent);
        window->queue->wake.notify_all();
    }
    const bool forever = timeoutMs == INFINITE;
    const auto deadline = Clock::now() + std::chrono::milliseconds(forever ? 0 : timeoutMs);
    std::unique_lock<std::mutex> lock(self->lock);
    for (;;) {
        if (sent->done) {
            if (result) *result = static_cast<UINT_PTR>(sent->result);
            return 1;
        }
        // Serving incoming sends while waiting lets two threads that send to each other both
        // finish.
        if (!self->sent.empty()) {
            ServeSent(*self, lock);
            continue;
        }
        if (forever) {
            self->wake.wait(lock);
        } else if (self->wake.wait_until(lock, deadline) == std::cv_status::timeout && !sent->done &&
                   self->sent.empty()) {
            return Fail(ERROR_TIMEOUT, LRESULT{0});
        }
    }
}

LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    UINT_PTR result = 0;
    // Any failure leaves result at 0, so the caller cannot tell it apart from a procedure that
    // returned 0.
    SendMessageTimeoutA(hwnd, message, wParam, lParam, SMTO_NORMAL, INFINITE, &result);
    return static_cast<LRESULT>(result);
}

LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_NCCREATE:
            return TRUE;
        case WM_CLOSE:
            DestroyWindow(hwnd);
            return 0;
        case WM_SYSCHAR:
            // Alt+Space: the window menu, as the keyboard opens it.
            if (wParam == ' ') SendMessageA(hwnd, WM_SYSCOMMAND, SC_KEYMENU, ' ');
            return 0;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            // F10 (Shift+F10 too) and the Menu key open the window menu as well,
            // since window managers keep Alt+Space for their own menu. A key
            // held down opens it once.
            if ((wParam == VK_F10 || wParam == VK_APPS) && !(lParam & (LPARAM{1} << 30))) {
                SendMessageA(hwnd, WM_SYSCOMMAND, SC_KEYMENU, ' ');
            }
            return 0;
        case WM_SYSCOMMAND:
            // The low four bits of the command are masked off before matching.
            switch (wParam & 0xFFF0) {
                case SC_CLOSE:
                    SendMessageA(hwnd, WM_CLOSE, 0, 0);
                    break;
                case SC_MINIMIZE:
                    display::Current().MinimizeNative(hwnd);
                    break;
                case SC_MOVE:
                    MoveWithKeys(hwnd);
                    break;
                case SC_KEYMENU:
                    if (lParam == ' ') {
                        POINT corner{0, 0};  // below the caption, at the client area's corner
                        // The client origin (0, 0) is converted to screen coordinates, which
                        // places the menu under the caption.
                        if (ClientToScreen(hwnd, &corner)) TrackSystemMenu(hwnd, corner, true);
                    }
                    break;
                case SC_MOUSEMENU:
                    TrackSystemMenu(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, false);
                    break;
                default:
                    break;
            }
            return 0;
        case WM_NCRBUTTONUP:
            if (wParam == static_cast<WPARAM>(HTCAPTION) || wParam == static_cast<WPARAM>(HTSYSMENU)) {
                // lParam carries the screen point through, and WM_CONTEXTMENU then asks
                // WM_NCHITTEST again, so a window's own hit test decides.
                SendMessageA(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), lParam);
            }
            return 0;
        case WM_CONTEXTMENU: {
            // Over the caption (or what the window's hit test calls its
            // caption): the window menu at the pointer.
            const LRESULT hit = SendMessageA(hwnd, WM_NCHITTEST, 0, lParam);
            if (hit == HTCAPTION || hit == HTSYSMENU) {
                TrackSystemMenu(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, false);
            }
            return 0;
        }
        case WM_PAINT:
            // Without validation the window would stay in the paint list and receive WM_PAINT
            // every frame.
            ValidateRect(hwnd, nullptr);
            return 0;
        // For example, with the window rectangle spanning x 100 to 420 and y 50 to 300, a client
        // offset of (4, 30) and a 312 x 240 client, the client starts at (104, 80). The point
        // (200, 60) is then HTCAPTION, (101, 60) is HTBORDER and (90, 60) is HTNOWHERE. No resize
        // edges are told apart.
        case WM_NCHITTEST: {
            auto window = Find(hwnd);
            if (!window) return HTNOWHERE;
            RECT outer;
            GetWindowRect(hwnd, &outer);
            const int x = GET_X_LPARAM(lParam);
            const int y = GET_Y_LPARAM(lParam);
            if (x < outer.left || x >= outer.right || y < outer.top || y >= outer.bottom) return HTNOWHERE;
            const int cx = outer.left + window->clientOffset.x;
            const int cy = outer.top + window->clientOffset.y;
            if (x >= cx && x < cx + window->clientWidth && y >= cy && y < cy + window->clientHeight) return HTCLIENT;
            // The caption band starts below a top frame whose thickness is taken from the
            // horizontal client offset.
            const int frameY = window->clientOffset.x;  // frames are as thick across as down
            if (y >= outer.top + frameY && y < cy && x >= cx && x < cx + window->clientWidth) return HTCAPTION;
            return HTBORDER;
        }
        default:
            return 0;
    }
}

LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!proc) return Fail(ERROR_INVALID_PARAMETER, LRESULT{0});
    // The procedure is called directly on the calling thread, whichever thread owns hwnd.
    return proc(hwnd, message, wParam, lParam);
}

SHORT GetKeyState(int virtualKey) {
    if (virtualKey < 0 || virtualKey > 0xFF) return 0;
    BYTE state = CurrentQueue()->keyState[virtualKey];
    // A down key sets 0x8000 and the toggle appears in bit 0. For example, a state of 0x81 gives
    // 0x8001, which is negative as a SHORT. Keys outside 0 to 0xFF give 0.
    return static_cast<SHORT>(((state & 0x80) ? 0x8000 : 0) | (state & 0x01));
}

UINT GetDoubleClickTime() {
    // The double-click time is fixed at 500 milliseconds.
    return 500;
}

}  // namespace plat
