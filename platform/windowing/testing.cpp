// Test access to windows and their screens (plat/testing.h): inspection,
// reading pixels back, waiting for a window thread to settle, and feeding the
// messages a user's actions would produce.
#include "plat/testing.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "display/display.h"
#include "windowing/windowing_internal.h"

namespace plat::testing {

using win::Find;

// Only forces the in-memory display; IsHeadless, like every display::Current() call, chooses a
// display on first use if none was chosen.
void UseHeadlessDisplay() {
    display::ForceHeadless();
}

bool IsHeadless() {
    // The display in use, chosen now if nothing has asked for it yet.
    return display::Current().IsHeadless();
}

// The shared pointers are copied under the registry lock and sorted by `order` after it is
// released. The result lists live windows oldest first, whatever order the unordered_map iterates
// in.
std::vector<HWND> ListWindows() {
    std::vector<std::shared_ptr<win::Window>> all;
    {
        std::lock_guard<std::mutex> guard(win::Reg().lock);
        for (auto& [key, window] : win::Reg().windows) all.push_back(window);
    }
    std::sort(all.begin(), all.end(), [](auto& a, auto& b) { return a->order < b->order; });
    std::vector<HWND> result;
    for (auto& window : all) result.push_back(window->hwnd);
    return result;
}

// Find takes and releases the registry lock itself. The title is then copied under a second hold,
// because window attributes are guarded by Registry::lock. A gone handle gives an empty string,
// the same as an untitled window.
std::string WindowTitle(HWND hwnd) {
    auto window = Find(hwnd);
    if (!window) return {};
    std::lock_guard<std::mutex> guard(win::Reg().lock);
    return window->title;
}

// True only when every WS_CAPTION bit is set. WS_CAPTION combines WS_BORDER and WS_DLGFRAME, so a
// style with only WS_BORDER does not count.
bool HasCaption(HWND hwnd) {
    auto window = Find(hwnd);
    if (!window) return false;
    std::lock_guard<std::mutex> guard(win::Reg().lock);
    return (window->style & WS_CAPTION) == WS_CAPTION;
}

// For a gone handle GetWindowRect fails without writing, so the result stays all zeros.
RECT OuterRect(HWND hwnd) {
    RECT r{0, 0, 0, 0};
    GetWindowRect(hwnd, &r);
    return r;
}

// A gone handle gives 0 by 0.
SIZE ClientSize(HWND hwnd) {
    auto window = Find(hwnd);
    return window ? SIZE{window->clientWidth, window->clientHeight} : SIZE{0, 0};
}

// Waits until the window's thread has nothing left to deliver, then lets the display flush in
// whatever time remains. On the window's own thread the wait is skipped, since the thread cannot
// drain its own queue while blocked here, and only the flush runs. Returns false for a gone or
// destroyed window or when the deadline passes.
bool Sync(HWND hwnd, DWORD timeoutMs) {
    auto window = Find(hwnd);
    if (!window) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    if (window->thread != GetCurrentThreadId()) {
        win::Queue& queue = *window->queue;
        std::unique_lock<std::mutex> lock(queue.lock);
        // The retrieval counter at the start: a polling thread counts as settled only after a
        // retrieval that came after this call.
        const std::uint64_t start = queue.emptyRetrievals;
        // Paints already requested are handed out now, not at the display's pace.
        if (!queue.paintList.empty()) {
            // paintNow lets PaintDue hand these paints out at once. The wake makes the owner
            // recheck its queue.
            for (auto& pending : queue.paintList) pending->paintNow = true;
            queue.wake.notify_all();
        }
        // wait_until evaluates this with queue.lock held. Paints of hidden windows are left out of
        // `anything`, so a pending update on a hidden window does not hold Sync up.
        auto settled = [&] {
            if (queue.dead || window->destroyed.load()) return true;
            const bool anything =
                !queue.posted.empty() || !queue.sent.empty() || queue.quit ||
                std::any_of(queue.paintList.begin(), queue.paintList.end(), [](auto& w) { return w->visible.load(); });
            // Blocked in GetMessageA with nothing left to deliver.
            if (queue.waiting && !anything) return true;
            // A thread that polls with PeekMessageA: settled once a retrieval
            // found nothing after we started and nothing is queued for the window.
            if (queue.emptyRetrievals == start) return false;
            // Posted messages count here only when they are for this window, but any sent message
            // counts.
            bool queued =
                std::any_of(queue.posted.begin(), queue.posted.end(), [&](const MSG& m) { return m.hwnd == hwnd; }) ||
                !queue.sent.empty() || (window->updatePending && window->visible.load());
            return !queued;
        };
        // The predicate is rechecked on each notification of `idle`; RemoveWindow and thread end
        // both notify it. If it is still false at the deadline, the call returns false.
        if (!queue.idle.wait_until(lock, deadline, settled)) return false;
        // A window destroyed during the wait satisfies the predicate, but Sync still reports
        // failure.
        if (window->destroyed.load()) return false;
    }
    // The remaining time is floored at zero. A deadline already past asks for a flush with no
    // wait, instead of a negative count cast to DWORD.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return display::Current().Flush(static_cast<DWORD>(std::max<long long>(0, left.count())));
}

// Copies exactly width*height pixels under the screen lock, so it never reads while a paint
// between BeginPaint and EndPaint is writing. The buffer holds at least one pixel even for a 0 by
// 0 screen, hence the explicit count.
bool ReadScreen(HWND hwnd, std::vector<std::uint32_t>& pixels, int& width, int& height) {
    auto window = Find(hwnd);
    if (!window) return false;
    std::lock_guard<std::mutex> guard(window->screen->lock);
    width = window->screen->width;
    height = window->screen->height;
    pixels.assign(window->screen->pixels.begin(),
                  window->screen->pixels.begin() + static_cast<std::ptrdiff_t>(width) * height);
    return true;
}

// A gone window and a point outside the screen both give 0xFFFFFFFF. Pixels are stored row by row:
// (3, 2) on a 10-wide screen is index 23.
std::uint32_t ScreenPixel(HWND hwnd, int x, int y) {
    auto window = Find(hwnd);
    if (!window) return 0xFFFFFFFFu;
    win::Screen& s = *window->screen;
    std::lock_guard<std::mutex> guard(s.lock);
    if (x < 0 || y < 0 || x >= s.width || y >= s.height) return 0xFFFFFFFFu;
    return s.pixels[static_cast<std::size_t>(y) * s.width + x];
}

bool SaveScreenBmp(HWND hwnd, const char* path) {
    std::vector<std::uint32_t> pixels;
    int w, h;
    // Fails without writing anything for a null path or a gone window.
    if (!path || !ReadScreen(hwnd, pixels, w, h)) return false;
    return SavePicture(path, pixels.data(), w, h, PictureFormat::Bmp);
}

// Posted, so it returns before the window's thread handles the message; Sync waits for that.
void SendCloseRequest(HWND hwnd) {
    PostMessageA(hwnd, WM_CLOSE, 0, 0);
}

// lParam is 0 here, where TrackSystemMenu passes the menu's point.
void SendSystemCommand(HWND hwnd, UINT commandId) {
    PostMessageA(hwnd, WM_SYSCOMMAND, commandId, 0);
}

std::vector<MenuEntry> SystemMenuEntries(HWND hwnd) {
    auto window = Find(hwnd);
    if (!window) return {};
    std::lock_guard<std::mutex> guard(win::Reg().lock);
    return window->systemMenu;
}

namespace {
// A time of 0 means "now": the tick count is read at the call.
DWORD Now(DWORD time) {
    return time ? time : GetTickCount();
}
}  // namespace

void FeedKeyDown(HWND hwnd, UINT vk, const char* text, bool numLock) {
    // The key is noted before its text, so the window sees the key before the characters it types.
    // The text may be null for keys that type nothing.
    display::NoteKey(hwnd, vk, true, numLock, Now(0));
    if (text) display::NoteText(hwnd, text, Now(0));
}

void FeedKeyUp(HWND hwnd, UINT vk, bool numLock) {
    display::NoteKey(hwnd, vk, false, numLock, Now(0));
}

void FeedKeyPress(HWND hwnd, UINT vk, const char* text, bool numLock) {
    FeedKeyDown(hwnd, vk, text, numLock);
    FeedKeyUp(hwnd, vk, numLock);
}

void FeedText(HWND hwnd, const char* text) {
    display::NoteText(hwnd, text, Now(0));
}

// The low word of `flags` is passed on as the key-state bits. For the wheel, the high word is the
// signed delta: flags 0xFF880000 gives HIWORD 0xFF88, which is -120.
void FeedMouse(HWND hwnd, UINT message, int x, int y, WPARAM flags, DWORD time) {
    time = Now(time);
    const WPARAM extra = flags & 0xFFFF;
    switch (message) {
        case WM_MOUSEMOVE:
            display::NoteMouseMove(hwnd, x, y, extra, time);
            break;
        case WM_MOUSEWHEEL:
            display::NoteMouseWheel(hwnd, static_cast<SHORT>(HIWORD(flags)), x, y, extra, time);
            break;
        default:
            // Button messages come in threes from WM_LBUTTONDOWN (down, up, double-click), so
            // offset/3 picks the button and remainder 1 means up. WM_LBUTTONDOWN+4 is button 1
            // going up. A double-click is noted as a press, and messages outside the range are
            // ignored.
            if (message > WM_MOUSEMOVE && message < WM_MOUSEWHEEL) {
                const int button = static_cast<int>(message - WM_LBUTTONDOWN) / 3;
                const bool up = (message - WM_LBUTTONDOWN) % 3 == 1;
                display::NoteMouseButton(hwnd, button, !up, x, y, extra, time);
            }
            break;
    }
}

void SetInputCharset(const char* codeset) {
    win::SetInputCharset(codeset);
}

}  // namespace plat::testing
