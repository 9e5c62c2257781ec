// Running programs without a user (tulo_automation.h): the settings read from
// the environment when the library loads, the in-memory display on request,
// pictures of windows (on request, at closegraph and when the program ends),
// the script of events played each time the program waits for input, the
// idle state others can wait for, and the report channel of tulo-run.
//
// When the program "waits for input": getch is about to block on an empty key
// queue, or a poll (kbhit, ismouseclick, getmouseclick) found nothing. At
// such a moment the next scripted event is fed into the window the program
// looks at, and the call looks again, so a key fed to a waiting getch is the
// key it returns. A pause (wait:MS) lets polls find nothing for MS ms and
// holds a blocked getch as long.
//
// Threads: the program's thread plays events and marks itself idle; any
// thread may feed, save or wait for idleness; under tulo-run a thread of our
// own answers its requests for pictures. Everything shared is in State, under
// its lock, which is taken before any window's lock and held while a picture
// is read, so that closegraph (which takes it before it closes a window) never
// frees a window under a reader. The counters that polls touch are atomics, so
// that a program polling without delay pays one atomic add per poll. State is
// never destroyed: the program may end from any thread while others run.
#include <errno.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "automation_internal.h"
#include "plat/gdi.h"
#include "plat/kernel.h"
#include "plat/testing.h"
#include "plat/windowing.h"
#include "tulo_automation.h"

using namespace plat;

namespace {

using Clock = std::chrono::steady_clock;
using tulo::automation::Event;

struct State {
    std::mutex lock;
    std::string snapshotDir;  // empty: no pictures
    bool exitHandlerSet = false;
    // The open windows by id, as initwindow and closegraph report them. The
    // records are held here as well as found through their windows: when
    // exit comes from a window's thread, the platform forgets that thread's
    // windows before the exit handler runs, while their records live on.
    std::map<int, std::pair<HWND, WindowData*>> windows;
    std::vector<Event> script;
    std::size_t next = 0;  // the next event to play
    bool pausing = false;  // a wait:MS is being served, until pauseEnds
    Clock::time_point pauseEnds{};
    bool reportedWaiting = false;  // tulo-run heard that no event is left for a wait
    int channel = -1;              // tulo-run's socket, or -1
    bool listening = false;        // the thread answering tulo-run's requests runs
};

State& S() {
    static State* state = new State;
    return *state;
}

// True while events remain or tulo-run still wants to hear that none do:
// polls skip everything else while it is false.
std::atomic<bool> g_scriptActive{false};
std::atomic<std::uint64_t> g_misses{0};  // polls and waits that found no input
// The window a getch is blocked on, or null: the program waits for input
// while it is set and that window's key queue is empty.
std::atomic<WindowData*> g_blockedOn{nullptr};

// Lock held.
void UpdateActive(const State& s) {
    g_scriptActive.store(s.next < s.script.size() || (s.channel >= 0 && !s.reportedWaiting), std::memory_order_release);
}

// One line to tulo-run; a reader that went away is not our concern. Lock held.
void Report(const State& s, const std::string& line) {
    if (s.channel < 0) return;
    const std::string text = line + "\n";
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = send(s.channel, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

// Open window id (WINDOW_CURRENT: the current one), or null, null. Lock held.
std::pair<HWND, WindowData*> WindowOf(const State& s, int id) {
    if (id == WINDOW_CURRENT) id = TULO__CurrentWindow;
    auto it = s.windows.find(id);
    return it != s.windows.end() ? it->second : std::pair<HWND, WindowData*>{nullptr, nullptr};
}

// The visible page as 0x00RRGGBB pixels, read under the window's lock.
bool ReadVisiblePage(WindowData* wd, std::vector<std::uint32_t>& pixels) {
    if (wd == nullptr || wd->width <= 0 || wd->height <= 0 || !TULO__Lock(wd)) return false;
    HDC page = wd->pageDC[wd->visualPage];
    HBITMAP bitmap = page ? static_cast<HBITMAP>(GetCurrentObject(page, OBJ_BITMAP)) : nullptr;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = wd->width;
    info.bmiHeader.biHeight = -wd->height;  // rows top to bottom
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    pixels.assign(static_cast<std::size_t>(wd->width) * wd->height, 0);
    const bool ok = bitmap != nullptr && GetDIBits(page, bitmap, 0, static_cast<UINT>(wd->height), pixels.data(), &info,
                                                   DIB_RGB_COLORS) == wd->height;
    TULO__Unlock(wd);
    return ok;
}

// Lock held (the window stays open meanwhile).
bool SaveWindow(WindowData* wd, const char* path) {
    std::vector<std::uint32_t> pixels;
    return ReadVisiblePage(wd, pixels) && testing::SavePicture(path, pixels.data(), wd->width, wd->height);
}

// The picture of window id in the snapshot directory, <program>-<id>.png. Lock held.
void Snapshot(const State& s, int id, WindowData* wd) {
    if (s.snapshotDir.empty()) return;
    const std::string path = s.snapshotDir + "/" + program_invocation_short_name + "-" + std::to_string(id) + ".png";
    bool saved = SaveWindow(wd, path.c_str());
    // A directory that is not there yet is made (one level, as mkdir does).
    if (!saved && mkdir(s.snapshotDir.c_str(), 0777) == 0) saved = SaveWindow(wd, path.c_str());
    if (!saved) std::fprintf(stderr, "tulo: could not save window %d to %s\n", id, path.c_str());
}

// Lock held.
void SnapshotAll(const State& s) {
    for (const auto& [id, window] : s.windows) Snapshot(s, id, window.second);
}

// The program ends (return from main, exit from any thread, the close box):
// the picture of every window still open. exit has already ended the
// thread-local state of the thread that called it (a window thread, for the
// close box), which the platform's calls rely on: the pictures are taken on
// a thread of their own.
void AtExit() {
    auto snapshot = [] {
        State& s = S();
        std::lock_guard<std::mutex> guard(s.lock);
        SnapshotAll(s);
    };
    try {
        std::thread(snapshot).join();
    } catch (const std::system_error&) {
        snapshot();  // no thread to be had: take them here, as well as may be
    }
}

// Lock held.
void SetSnapshotDir(State& s, const char* dir) {
    s.snapshotDir = dir != nullptr ? dir : "";
    while (s.snapshotDir.size() > 1 && s.snapshotDir.back() == '/') s.snapshotDir.pop_back();
}

// Registered once the program runs (its first window, or a call asking for
// pictures), never while the library loads, so that it runs before the
// static objects of the library and the program are destroyed. Lock held.
void NeedExitHandler(State& s) {
    if (!s.snapshotDir.empty() && !s.exitHandlerSet) s.exitHandlerSet = std::atexit(AtExit) == 0;
}

// Serves tulo-run's requests until it goes away: "snapshot" saves every open
// window's picture and answers "saved" (tulo-run asks before it stops a
// program that ran out of time).
void ServeChannel(int channel) {
    std::string pending;
    char buffer[256];
    for (;;) {
        const ssize_t n = recv(channel, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        pending.append(buffer, static_cast<std::size_t>(n));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            const std::string request = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (request != "snapshot") continue;
            State& s = S();
            std::lock_guard<std::mutex> guard(s.lock);
            SnapshotAll(s);
            Report(s, "saved");
        }
    }
}

// tulo-run's channel: a socket it handed over, named by number.
int Channel(const char* value) {
    if (value == nullptr || *value == '\0') return -1;
    char* end = nullptr;
    const long fd = std::strtol(value, &end, 10);
    struct stat st;
    if (*end != '\0' || fd < 3 || fd > 1 << 20 || fstat(static_cast<int>(fd), &st) != 0 || !S_ISSOCK(st.st_mode)) {
        return -1;
    }
    // Programs this one starts do not inherit it.
    fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
    return static_cast<int>(fd);
}

bool Enabled(const char* value) {
    return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
}

// Reads the environment once, as the library loads. The event script and the
// channel are for this program only: they leave the environment, so that
// programs it starts do not play them again.
struct StartUp {
    StartUp() {
        if (Enabled(std::getenv("TULO_HEADLESS"))) testing::UseHeadlessDisplay();
        State& s = S();
        std::lock_guard<std::mutex> guard(s.lock);
        if (const char* dir = std::getenv("TULO_SNAPSHOT"); dir != nullptr && *dir != '\0') SetSnapshotDir(s, dir);
        s.channel = Channel(std::getenv("TULO_RUN_FD"));
        if (const char* script = std::getenv("TULO_EVENTS")) {
            std::string error;
            if (!tulo::automation::ParseEvents(script, s.script, error)) {
                std::fprintf(stderr, "tulo: TULO_EVENTS: %s; no events are played\n", error.c_str());
            }
        }
        unsetenv("TULO_EVENTS");
        unsetenv("TULO_RUN_FD");
        UpdateActive(s);
    }
};
StartUp g_startUp;

}  // namespace

namespace tulo::automation {

bool InputMissed(WindowData* wd, bool blocking) {
    g_misses.fetch_add(1, std::memory_order_relaxed);
    if (!g_scriptActive.load(std::memory_order_acquire) || wd == nullptr) return false;
    State& s = S();
    std::unique_lock<std::mutex> lock(s.lock);
    for (;;) {
        if (s.pausing) {
            if (Clock::now() < s.pauseEnds) {
                if (!blocking) return false;
                // getch would block: the pause passes here instead.
                const auto until = s.pauseEnds;
                lock.unlock();
                std::this_thread::sleep_until(until);
                lock.lock();
                continue;
            }
            s.pausing = false;
        }
        if (s.next >= s.script.size()) {
            // Waiting for input that no script will give: tulo-run hears of
            // it once, with the windows' pictures saved first.
            if (s.channel >= 0 && !s.reportedWaiting) {
                s.reportedWaiting = true;
                UpdateActive(s);
                SnapshotAll(s);
                Report(s, "waiting");
            }
            return false;
        }
        const Event event = s.script[s.next++];
        const std::size_t number = s.next;
        UpdateActive(s);
        if (event.kind == Event::Wait) {
            s.pausing = true;
            s.pauseEnds = Clock::now() + std::chrono::milliseconds(event.milliseconds);
            Report(s, "event " + std::to_string(number) + " " + event.token);
            continue;
        }
        // Under tulo-run the pictures are kept as they are at each wait, so
        // that a run stopped later still leaves the last one seen.
        if (s.channel >= 0) SnapshotAll(s);
        Report(s, "event " + std::to_string(number) + " " + event.token);
        lock.unlock();
        PlayEvent(wd->hWnd, event);
        return true;
    }
}

Waiting::Waiting(WindowData* wd) {
    g_blockedOn.store(wd, std::memory_order_release);
}

Waiting::~Waiting() {
    g_blockedOn.store(nullptr, std::memory_order_release);
}

void WindowOpened(int id, WindowData* wd) {
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    s.windows[id] = {wd->hWnd, wd};
    NeedExitHandler(s);
    if (s.channel >= 0 && !s.listening) {
        s.listening = true;
        std::thread(ServeChannel, s.channel).detach();
    }
}

void WindowClosing(int id) {
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    auto it = s.windows.find(id);
    if (it == s.windows.end()) return;
    Snapshot(s, id, it->second.second);
    s.windows.erase(it);
}

}  // namespace tulo::automation

extern "C" TULO_API int tulo_use_headless(void) {
    testing::UseHeadlessDisplay();
    return testing::IsHeadless() ? 1 : 0;
}

extern "C" TULO_API int tulo_check_events(const char* script, char* error, int size) {
    std::vector<tulo::automation::Event> events;
    std::string message;
    if (tulo::automation::ParseEvents(script, events, message)) return 0;
    if (error != nullptr && size > 0) std::snprintf(error, static_cast<std::size_t>(size), "%s", message.c_str());
    return -1;
}

// The handle of open window id, for feeding; the window may close meanwhile,
// and feeding a closed window does nothing.
HWND FeedTarget(int window) {
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    return WindowOf(s, window).first;
}

extern "C" TULO_API int tulo_feed(int window, const char* script) {
    std::vector<Event> events;
    std::string error;
    HWND hwnd = FeedTarget(window);
    if (hwnd == nullptr || !tulo::automation::ParseEvents(script, events, error)) return -1;
    for (const Event& event : events) {
        if (event.kind == Event::Wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(event.milliseconds));
        } else {
            tulo::automation::PlayEvent(hwnd, event);
        }
    }
    return 0;
}

extern "C" TULO_API int tulo_feed_text(int window, const char* text) {
    HWND hwnd = FeedTarget(window);
    if (hwnd == nullptr || text == nullptr) return -1;
    Event event;
    event.kind = Event::Text;
    event.text = text;
    tulo::automation::PlayEvent(hwnd, event);
    return 0;
}

extern "C" TULO_API int tulo_set_events(const char* script) {
    std::vector<Event> events;
    std::string error;
    if (!tulo::automation::ParseEvents(script, events, error)) return -1;
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    s.script = std::move(events);
    s.next = 0;
    s.pausing = false;
    s.reportedWaiting = false;
    UpdateActive(s);
    return 0;
}

extern "C" TULO_API int tulo_wait_idle(int timeout_ms) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
    const std::uint64_t start = g_misses.load(std::memory_order_relaxed);
    // The program's thread tells us nothing when it starts waiting: look every
    // few milliseconds. A getch that was blocked but has a key to take (one
    // just fed, say) is not waiting any more, though it has not woken yet.
    auto waiting = [start] {
        if (g_misses.load(std::memory_order_relaxed) != start) return true;
        WindowData* wd = g_blockedOn.load(std::memory_order_acquire);
        if (wd == nullptr || !TULO__Lock(wd)) return false;
        const bool empty = wd->keyQueue.empty();
        TULO__Unlock(wd);
        return empty;
    };
    while (!waiting()) {
        if (Clock::now() >= deadline) return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Whatever it drew before it began to wait is shown before we answer.
    for (HWND hwnd : testing::ListWindows()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0 || !testing::Sync(hwnd, static_cast<DWORD>(left))) {
            if (IsWindow(hwnd)) return 0;  // still busy; a window that went away is no concern
        }
    }
    return 1;
}

extern "C" TULO_API int tulo_save_window(int window, const char* path) {
    if (path == nullptr) return -1;
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    return SaveWindow(WindowOf(s, window).second, path) ? 0 : -1;
}

extern "C" TULO_API void tulo_set_snapshot_dir(const char* dir) {
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    SetSnapshotDir(s, dir);
    NeedExitHandler(s);
}
