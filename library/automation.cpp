// Running programs without a user (tulo_automation.h): the settings read from
// the environment when the library loads, the in-memory display on request,
// pictures of windows (on request, at closegraph and when the program ends),
// the script of events played when the program is ready for the next one,
// the idle state others can wait for, and tulo-run's channel.
//
// When the next event is played: the program looks for input and finds none
// (getch is about to block on an empty key queue, or a poll by kbhit,
// ismouseclick or getmouseclick found nothing), and it is ready for it: it
// took the last event played (read it, cleared it, or a poll of the queue it
// went to found it), or it has since waited in getch, or looked a full round
// (one of its looks came again) without taking it. So a program that polls
// several queues in one loop gets every event, in whatever order it polls,
// and no queue that keeps one click is given a second before the first was
// read. The event goes into the window the program looks at, and the call
// looks again, so a key fed to a waiting getch is the key it returns. A pause
// (wait:MS) lets polls find nothing for MS ms and holds a blocked getch as
// long.
//
// Under tulo-run (automation_channel.h) the script comes over the channel a
// part at a time, so that the memory it takes is what is pending, whatever
// its length. When it is used up and the program is ready for more, and every
// queue the program reads is empty, tulo-run hears it once: Waiting from a
// getch about to block (the program can only be stopped), Polling from a poll
// (it may be an animation: tulo-run lets it run a while). The pictures are
// kept in files mapped from the private directory, copied in when the program
// waits, stops, ends, closes a window, takes a shot, and when it dies by a
// signal (best effort, from the signal handler), so that tulo-run can read
// them after the program has gone. Standard output is flushed at the same
// moments, and kept line-buffered.
//
// Threads: the program's thread plays events and marks itself idle; any
// thread may feed, save or wait for idleness; under tulo-run a thread of our
// own reads the channel. Everything shared is in State, under its lock, which
// is taken before any window's lock and held while a picture is read, so that
// closegraph (which takes it before it closes a window) never frees a window
// under a reader. A poll that finds nothing while no script is active pays one
// atomic add and one atomic load. State is never destroyed: the program may
// end from any thread while others run.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "automation_channel.h"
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
using tulo::automation::Look;
namespace ch = tulo::channel;

// How many events the library asks tulo-run for at a time, and below how
// many pending it asks again.
constexpr std::size_t kBatch = 256;
constexpr std::size_t kLowWater = 64;

// A window's picture file under tulo-run: the mapping of window-<id>.pixels.
struct Mirror {
    ch::PixelsHeader* header = nullptr;
    std::uint32_t* pixels = nullptr;
    WindowData* wd = nullptr;
};

struct State {
    std::mutex lock;
    std::condition_variable changed;  // events came, the script ended, a shot was written
    std::string snapshotDir;          // empty: no pictures
    bool exitHandlerSet = false;
    // The open windows by id, as initwindow and closegraph report them. The
    // records are held here as well as found through their windows: when
    // exit comes from a window's thread, the platform forgets that thread's
    // windows before the exit handler runs, while their records live on.
    std::map<int, std::pair<HWND, WindowData*>> windows;
    std::deque<Event> pending;  // events still to play
    bool scriptEnded = true;    // no more events will come than those pending
    bool moreAsked = false;     // tulo-run was asked for more and has not answered
    bool pausing = false;       // a wait:MS is being served, until pauseEnds
    Clock::time_point pauseEnds{};
    // Whether the program is ready for the next event: `outstanding` is the
    // queue the last event went to until the program takes it (0: taken);
    // `round` the looks since it was played.
    std::uint64_t outstanding = 0;
    std::uint64_t round = 0;
    std::uint64_t queuesRead = 0;  // every queue the program ever looked at
    bool reportedEnd = false;      // tulo-run heard Waiting or Polling
    std::uint64_t shotsDone = 0;   // ShotDone answers heard
    int channel = -1;              // tulo-run's socket, or -1
    bool channelGone = false;      // tulo-run went away
    bool listening = false;        // the thread reading the channel runs
    std::map<int, Mirror> mirrors;
};

State& S() {
    static State* state = new State;
    return *state;
}

// True while a script is played, an event waits to be taken, or tulo-run
// still wants to hear that none is left: polls skip everything while it is false.
std::atomic<bool> g_scriptActive{false};
std::atomic<std::uint64_t> g_misses{0};  // polls and waits that found no input
// The window a getch is blocked on, or null: the program waits for input
// while it is set and that window's key queue is empty.
std::atomic<WindowData*> g_blockedOn{nullptr};

// Lock held.
void UpdateActive(const State& s) {
    g_scriptActive.store(
        !s.pending.empty() || !s.scriptEnded || s.outstanding != 0 || (s.channel >= 0 && !s.reportedEnd),
        std::memory_order_release);
}

// One frame to tulo-run; a reader that went away is not our concern. Lock
// held (frames from two threads never interleave).
void Send(const State& s, char type, std::string_view payload = {}) {
    if (s.channel < 0) return;
    std::string frame;
    ch::AppendFrame(frame, type, payload);
    for (std::size_t done = 0; done < frame.size();) {
        const ssize_t n = send(s.channel, frame.data() + done, frame.size() - done, MSG_NOSIGNAL);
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

// The visible page as 0x00RRGGBB pixels into `pixels` (width x height of
// them), read under the window's lock.
bool ReadVisiblePage(WindowData* wd, std::uint32_t* pixels) {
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
    const bool ok = bitmap != nullptr && GetDIBits(page, bitmap, 0, static_cast<UINT>(wd->height), pixels, &info,
                                                   DIB_RGB_COLORS) == wd->height;
    TULO__Unlock(wd);
    return ok;
}

// Lock held (the window stays open meanwhile).
bool SaveWindow(WindowData* wd, const char* path) {
    if (wd == nullptr || wd->width <= 0 || wd->height <= 0) return false;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(wd->width) * wd->height);
    return ReadVisiblePage(wd, pixels.data()) && testing::SavePicture(path, pixels.data(), wd->width, wd->height);
}

// Copies window id's visible page into its picture file. Lock held.
void KeepPicture(const State& s, int id) {
    auto it = s.mirrors.find(id);
    if (it == s.mirrors.end() || it->second.wd == nullptr) return;
    const Mirror& m = it->second;
    if (ReadVisiblePage(m.wd, m.pixels)) {
        std::atomic_thread_fence(std::memory_order_release);
        m.header->kept = m.header->kept + 1;
    }
}

// The picture of window id: into its picture file under tulo-run, else in the
// snapshot directory as <program>-<id>.png. Lock held.
void Snapshot(const State& s, int id, WindowData* wd) {
    if (s.channel >= 0 && s.mirrors.count(id) != 0) return KeepPicture(s, id);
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

// What the program printed so far reaches tulo-run before it may be stopped.
void FlushOutput() {
    std::fflush(stdout);
    std::fflush(stderr);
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

// ---- the program dies by a signal ------------------------------------------------------

// The signals that end a program with a fault of its own. Their pictures are
// copied into the picture files from the handler: not safe in general (a lock
// may be held by the thread that faulted), so a watchdog ends the program
// with the same signal if the copy does not finish within two seconds, and
// everything the handler does is done with the signal back at its default.
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP};
volatile sig_atomic_t g_fatalSignal = 0;

void EndWith(int sig) {
    signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
}

void OnWatchdog(int) {
    EndWith(g_fatalSignal);
}

void OnFatalSignal(int sig) {
    for (int s : kFatalSignals) signal(s, SIG_DFL);
    g_fatalSignal = sig;
    signal(SIGALRM, OnWatchdog);
    alarm(2);
    State& s = S();
    if (s.lock.try_lock()) {
        for (const auto& [id, mirror] : s.mirrors) KeepPicture(s, id);
        s.lock.unlock();
    }
    FlushOutput();
    EndWith(sig);
}

// Installed with the first window under tulo-run, for the signals the program
// has not taken for itself; the thread that opens it gets a stack of its own
// for the handler, so that a stack overflow is caught too. Lock held.
void CatchFatalSignals() {
    static bool done = false;
    if (done) return;
    done = true;
#ifndef __EMSCRIPTEN__  // the browser build has no signal stacks (nor tulo-run)
    static char* altStack = static_cast<char*>(std::malloc(1 << 16));
    if (altStack != nullptr) {
        stack_t st{};
        st.ss_sp = altStack;
        st.ss_size = 1 << 16;
        sigaltstack(&st, nullptr);
    }
#endif
    for (int sig : kFatalSignals) {
        struct sigaction old {};
        if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL || (old.sa_flags & SA_SIGINFO)) continue;
        struct sigaction act {};
        act.sa_handler = OnFatalSignal;
        act.sa_flags = SA_ONSTACK;
        sigemptyset(&act.sa_mask);
        sigaction(sig, &act, nullptr);
    }
}

// ---- tulo-run's channel ----------------------------------------------------------------

// The picture file of window id, made when it opens. Lock held.
void MakeMirror(State& s, int id, WindowData* wd) {
    if (s.channel < 0 || s.snapshotDir.empty() || wd->width <= 0 || wd->height <= 0) return;
    const std::string path = s.snapshotDir + "/window-" + std::to_string(id) + ".pixels";
    const std::size_t size = sizeof(ch::PixelsHeader) + static_cast<std::size_t>(wd->width) * wd->height * 4;
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;
    void* map = ftruncate(fd, static_cast<off_t>(size)) == 0
                    ? mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                    : MAP_FAILED;
    close(fd);
    if (map == MAP_FAILED) {
        unlink(path.c_str());
        return;
    }
    Mirror m;
    m.header = static_cast<ch::PixelsHeader*>(map);
    std::memcpy(m.header->magic, ch::kPixelsMagic, sizeof m.header->magic);
    m.header->width = wd->width;
    m.header->height = wd->height;
    m.header->kept = 0;
    m.pixels = reinterpret_cast<std::uint32_t*>(static_cast<char*>(map) + sizeof(ch::PixelsHeader));
    m.wd = wd;
    s.mirrors[id] = m;
}

// Reads tulo-run's frames until it goes away: events, the end of the script,
// requests to keep the pictures before a stop, the answers to shots.
void ServeChannel(int channel) {
    ch::FrameReader reader;
    char buffer[65536];
    char type;
    std::string payload;
    State& s = S();
    for (;;) {
        const ssize_t n = recv(channel, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        int got = 0;
        if (n > 0) {
            reader.Add(buffer, static_cast<std::size_t>(n));
            while ((got = reader.Next(type, payload)) == 1) {
                std::lock_guard<std::mutex> guard(s.lock);
                if (type == ch::kEvents) {
                    std::vector<Event> events;
                    for (std::size_t at = 0; at < payload.size();) {
                        std::size_t end = payload.find('\n', at);
                        if (end == std::string::npos) end = payload.size();
                        // tulo-run read every word before; one that does not read is skipped.
                        tulo::automation::ParseEvent(payload.substr(at, end - at), events);
                        at = end + 1;
                    }
                    s.pending.insert(s.pending.end(), events.begin(), events.end());
                    s.moreAsked = false;
                } else if (type == ch::kEnd) {
                    s.scriptEnded = true;
                    s.moreAsked = false;
                } else if (type == ch::kSync) {
                    SnapshotAll(s);
                    FlushOutput();
                    Send(s, ch::kSynced);
                } else if (type == ch::kShotDone) {
                    ++s.shotsDone;
                }
                UpdateActive(s);
                s.changed.notify_all();
            }
        }
        if (n <= 0 || got < 0) {
            // tulo-run went away or spoke out of turn: nothing more will come.
            std::lock_guard<std::mutex> guard(s.lock);
            s.scriptEnded = true;
            s.channelGone = true;
            s.moreAsked = false;
            UpdateActive(s);
            s.changed.notify_all();
            return;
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
            std::vector<Event> events;
            std::string error;
            if (tulo::automation::ParseEvents(script, events, error)) {
                s.pending.assign(events.begin(), events.end());
            } else {
                std::fprintf(stderr, "tulo: TULO_EVENTS: %s; no events are played\n", error.c_str());
            }
        }
        if (s.channel >= 0) {
            // The script comes over the channel; what the program prints
            // reaches tulo-run line by line, even if it is stopped.
            s.scriptEnded = false;
            std::setvbuf(stdout, nullptr, _IOLBF, 0);
        }
        unsetenv("TULO_EVENTS");
        unsetenv("TULO_RUN_FD");
        UpdateActive(s);
    }
};
StartUp g_startUp;

// ---- playing the script -----------------------------------------------------------------

// The queue an event goes to, which the program takes it from.
std::uint64_t QueueOf(const Event& e) {
    const int down = 1 + 3 * e.button;  // WM_xBUTTONDOWN - WM_MOUSEFIRST
    switch (e.kind) {
        case Event::Key:
        case Event::Text:
            return tulo::automation::KeysLook().queue;
        case Event::Move:
            return tulo::automation::MouseLook(0, 0).queue;
        case Event::Click:
        case Event::Press:
            return tulo::automation::MouseLook(down, 0).queue;
        case Event::DoubleClick:
            return tulo::automation::MouseLook(down, 0).queue | tulo::automation::MouseLook(down + 2, 0).queue;
        case Event::Release:
            return tulo::automation::MouseLook(down + 1, 0).queue;
        case Event::Wait:
        case Event::Shot:
            break;
    }
    return 0;
}

// The program looked for input in a way it had looked before since the last
// event was played: a full round passed without taking it. Lock held.
void NoteLook(State& s, Look look) {
    s.queuesRead |= look.queue;
    if (s.outstanding == 0) return;
    const std::uint64_t bit = std::uint64_t{1} << look.call;
    if ((s.round & bit) != 0) s.outstanding = 0;
    s.round |= bit;
}

// True when every queue the program reads is empty. Lock held.
bool QueuesEmpty(const State& s, WindowData* wd) {
    if ((s.queuesRead & tulo::automation::KeysLook().queue) != 0) {
        if (!TULO__Lock(wd)) return false;
        const bool empty = wd->keyQueue.empty();
        TULO__Unlock(wd);
        if (!empty) return false;
    }
    for (int k = 0; k < TULO__MouseKinds; ++k) {
        if ((s.queuesRead & tulo::automation::MouseLook(k, 0).queue) != 0 &&
            wd->clickCounts[k].load(std::memory_order_acquire) != 0) {
            return false;
        }
    }
    return true;
}

void SaveShot(const State& s, const std::string& name);

// A shot:NAME.png event: the picture of every window now. Under tulo-run,
// which writes the files, the pictures are kept and the program waits until
// it has; otherwise they are saved here, window 0 as NAME.png, window N as
// NAME-N.png.
void TakeShot(State& s, std::unique_lock<std::mutex>& lock, const std::string& name) {
    if (s.channel >= 0 && !s.mirrors.empty()) {
        for (const auto& [id, mirror] : s.mirrors) KeepPicture(s, id);
        const std::uint64_t want = s.shotsDone + 1;
        Send(s, ch::kShot, name);
        s.changed.wait_for(lock, std::chrono::seconds(10), [&] { return s.shotsDone >= want || s.channelGone; });
        return;
    }
    SaveShot(s, name);
}

// The pictures of a shot saved here. Lock held.
void SaveShot(const State& s, const std::string& name) {
    for (const auto& [id, window] : s.windows) {
        const std::string path =
            id == 0 ? name : name.substr(0, name.size() - 4) + "-" + std::to_string(id) + name.substr(name.size() - 4);
        if (!SaveWindow(window.second, path.c_str())) {
            std::fprintf(stderr, "tulo: could not save window %d to %s\n", id, path.c_str());
        }
    }
}

}  // namespace

namespace tulo::automation {

bool InputMissed(WindowData* wd, Look look, bool blocking) {
    g_misses.fetch_add(1, std::memory_order_relaxed);
    if (!g_scriptActive.load(std::memory_order_acquire) || wd == nullptr) return false;
    State& s = S();
    std::unique_lock<std::mutex> lock(s.lock);
    NoteLook(s, look);
    // A getch about to block can take nothing more from the queues it does not read.
    if (blocking) s.outstanding = 0;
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
        if (s.outstanding != 0) return false;  // the last event is still to be taken
        if (s.pending.size() < kLowWater && !s.scriptEnded && !s.moreAsked) {
            s.moreAsked = true;
            Send(s, ch::kMore, std::to_string(kBatch - s.pending.size()));
        }
        if (s.pending.empty()) {
            if (!s.scriptEnded) {
                // tulo-run sends the next part of the script at once; a
                // channel silent this long is taken as ended.
                if (!s.changed.wait_for(lock, std::chrono::seconds(10),
                                        [&] { return !s.pending.empty() || s.scriptEnded; })) {
                    s.scriptEnded = true;
                }
                continue;
            }
            // Ready for input that no script will give: tulo-run hears of it
            // once, with the pictures kept and the output flushed first.
            if (s.channel >= 0 && !s.reportedEnd && (blocking || QueuesEmpty(s, wd))) {
                s.reportedEnd = true;
                SnapshotAll(s);
                FlushOutput();
                Send(s, blocking ? ch::kWaiting : ch::kPolling);
            }
            UpdateActive(s);
            return false;
        }
        const Event event = std::move(s.pending.front());
        s.pending.pop_front();
        if (event.last) Send(s, ch::kFed);
        if (event.kind == Event::Wait) {
            s.pausing = true;
            s.pauseEnds = Clock::now() + std::chrono::milliseconds(event.milliseconds);
            continue;
        }
        if (event.kind == Event::Shot) {
            TakeShot(s, lock, event.text);
            continue;
        }
        s.outstanding = QueueOf(event);
        s.round = 0;
        UpdateActive(s);
        lock.unlock();
        PlayEvent(wd->hWnd, event);
        return true;
    }
}

void InputSeen(Look look) {
    if (!g_scriptActive.load(std::memory_order_acquire)) return;
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    if ((s.outstanding & look.queue) != 0) {
        s.outstanding = 0;
        s.queuesRead |= look.queue;
    } else {
        NoteLook(s, look);
    }
    UpdateActive(s);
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
    if (s.channel >= 0) {
        MakeMirror(s, id, wd);
        CatchFatalSignals();
        if (!s.listening) {
            s.listening = true;
            std::thread(ServeChannel, s.channel).detach();
        }
    }
}

void WindowClosing(int id) {
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    auto it = s.windows.find(id);
    if (it == s.windows.end()) return;
    Snapshot(s, id, it->second.second);
    s.windows.erase(it);
    // The picture file keeps the last picture; the record is not ours to read any more.
    if (auto m = s.mirrors.find(id); m != s.mirrors.end()) m->second.wd = nullptr;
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
        } else if (event.kind == Event::Shot) {
            State& s = S();
            std::lock_guard<std::mutex> guard(s.lock);
            SaveShot(s, event.text);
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
    s.pending.assign(events.begin(), events.end());
    s.scriptEnded = true;
    s.moreAsked = false;
    s.pausing = false;
    s.outstanding = 0;
    s.reportedEnd = false;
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
