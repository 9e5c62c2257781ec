// The terminal display: the window on top is drawn in the terminal the program
// runs in (coloured block symbols, or sixels or kitty images where chafa says
// the terminal shows them), and the terminal's keys and mouse reports become
// the window's input.
//
// One thread of its own ("tulo-terminal") does all reading and painting: it
// sleeps in poll() on the terminal and a wake-up pipe, paints at most once per
// frame and only when something changed, and takes a lone Escape as the
// Escape key after a short time-out.
//
// The terminal is shared with the program: while a window is shown it is in
// raw mode on the alternate screen, with mouse reports on and the cursor
// hidden; when the last window goes, the program's console is back as it was.
// Every way out gives the terminal back: the last window closing, exit() from
// any thread (an exit handler), SIGINT, SIGTERM, SIGHUP and the signals of a
// crash (the handler restores and raises the signal again), each with no more
// than a write and a tcsetattr. Ctrl+C raises SIGINT as a terminal would.
//
// The program's standard input, when it is this terminal, is fed by this
// thread: in raw mode typed text goes to the window and, a line at a time, to
// standard input as well (so a program waiting in getchar() with a window open
// gets its Enter); without a window, lines come as the terminal's own line
// editing makes them.
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "display/display.h"
#include "display/terminal/terminal_frame.h"
#include "display/terminal/terminal_input.h"
#include "plat/windowing.h"

extern char** environ;

namespace plat::display {
namespace {

using terminal::FrameEncoder;
using terminal::Graphics;
using terminal::InputEvent;
using terminal::Layout;

// How long an Escape waits for the rest of a sequence.
constexpr int kEscapeTimeoutMs = 40;

constexpr int kDefaultCellW = 8;
constexpr int kDefaultCellH = 16;

constexpr char kEnterSequence[] =
    "\x1b[22;0t"                         // keep the terminal's title
    "\x1b[?1049h"                        // the alternate screen
    "\x1b[?25l"                          // no cursor
    "\x1b[?1000h\x1b[?1003h\x1b[?1006h"  // every mouse event, in SGR form
    "\x1b[0m\x1b[2J";
// Cancels any sequence cut short (a crash in mid-frame) before giving everything back.
constexpr char kLeaveSequence[] =
    "\x18\x1b\\"
    "\x1b[?1006l\x1b[?1003l\x1b[?1000l"
    "\x1b[0m\x1b[?25h"
    "\x1b[?1049l"
    "\x1b[23;0t";

// What the signal handlers and the exit handler need: plain data, set before
// any handler is installed.
int g_ttyFd = -1;
termios g_original{};
std::atomic<bool> g_raw{false};  // raw mode and the alternate screen are on
int g_wakeWrite = -1;
std::atomic<bool> g_resized{false};

void WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {
                pollfd p{fd, POLLOUT, 0};
                ::poll(&p, 1, 100);
                continue;
            }
            return;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

// Gives the terminal back; safe in a signal handler.
void RestoreTerminal() {
    if (!g_raw.exchange(false)) return;
    WriteAll(g_ttyFd, kLeaveSequence, sizeof kLeaveSequence - 1);
    ::tcsetattr(g_ttyFd, TCSANOW, &g_original);
}

void OnEndingSignal(int sig) {
    const int saved = errno;
    RestoreTerminal();
    ::signal(sig, SIG_DFL);
    ::raise(sig);  // delivered when the handler returns: the signal's own ending
    errno = saved;
}

void OnResize(int) {
    const int saved = errno;
    g_resized.store(true);
    if (g_wakeWrite >= 0) (void)!::write(g_wakeWrite, "r", 1);
    errno = saved;
}

// Installs `handler` for each signal that still has its default action (a
// program's own handler, or an ignored signal, is left alone).
void InstallHandlers() {
    const int ending[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
    for (int sig : ending) {
        struct sigaction old {};
        if (::sigaction(sig, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL) {
            continue;
        }
        struct sigaction sa {};
        sa.sa_handler = OnEndingSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART | SA_ONSTACK;
        ::sigaction(sig, &sa, nullptr);
    }
    struct sigaction old {};
    if (::sigaction(SIGWINCH, nullptr, &old) == 0 && !(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_DFL) {
        struct sigaction sa {};
        sa.sa_handler = OnResize;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        ::sigaction(SIGWINCH, &sa, nullptr);
    }
}

// The title as the terminal may show it: no control characters, which could
// end the title sequence and start another.
std::string PrintableTitle(const std::string& title) {
    std::string out;
    for (char c : title) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b != 0x7F) out.push_back(c);
    }
    return out.substr(0, 256);
}

struct Native {
    HWND hwnd;
    std::string title;
    int width;
    int height;
    bool popup;
    bool visible = false;
    std::vector<std::uint32_t> pixels;  // 0xFFRRGGBB, as last painted
};

class TerminalBackend final : public Backend {
  public:
    // False when there is no terminal to draw in.
    bool Start() {
        ttyFd_ = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (ttyFd_ < 0) return false;
        if (!::isatty(ttyFd_) || ::tcgetattr(ttyFd_, &g_original) != 0) {
            ::close(ttyFd_);
            return false;
        }
        int wake[2];
        if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
            ::close(ttyFd_);
            return false;
        }
        wakeRead_ = wake[0];
        g_wakeWrite = wake[1];
        g_ttyFd = ttyFd_;
        encoder_ = std::make_unique<FrameEncoder>(terminal::DetectGraphics(environ), environ);
        BridgeStandardInput();
        ReadSize();
        InstallHandlers();
        thread_ = std::thread([this] { Run(); });
        pthread_setname_np(thread_.native_handle(), "tulo-terminal");
        thread_.detach();  // runs until the process ends; StopForExit silences it
        return true;
    }

    // At exit: no more output, and the terminal given back.
    void StopForExit() {
        stopping_.store(true);
        Leave();
    }

    SIZE ScreenSize() override { return SIZE{1920, 1080}; }

    bool CreateNative(const NativeWindowDesc& desc) override {
        if (stopping_.load()) return false;
        Native n{desc.hwnd, desc.title, std::max(desc.clientWidth, 0), std::max(desc.clientHeight, 0), desc.popup,
                 false,     {}};
        n.pixels.assign(static_cast<std::size_t>(n.width) * n.height, 0xFF000000u);
        std::lock_guard<std::mutex> guard(lock_);
        natives_[desc.hwnd] = std::move(n);
        return true;
    }

    void DestroyNative(HWND hwnd) override {
        bool last;
        {
            std::lock_guard<std::mutex> guard(lock_);
            natives_.erase(hwnd);
            order_.erase(std::remove(order_.begin(), order_.end(), hwnd), order_.end());
            last = order_.empty();
            changed_ = true;
        }
        // The console is back before the program's next line of output.
        if (last) Leave();
        Wake();
    }

    void ShowNative(HWND hwnd, bool visible) override {
        bool any;
        {
            std::lock_guard<std::mutex> guard(lock_);
            auto it = natives_.find(hwnd);
            if (it == natives_.end()) return;
            it->second.visible = visible;
            order_.erase(std::remove(order_.begin(), order_.end(), hwnd), order_.end());
            if (visible && !it->second.popup) order_.push_back(hwnd);
            any = !order_.empty();
            changed_ = true;
        }
        if (any) Enter();
        Wake();
    }

    void SetTitle(HWND hwnd, const std::string& title) override {
        {
            std::lock_guard<std::mutex> guard(lock_);
            auto it = natives_.find(hwnd);
            if (it == natives_.end()) return;
            it->second.title = title;
            changed_ = true;
        }
        Wake();
    }

    void Present(HWND hwnd, const std::uint32_t* pixels, int stride, const RECT& rect) override {
        {
            std::lock_guard<std::mutex> guard(lock_);
            auto it = natives_.find(hwnd);
            if (it == natives_.end()) return;
            Native& n = it->second;
            const LONG left = std::max<LONG>(rect.left, 0), top = std::max<LONG>(rect.top, 0);
            const LONG right = std::min<LONG>(rect.right, n.width), bottom = std::min<LONG>(rect.bottom, n.height);
            if (right <= left || bottom <= top) return;
            for (LONG y = top; y < bottom; ++y) {
                const std::uint32_t* src = pixels + static_cast<std::size_t>(y) * stride;
                std::uint32_t* dst = &n.pixels[static_cast<std::size_t>(y) * n.width];
                for (LONG x = left; x < right; ++x) dst[x] = src[x] | 0xFF000000u;
            }
            if (!order_.empty() && order_.back() == hwnd) changed_ = true;
            ++requested_;
        }
        Wake();
    }

    std::uint32_t FrameIntervalUs() override { return kDefaultFrameIntervalUs; }

    bool Flush(DWORD timeoutMs) override {
        std::unique_lock<std::mutex> lock(lock_);
        const std::uint64_t target = requested_;
        return flushed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                 [&] { return presented_ >= target || stopping_.load(); });
    }

    // No box in a terminal: the text, already on standard error, is shown again
    // on the console once the windows are gone, where it stays readable.
    bool ShowMessageBox(const char* caption, const char* text) override {
        std::lock_guard<std::mutex> guard(lock_);
        if (messages_.size() < 16) messages_.push_back(std::string(caption ? caption : "") + ": " + (text ? text : ""));
        return false;
    }

    bool IsHeadless() const override { return false; }

    void FocusNative(HWND hwnd) override {
        {
            std::lock_guard<std::mutex> guard(lock_);
            auto it = natives_.find(hwnd);
            if (it == natives_.end() || !it->second.visible || it->second.popup) return;
            order_.erase(std::remove(order_.begin(), order_.end(), hwnd), order_.end());
            order_.push_back(hwnd);
            changed_ = true;
        }
        Wake();
    }

    HWND FocusedNative() override {
        std::lock_guard<std::mutex> guard(lock_);
        return order_.empty() ? nullptr : order_.back();
    }

  private:
    void Wake() {
        if (g_wakeWrite >= 0) (void)!::write(g_wakeWrite, "w", 1);
    }

    // Raw mode, the alternate screen, mouse reports; once per shown window set.
    void Enter() {
        std::unique_lock<std::timed_mutex> out(outLock_, std::chrono::seconds(1));
        if (stopping_.load() || g_raw.load()) return;
        termios raw = g_original;
        raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | BRKINT | ISTRIP | INPCK);
        raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | ISIG | IEXTEN);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        ::tcsetattr(ttyFd_, TCSANOW, &raw);
        g_raw.store(true);
        WriteAll(ttyFd_, kEnterSequence, sizeof kEnterSequence - 1);
        std::lock_guard<std::mutex> guard(lock_);
        clear_ = true;
        changed_ = true;
        shownTitle_.clear();
    }

    // The console back as it was, and the messages no box could show.
    void Leave() {
        std::unique_lock<std::timed_mutex> out(outLock_, std::chrono::seconds(1));
        if (!g_raw.load()) return;
        RestoreTerminal();
        std::vector<std::string> messages;
        {
            std::lock_guard<std::mutex> guard(lock_);
            messages.swap(messages_);
        }
        for (const std::string& m : messages) {
            const std::string line = PrintableTitle(m) + "\n";
            WriteAll(ttyFd_, line.data(), line.size());
        }
    }

    void ReadSize() {
        winsize ws{};
        if (::ioctl(ttyFd_, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) {
            ws.ws_col = 80;
            ws.ws_row = 24;
        }
        std::lock_guard<std::mutex> guard(lock_);
        cols_ = ws.ws_col;
        rows_ = ws.ws_row;
        cellW_ = ws.ws_xpixel > 0 ? std::max(1, ws.ws_xpixel / ws.ws_col) : kDefaultCellW;
        cellH_ = ws.ws_ypixel > 0 ? std::max(1, ws.ws_ypixel / ws.ws_row) : kDefaultCellH;
    }

    // When standard input is this terminal, the program reads it through a
    // pipe that this thread fills (see the top of the file).
    void BridgeStandardInput() {
        struct stat in {
        }, tty{};
        if (!::isatty(STDIN_FILENO) || ::fstat(STDIN_FILENO, &in) != 0 || ::fstat(ttyFd_, &tty) != 0 ||
            in.st_rdev != tty.st_rdev) {
            return;
        }
        int p[2];
        if (::pipe2(p, O_CLOEXEC) != 0) return;
        if (::dup2(p[0], STDIN_FILENO) < 0) {
            ::close(p[0]);
            ::close(p[1]);
            return;
        }
        ::close(p[0]);
        ::fcntl(p[1], F_SETFL, O_NONBLOCK);
        stdinWrite_ = p[1];
    }

    void ToStandardInput(const char* data, std::size_t size) {
        if (stdinWrite_ >= 0) (void)!::write(stdinWrite_, data, size);  // a full pipe drops what is typed
    }

    // Typed keys as a line for standard input: text, Backspace, Enter.
    void EditLine(const InputEvent& e) {
        if (stdinWrite_ < 0 || e.kind == InputEvent::MouseMove || e.kind == InputEvent::MouseButton ||
            e.kind == InputEvent::MouseWheel || e.ctrl || e.alt) {
            return;
        }
        if (e.kind == InputEvent::Key && e.key == VK_RETURN) {
            line_.push_back('\n');
            ToStandardInput(line_.data(), line_.size());
            line_.clear();
        } else if (e.kind == InputEvent::Key && e.key == VK_BACK) {
            while (!line_.empty() && (static_cast<unsigned char>(line_.back()) & 0xC0) == 0x80) line_.pop_back();
            if (!line_.empty()) line_.pop_back();
        } else if (line_.size() < 4096) {
            line_ += e.text;
        }
    }

    void Run() {
        terminal::InputParser parser;
        using Clock = std::chrono::steady_clock;
        Clock::time_point lastByte{}, nextFrame{};
        const auto frame = std::chrono::microseconds(kDefaultFrameIntervalUs);
        std::vector<InputEvent> events;
        for (;;) {
            const auto now = Clock::now();
            int timeout = -1;
            bool changed;
            {
                std::lock_guard<std::mutex> guard(lock_);
                changed = changed_ || presented_ < requested_;
            }
            if (changed) {
                // Rounded up: waking before the frame is due would only spin.
                timeout = static_cast<int>(
                    std::max<long long>(0, std::chrono::ceil<std::chrono::milliseconds>(nextFrame - now).count()));
            }
            if (parser.Pending()) {
                const auto wait = std::max<long long>(
                    0,
                    kEscapeTimeoutMs - std::chrono::duration_cast<std::chrono::milliseconds>(now - lastByte).count());
                timeout = timeout < 0 ? static_cast<int>(wait) : std::min(timeout, static_cast<int>(wait));
            }
            const bool raw = g_raw.load();
            pollfd fds[2] = {{wakeRead_, POLLIN, 0}, {ttyFd_, POLLIN, 0}};
            const int count = (raw || stdinWrite_ >= 0) && ttyOpen_ ? 2 : 1;
            ::poll(fds, count, timeout);
            if (fds[0].revents & POLLIN) {
                char drain[64];
                while (::read(wakeRead_, drain, sizeof drain) > 0) {
                }
            }
            if (stopping_.load()) return;
            if (g_resized.exchange(false)) {
                ReadSize();
                std::lock_guard<std::mutex> guard(lock_);
                clear_ = true;
                changed_ = true;
            }
            if (count == 2 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
                char buffer[4096];
                const ssize_t n = ::read(ttyFd_, buffer, sizeof buffer);
                if (n == 0 && !raw) {
                    // End of input typed on the console: the program's standard input ends.
                    if (stdinWrite_ >= 0) ::close(stdinWrite_);
                    stdinWrite_ = -1;
                } else if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
                    ttyOpen_ = false;  // the terminal hung up
                } else if (n > 0 && !raw) {
                    ToStandardInput(buffer, static_cast<std::size_t>(n));
                } else if (n > 0) {
                    lastByte = Clock::now();
                    events.clear();
                    parser.Feed(buffer, static_cast<std::size_t>(n), events);
                    Handle(events);
                }
            }
            if (parser.Pending() && Clock::now() - lastByte >= std::chrono::milliseconds(kEscapeTimeoutMs)) {
                events.clear();
                parser.Flush(events);
                Handle(events);
            }
            if (Clock::now() >= nextFrame) {
                bool due;
                {
                    std::lock_guard<std::mutex> guard(lock_);
                    due = changed_ || presented_ < requested_;
                }
                if (due) {
                    Paint();
                    nextFrame = Clock::now() + frame;
                }
            }
        }
    }

    void Handle(const std::vector<InputEvent>& events) {
        HWND target;
        Layout layout;
        {
            std::lock_guard<std::mutex> guard(lock_);
            target = order_.empty() ? nullptr : order_.back();
            layout = layout_;
        }
        for (const InputEvent& e : events) {
            if (e.kind == InputEvent::Interrupt) {
                ::kill(::getpid(), SIGINT);  // Ctrl+C, as the terminal would have sent it
                continue;
            }
            EditLine(e);
        }
        if (target) terminal::DeliverAll(target, events, layout);
    }

    // Draws the window on top, if anything changed since the last frame.
    void Paint() {
        std::vector<std::uint32_t> pixels;
        std::string title;
        bool clear, titleChanged = false;
        Layout layout;
        int cellW, cellH;
        std::uint64_t reached;
        {
            std::lock_guard<std::mutex> guard(lock_);
            reached = requested_;
            const bool changed = changed_;
            changed_ = false;
            clear = clear_;
            clear_ = false;
            cellW = cellW_;
            cellH = cellH_;
            auto it = order_.empty() ? natives_.end() : natives_.find(order_.back());
            if (changed && it != natives_.end()) {
                const Native& n = it->second;
                pixels = n.pixels;
                const int rows = encoder_->graphics() == Graphics::Symbols ? rows_ : std::max(rows_ - 1, 1);
                layout = terminal::FitWindow(n.width, n.height, cols_, rows, cellW, cellH);
                if (layout.cols != layout_.cols || layout.rows != layout_.rows || n.hwnd != shownWindow_) clear = true;
                layout_ = layout;
                shownWindow_ = n.hwnd;
                title = PrintableTitle(n.title);
                titleChanged = title != shownTitle_;
                shownTitle_ = title;
            }
        }
        if (!pixels.empty() && layout.width > 0) {
            std::string out = clear ? "\x1b[0m\x1b[2J\x1b[H" : "\x1b[H";
            if (titleChanged) out += "\x1b]2;" + title + "\x07";
            // A kitty terminal keeps every image it was sent: the last frame's goes first.
            if (encoder_->graphics() == Graphics::Kitty) out += "\x1b_Ga=d\x1b\\";
            out += encoder_->Encode(pixels.data(), layout.width, layout, cellW, cellH);
            out += "\x1b[0m";
            std::unique_lock<std::timed_mutex> lock(outLock_, std::chrono::seconds(1));
            if (lock.owns_lock() && g_raw.load() && !stopping_.load()) WriteAll(ttyFd_, out.data(), out.size());
        }
        std::lock_guard<std::mutex> guard(lock_);
        presented_ = std::max(presented_, reached);
        flushed_.notify_all();
    }

    int ttyFd_ = -1;
    int wakeRead_ = -1;
    int stdinWrite_ = -1;  // the program's standard input, fed by the thread
    bool ttyOpen_ = true;  // thread only
    std::string line_;     // thread only: the line being typed for standard input
    std::unique_ptr<FrameEncoder> encoder_;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::timed_mutex outLock_;  // one writer of terminal output at a time

    std::mutex lock_;
    std::condition_variable flushed_;
    std::unordered_map<HWND, Native> natives_;
    std::vector<HWND> order_;  // shown windows, the one on top last
    std::vector<std::string> messages_;
    bool changed_ = false;
    bool clear_ = false;
    int cols_ = 80, rows_ = 24, cellW_ = kDefaultCellW, cellH_ = kDefaultCellH;
    Layout layout_;
    HWND shownWindow_ = nullptr;
    std::string shownTitle_;
    std::uint64_t requested_ = 0;
    std::uint64_t presented_ = 0;
};

}  // namespace

std::unique_ptr<Backend> CreateTerminalBackend() {
    static TerminalBackend* running = nullptr;  // the one backend the exit handler reaches
    auto backend = std::make_unique<TerminalBackend>();
    if (!backend->Start()) return nullptr;
    running = backend.get();
    std::atexit([] { running->StopForExit(); });
    return backend;
}

}  // namespace plat::display
