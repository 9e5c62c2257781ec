// Window classes and windows: registration, creation and destruction, window
// attributes, rectangles, system menus, metrics and cursors. Windows die with
// the thread that created them.
#include <strings.h>

#include <cstring>
#include <mutex>

#include "display/display.h"
#include "kernel/kernel_internal.h"
#include "windowing/windowing_internal.h"

namespace plat::win {
namespace {

// The same constants size the frame and caption in CreateWindowExA and answer GetSystemMetrics, so
// the two agree.
constexpr int kCaptionHeight = 23;
constexpr int kDialogFrame = 3;
constexpr int kSizingFrame = 4;
constexpr int kDefaultWidth = 640;
constexpr int kDefaultHeight = 480;
// Width and height are clamped to this at creation.
constexpr int kMaxExtent = 32767;  // message coordinates are 16-bit

// a + b, held to the range of LONG: a window may be placed anywhere, and its
// edges and client points are computed from its position without overflow.
LONG AddSat(LONG a, LONG b) {
    // The sum is widened to 64 bits before clamping. x = INT32_MAX - 5 plus a width of 640 gives
    // INT32_MAX rather than a negative edge.
    const long long sum = static_cast<long long>(a) + b;
    return static_cast<LONG>(std::clamp<long long>(sum, INT32_MIN, INT32_MAX));
}
LONG SubSat(LONG a, LONG b) {
    const long long difference = static_cast<long long>(a) - b;
    return static_cast<LONG>(std::clamp<long long>(difference, INT32_MIN, INT32_MAX));
}

// Caller holds Registry::lock. A value below 0x10000 is matched as an atom and is never
// dereferenced. Any other value is a name, compared without regard to ASCII case.
std::shared_ptr<WindowClass> FindClassLocked(Registry& reg, LPCSTR name) {
    auto value = reinterpret_cast<std::uintptr_t>(name);
    for (auto& cls : reg.classes) {
        if (value < 0x10000 ? cls->atom == value : strcasecmp(cls->name.c_str(), name) == 0) return cls;
    }
    return nullptr;
}

// Frame thickness and caption height that a style asks for.
void FrameOf(DWORD style, int& frameX, int& frameY, int& caption) {
    // A caption needs every WS_CAPTION bit. The first frame bit found wins: WS_THICKFRAME gives 4,
    // else WS_DLGFRAME 3, else WS_BORDER 1. WS_CAPTION|WS_THICKFRAME gives frame 4 and caption 23.
    caption = (style & WS_CAPTION) == WS_CAPTION ? kCaptionHeight : 0;
    int frame = 0;
    if (style & WS_THICKFRAME) {
        frame = kSizingFrame;
    } else if (style & WS_DLGFRAME) {
        frame = kDialogFrame;
    } else if (style & WS_BORDER) {
        frame = 1;
    }
    frameX = frameY = frame;
}

// Registered by CurrentQueue as the kernel's thread-end hook. It unlinks the queue first, so
// CurrentQueue and QueueOf no longer return it. It then marks the queue dead, drops posted
// messages and wakes Sync, removes each window the thread created, and completes every unanswered
// sent message with result 0 so that blocked senders wake.
void OnThreadEnd(DWORD thread) {
    std::shared_ptr<Queue> queue;
    std::vector<std::shared_ptr<Window>> owned;
    {
        Registry& reg = Reg();
        std::lock_guard<std::mutex> guard(reg.lock);
        auto it = reg.queues.find(thread);
        if (it == reg.queues.end()) return;
        queue = it->second;
        reg.queues.erase(it);
        for (auto& [key, window] : reg.windows) {
            if (window->thread == thread) owned.push_back(window);
        }
    }
    // Sent messages are taken out under the queue lock but answered only after it is released.
    // Each answer takes the sender's lock, and two locks are never held at once.
    std::deque<std::shared_ptr<SentMessage>> unanswered;
    {
        std::lock_guard<std::mutex> guard(queue->lock);
        queue->dead = true;
        unanswered.swap(queue->sent);
        queue->posted.clear();
        queue->idle.notify_all();
    }
    for (auto& window : owned) RemoveWindow(window);
    for (auto& message : unanswered) {
        std::lock_guard<std::mutex> guard(message->sender->lock);
        message->result = 0;
        message->done = true;
        message->sender->wake.notify_all();
    }
}

}  // namespace

Registry& Reg() {
    static Registry* registry = new Registry;  // never destroyed: threads may outlive exit()
    return *registry;
}

// Only live windows are found. RemoveWindow erases the entry, so a destroyed window's handle gives
// null even while other shared_ptr copies keep its record alive.
std::shared_ptr<Window> Find(HWND hwnd) {
    Registry& reg = Reg();
    std::lock_guard<std::mutex> guard(reg.lock);
    auto it = reg.windows.find(reinterpret_cast<std::uintptr_t>(hwnd));
    return it == reg.windows.end() ? nullptr : it->second;
}

namespace {

// The calling thread's one-entry cache: the handle last looked up, the registry's removal count at
// that time, and the window found (null for a miss).
struct CachedWindow {
    std::uintptr_t handle = 0;
    std::uint64_t removals = 0;
    std::shared_ptr<Window> window;
};
thread_local CachedWindow tl_window;

}  // namespace

// The cache is used only for a hit and only while no window was removed since it was filled.
// RemoveWindow bumps `removals` with release order, which pairs with the acquire load here. A miss
// is always looked up again under the lock.
const std::shared_ptr<Window>* FindCached(HWND hwnd) {
    Registry& reg = Reg();
    const auto value = reinterpret_cast<std::uintptr_t>(hwnd);
    if (tl_window.window && tl_window.handle == value &&
        tl_window.removals == reg.removals.load(std::memory_order_acquire)) {
        return &tl_window.window;
    }
    std::shared_ptr<Window> window;
    std::uint64_t removals;
    {
        std::lock_guard<std::mutex> guard(reg.lock);
        // Read under the same lock RemoveWindow holds while it erases and bumps, so the count and
        // the lookup agree.
        removals = reg.removals.load(std::memory_order_relaxed);
        auto it = reg.windows.find(value);
        if (it != reg.windows.end()) window = it->second;
    }
    // Each call overwrites the cache; that is why the returned pointer stays good only until this
    // thread's next FindCached.
    tl_window = CachedWindow{value, removals, std::move(window)};
    return tl_window.window ? &tl_window.window : nullptr;
}

std::shared_ptr<Queue> CurrentQueue() {
    // The thread-end hook is installed once per process, before the first queue exists, so each
    // queue is torn down with its thread. Repeated calls on one thread return the same queue.
    static std::once_flag hookOnce;
    std::call_once(hookOnce, [] { kernel::AddThreadEndHook(OnThreadEnd); });
    DWORD self = GetCurrentThreadId();
    Registry& reg = Reg();
    std::lock_guard<std::mutex> guard(reg.lock);
    auto& slot = reg.queues[self];
    if (!slot) slot = std::make_shared<Queue>(self);
    return slot;
}

std::shared_ptr<Queue> QueueOf(DWORD id) {
    Registry& reg = Reg();
    std::lock_guard<std::mutex> guard(reg.lock);
    auto it = reg.queues.find(id);
    return it == reg.queues.end() ? nullptr : it->second;
}

// The exchange on `destroyed` makes a second call return at once, so the class count drops only
// once. Under the queue lock it drops the window's pending paint and posted messages and wakes
// Sync. Under the registry lock it unlinks the handle and its system menu handle, bumps `removals`
// (invalidating FindCached caches) and decrements the class count. The native window goes last,
// outside both locks.
void RemoveWindow(const std::shared_ptr<Window>& window) {
    {
        std::lock_guard<std::mutex> guard(window->queue->lock);
        if (window->destroyed.exchange(true)) return;
        auto& list = window->queue->paintList;
        list.erase(std::remove(list.begin(), list.end(), window), list.end());
        auto& posted = window->queue->posted;
        posted.erase(std::remove_if(posted.begin(), posted.end(), [&](const MSG& m) { return m.hwnd == window->hwnd; }),
                     posted.end());
        window->updatePending = false;
        window->queue->idle.notify_all();
    }
    {
        Registry& reg = Reg();
        std::lock_guard<std::mutex> guard(reg.lock);
        reg.windows.erase(reinterpret_cast<std::uintptr_t>(window->hwnd));
        reg.removals.fetch_add(1, std::memory_order_release);
        for (auto it = reg.menus.begin(); it != reg.menus.end();) {
            it = it->second == window ? reg.menus.erase(it) : std::next(it);
        }
        --window->cls->windows;
    }
    display::Current().DestroyNative(window->hwnd);
}

}  // namespace plat::win

namespace plat {

using namespace win;
using kernel::Fail;

// cbSize may be sizeof(WNDCLASSEXA) or 48. A name must be a real, non-empty string: an atom-valued
// name is refused here, though lookups accept atoms.
ATOM RegisterClassExA(const WNDCLASSEXA* wc) {
    if (!wc || (wc->cbSize != sizeof(WNDCLASSEXA) && wc->cbSize != 48) || !wc->lpfnWndProc || !wc->lpszClassName) {
        return Fail(ERROR_INVALID_PARAMETER, ATOM{0});
    }
    if (reinterpret_cast<std::uintptr_t>(wc->lpszClassName) < 0x10000 || !*wc->lpszClassName) {
        return Fail(ERROR_INVALID_PARAMETER, ATOM{0});
    }
    Registry& reg = Reg();
    std::lock_guard<std::mutex> guard(reg.lock);
    if (FindClassLocked(reg, wc->lpszClassName)) return Fail(ERROR_CLASS_ALREADY_EXISTS, ATOM{0});
    // Atoms come from 0xC000 upward and are never reused; registration fails once the counter
    // reaches 0xFFFF.
    if (reg.nextAtom == 0xFFFF) return Fail(ERROR_NOT_ENOUGH_MEMORY, ATOM{0});
    auto cls = std::make_shared<WindowClass>();
    cls->name = wc->lpszClassName;
    cls->atom = reg.nextAtom++;
    cls->style = wc->style;
    cls->proc = wc->lpfnWndProc;
    cls->background = wc->hbrBackground;
    cls->cursor = wc->hCursor;
    reg.classes.push_back(cls);
    return cls->atom;
}

// Accepts a name or an atom. Refused while any live window of the class exists; CreateWindowExA
// and RemoveWindow keep that count.
BOOL UnregisterClassA(LPCSTR className, HINSTANCE) {
    if (!className) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    Registry& reg = Reg();
    std::lock_guard<std::mutex> guard(reg.lock);
    auto cls = FindClassLocked(reg, className);
    if (!cls) return Fail(ERROR_CLASS_DOES_NOT_EXIST, FALSE);
    if (cls->windows > 0) return Fail(ERROR_CLASS_HAS_WINDOWS, FALSE);
    reg.classes.erase(std::find(reg.classes.begin(), reg.classes.end(), cls));
    return TRUE;
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    if (!className) return Fail<HWND>(ERROR_INVALID_PARAMETER, nullptr);
    if (parent && !IsWindow(parent)) return Fail<HWND>(ERROR_INVALID_WINDOW_HANDLE, nullptr);
    std::shared_ptr<Queue> queue = CurrentQueue();
    auto window = std::make_shared<Window>();
    // CW_USEDEFAULT in x puts the window at the origin, overriding y as well. CW_USEDEFAULT in
    // width gives 640 by 480. With WS_CAPTION|WS_THICKFRAME the client area is 632 by 449 at
    // offset (4, 27).
    if (x == CW_USEDEFAULT) x = y = 0;
    if (width == CW_USEDEFAULT) {
        width = kDefaultWidth;
        height = kDefaultHeight;
    }
    width = std::clamp(width, 0, kMaxExtent);
    height = std::clamp(height, 0, kMaxExtent);
    int frameX, frameY, caption;
    FrameOf(style, frameX, frameY, caption);
    // Floored at zero: a frame larger than the window leaves no client area rather than a negative
    // one.
    window->clientWidth = std::max(0, width - 2 * frameX);
    window->clientHeight = std::max(0, height - 2 * frameY - caption);
    window->clientOffset = POINT{frameX, frameY + caption};
    auto screen = std::make_shared<Screen>();
    try {
        // At least one pixel, so that even a window without client area has memory to point a DC at.
        screen->pixels.assign(std::max<std::size_t>(1, static_cast<std::size_t>(window->clientWidth) *
                                                           static_cast<std::size_t>(window->clientHeight)),
                              0u);
    } catch (...) {
        return Fail<HWND>(ERROR_NOT_ENOUGH_MEMORY, nullptr);
    }
    screen->width = window->clientWidth;
    screen->height = window->clientHeight;
    window->screen = std::move(screen);
    window->thread = queue->thread;
    window->queue = queue;
    // WS_VISIBLE is stripped here and applied by ShowWindow only after WM_CREATE succeeds.
    // GetWindowLongA reports it from `visible`.
    window->style = style & ~WS_VISIBLE;
    window->exStyle = exStyle;
    window->title = windowName ? windowName : "";
    window->outer = RECT{x, y, AddSat(x, width), AddSat(y, height)};
    {
        Registry& reg = Reg();
        std::lock_guard<std::mutex> guard(reg.lock);
        // The class lookup, the count increment and the handle assignment share one lock, so
        // UnregisterClassA cannot remove the class in between. An unknown class fails before any
        // handle is taken.
        window->cls = FindClassLocked(reg, className);
        if (!window->cls) return Fail<HWND>(ERROR_CANNOT_FIND_WND_CLASS, nullptr);
        ++window->cls->windows;
        window->proc = window->cls->proc;
        // Windows and menus draw from one counter in steps of 4, keeping handles at 1 modulo 4.
        window->hwnd = reinterpret_cast<HWND>(reg.nextHandle);
        reg.nextHandle += 4;
        window->order = reg.nextOrder++;
        reg.windows[reinterpret_cast<std::uintptr_t>(window->hwnd)] = window;
    }
    display::NativeWindowDesc desc{window->hwnd,         window->title,       window->outer,
                                   window->clientOffset, window->clientWidth, window->clientHeight};
    // Only a WS_POPUP window that is also WS_EX_TOOLWINDOW is described to the display as a
    // pop-up; the Move hint in system_menu.cpp is one.
    desc.popup = (style & WS_POPUP) && (exStyle & WS_EX_TOOLWINDOW);
    if (!display::Current().CreateNative(desc)) {
        // RemoveWindow also undoes the class count and the handle registration.
        RemoveWindow(window);
        return Fail<HWND>(ERROR_NOT_ENOUGH_MEMORY, nullptr);
    }
    CREATESTRUCTA cs{param,      instance,  menu,   parent, height, width, y, x, static_cast<LONG>(style),
                     windowName, className, exStyle};
    HWND hwnd = window->hwnd;
    auto lp = reinterpret_cast<LPARAM>(&cs);
    // WM_NCCREATE returning 0, or WM_CREATE returning -1, fails creation. The window is then
    // destroyed, with WM_DESTROY and WM_NCDESTROY, unless its procedure already did so.
    if (!CallProc(hwnd, WM_NCCREATE, 0, lp) || CallProc(hwnd, WM_CREATE, 0, lp) == -1) {
        if (!window->destroyed.load()) DestroyWindow(hwnd);
        return Fail<HWND>(ERROR_INVALID_PARAMETER, nullptr);
    }
    // A procedure that destroyed its own window during creation yet returned success still makes
    // creation fail.
    if (window->destroyed.load()) return Fail<HWND>(ERROR_INVALID_WINDOW_HANDLE, nullptr);
    if (style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
    return hwnd;
}

// Only the creating thread may destroy a window. `destroying`, set under the registry lock, makes
// a reentrant call (for example from WM_DESTROY) fail instead of recursing. The window is hidden
// first and gets WM_DESTROY and WM_NCDESTROY while its handle is still valid.
BOOL DestroyWindow(HWND hwnd) {
    auto window = Find(hwnd);
    if (!window) return Fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    if (window->thread != GetCurrentThreadId()) return Fail(ERROR_ACCESS_DENIED, FALSE);
    {
        std::lock_guard<std::mutex> guard(Reg().lock);
        if (window->destroying) return Fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
        window->destroying = true;
    }
    if (window->visible.exchange(false)) display::Current().ShowNative(hwnd, false);
    CallProc(hwnd, WM_DESTROY, 0, 0);
    CallProc(hwnd, WM_NCDESTROY, 0, 0);
    RemoveWindow(window);
    return TRUE;
}

BOOL IsWindow(HWND hwnd) {
    return Find(hwnd) ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
    auto window = Find(hwnd);
    return window && window->visible.load() ? TRUE : FALSE;
}

// Returns the previous visibility, not success. Every command except SW_HIDE shows the window. A
// show that changes visibility invalidates the whole client area with erase; repeating the current
// state does nothing.
BOOL ShowWindow(HWND hwnd, int command) {
    auto window = Find(hwnd);
    if (!window) return Fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    const bool show = command != SW_HIDE;
    const bool was = window->visible.exchange(show);
    if (was != show) {
        display::Current().ShowNative(hwnd, show);
        if (show) {
            AddUpdate(window, RECT{0, 0, window->clientWidth, window->clientHeight}, true);
        }
    }
    return was ? TRUE : FALSE;
}

BOOL SetWindowTextA(HWND hwnd, LPCSTR text) {
    auto window = Find(hwnd);
    if (!window) return Fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    std::string title = text ? text : "";
    {
        std::lock_guard<std::mutex> guard(Reg().lock);
        window->title = title;
    }
    // The display is told outside the registry lock.
    display::Current().SetTitle(hwnd, title);
    return TRUE;
}

int GetWindowTextA(HWND hwnd, LPSTR buffer, int size) {
    auto window = Find(hwnd);
    if (!window) return Fail(ERROR_INVALID_WINDOW_HANDLE, 0);
    if (!buffer || size <= 0) return Fail(ERROR_INVALID_PARAMETER, 0);
    std::lock_guard<std::mutex> guard(Reg().lock);
    // Copies at most size-1 bytes and terminates the buffer. Title "Hello" with size 4 yields
    // "Hel" and returns 3.
    int n = static_cast<int>(std::min<std::size_t>(window->title.size(), static_cast<std::size_t>(size - 1)));
    std::memcpy(buffer, window->title.data(), static_cast<std::size_t>(n));
    buffer[n] = '\0';
    return n;
}

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId) {
    auto window = Find(hwnd);
    if (!window) return Fail(ERROR_INVALID_WINDOW_HANDLE, DWORD{0});
    // The process id is reported as 1.
    if (processId) *processId = 1;
    return window->thread;
}

// Unknown indexes fail, and GWL_WNDPROC refuses null. The error is cleared only on success.
LONG_PTR SetWindowLongA(HWND hwnd, int index, LONG_PTR value) {
    auto window = Find(hwnd);
    if (!window) return Fail(ERROR_INVALID_WINDOW_HANDLE, LONG_PTR{0});
    std::lock_guard<std::mutex> guard(Reg().lock);
    LONG_PTR previous = 0;
    switch (index) {
        case GWL_USERDATA:
            previous = window->userData.exchange(value, std::memory_order_acq_rel);
            break;
        case GWL_WNDPROC:
            if (!value) return Fail(ERROR_INVALID_PARAMETER, LONG_PTR{0});
            previous = reinterpret_cast<LONG_PTR>(window->proc);
            window->proc = reinterpret_cast<WNDPROC>(value);
            break;
        case GWL_STYLE:
            previous = static_cast<LONG_PTR>(window->style);
            window->style = static_cast<DWORD>(value);
            break;
        case GWL_EXSTYLE:
            previous = static_cast<LONG_PTR>(window->exStyle);
            window->exStyle = static_cast<DWORD>(value);
            break;
        default:
            return Fail(ERROR_INVALID_PARAMETER, LONG_PTR{0});
    }
    SetLastError(NO_ERROR);  // lets callers tell a previous 0 from a failure
    return previous;
}

LONG_PTR GetWindowLongA(HWND hwnd, int index) {
    // GWL_USERDATA takes the lock-free FindCached path; its acquire load pairs with the acq_rel
    // exchange in SetWindowLongA.
    if (index == GWL_USERDATA) {
        const std::shared_ptr<Window>* cached = FindCached(hwnd);
        if (!cached) return Fail(ERROR_INVALID_WINDOW_HANDLE, LONG_PTR{0});
        return (*cached)->userData.load(std::memory_order_acquire);
    }
    auto window = Find(hwnd);
    if (!window) return Fail(ERROR_INVALID_WINDOW_HANDLE, LONG_PTR{0});
    std::lock_guard<std::mutex> guard(Reg().lock);
    switch (index) {
        case GWL_WNDPROC:
            return reinterpret_cast<LONG_PTR>(window->proc);
        case GWL_STYLE:
            // The style creation stores lacks WS_VISIBLE, so the bit is added from `visible`.
            return static_cast<LONG_PTR>(window->style | (window->visible.load() ? WS_VISIBLE : 0));
        case GWL_EXSTYLE:
            return static_cast<LONG_PTR>(window->exStyle);
        default:
            return Fail(ERROR_INVALID_PARAMETER, LONG_PTR{0});
    }
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
    auto window = Find(hwnd);
    if (!window) return Fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    if (!rect) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    *rect = RECT{0, 0, window->clientWidth, window->clientHeight};
    return TRUE;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
    auto window = Find(hwnd);
    if (!window) return Fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    if (!rect) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    std::lock_guard<std::mutex> guard(Reg().lock);
    *rect = window->outer;
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* point) {
    RECT outer;
    if (!point) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    if (!GetWindowRect(hwnd, &outer)) return FALSE;
    auto window = Find(hwnd);
    if (!window) return Fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    // Screen point = client point + outer top-left + clientOffset, saturated. Outer at (100, 50)
    // with offset (4, 27) maps client (0, 0) to (104, 77).
    point->x = AddSat(point->x, AddSat(outer.left, window->clientOffset.x));
    point->y = AddSat(point->y, AddSat(outer.top, window->clientOffset.y));
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* point) {
    RECT outer;
    if (!point) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    if (!GetWindowRect(hwnd, &outer)) return FALSE;
    auto window = Find(hwnd);
    if (!window) return Fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    // The inverse of ClientToScreen: screen (104, 77) in the window above gives client (0, 0).
    point->x = SubSat(point->x, AddSat(outer.left, window->clientOffset.x));
    point->y = SubSat(point->y, AddSat(outer.top, window->clientOffset.y));
    return TRUE;
}

HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
    auto window = Find(hwnd);
    if (!window) return Fail<HMENU>(ERROR_INVALID_WINDOW_HANDLE, nullptr);
    Registry& reg = Reg();
    std::lock_guard<std::mutex> guard(reg.lock);
    // revert clears the appended entries and returns null, and allocates no handle.
    if (revert) {
        window->systemMenu.clear();
        return nullptr;
    }
    // Each window gets at most one menu handle: an existing one is returned, otherwise a new one
    // is taken from the shared counter. RemoveWindow drops it with the window.
    for (auto& [key, owner] : reg.menus) {
        if (owner == window) return reinterpret_cast<HMENU>(key);
    }
    std::uintptr_t key = reg.nextHandle;
    reg.nextHandle += 4;
    reg.menus[key] = window;
    return reinterpret_cast<HMENU>(key);
}

BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR id, LPCSTR text) {
    Registry& reg = Reg();
    std::lock_guard<std::mutex> guard(reg.lock);
    auto it = reg.menus.find(reinterpret_cast<std::uintptr_t>(menu));
    if (it == reg.menus.end()) return Fail(ERROR_INVALID_MENU_HANDLE, FALSE);
    // A separator is stored with id 0 and no text. A null text leaves an entry with empty text.
    testing::MenuEntry entry{flags, id, {}};
    if (flags & MF_SEPARATOR) {
        entry.id = 0;
    } else if (text) {
        entry.text = text;
    }
    it->second->systemMenu.push_back(std::move(entry));
    return TRUE;
}

// Unknown indexes give 0.
int GetSystemMetrics(int index) {
    switch (index) {
        case SM_CXSCREEN:
            return display::Current().ScreenSize().cx;
        case SM_CYSCREEN:
            return display::Current().ScreenSize().cy;
        case SM_CYCAPTION:
            return kCaptionHeight;
        case SM_CXBORDER:
        case SM_CYBORDER:
            return 1;
        case SM_CXDLGFRAME:
        case SM_CYDLGFRAME:
            return kDialogFrame;
        case SM_CXSIZEFRAME:
        case SM_CYSIZEFRAME:
            return kSizingFrame;
        case SM_CXDOUBLECLK:
        case SM_CYDOUBLECLK:
            return 4;
        case SM_CMOUSEBUTTONS:
            return 3;
        default:
            return 0;
    }
}

namespace {
// Stand-ins for the system cursors: distinct, never-null handles.
struct CursorTag {
    char unused;
};
// Only their addresses are used, as distinct non-null handles.
CursorTag g_cursors[4];
}  // namespace

HCURSOR LoadCursorA(HINSTANCE, LPCSTR name) {
    auto id = reinterpret_cast<std::uintptr_t>(name);
    // Only ids 32512 through 32515 are known, mapped in order to g_cursors[0] through
    // g_cursors[3]; other ids fail. The instance is ignored.
    if (id < 32512 || id > 32515) return Fail<HCURSOR>(ERROR_INVALID_CURSOR_HANDLE, nullptr);
    return reinterpret_cast<HCURSOR>(&g_cursors[id - 32512]);
}

HCURSOR SetCursor(HCURSOR cursor) {
    // One cursor for the whole process, not per thread. Returns the previous one, which is null at
    // first.
    static std::atomic<HCURSOR> current{nullptr};
    return current.exchange(cursor);
}

}  // namespace plat

namespace plat::display {

// Moves the top-left corner and keeps the size. Outer (0, 0, 640, 480) moved to (100, 20) becomes
// (100, 20, 740, 500). Gone handles are ignored.
void NoteWindowMoved(HWND hwnd, int x, int y) {
    auto window = win::Find(hwnd);
    if (!window) return;
    std::lock_guard<std::mutex> guard(win::Reg().lock);
    RECT& r = window->outer;
    const long long width = static_cast<long long>(r.right) - r.left;
    const long long height = static_cast<long long>(r.bottom) - r.top;
    r = RECT{x, y, AddSat(x, static_cast<LONG>(std::min<long long>(width, INT32_MAX))),
             AddSat(y, static_cast<LONG>(std::min<long long>(height, INT32_MAX)))};
}

}  // namespace plat::display
