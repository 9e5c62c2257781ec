// The SDL display: one real window per window, all of them owned by a single
// display thread that makes every SDL call (SDL is initialised on it).
//
// Other threads talk to the display thread through a request list and a
// wake-up event (SDL_PushEvent, which SDL allows from any thread); the display
// thread sleeps in SDL_WaitEvent in between, so an idle display uses no CPU.
// Painting threads copy what they painted into the window's staging pixels at
// once; the display thread copies staged rectangles into the window surface
// (0x00RRGGBB like ours) and shows them. SDL events become messages posted to
// the window's thread.
//
// Presenting: the window surface is SDL's software framebuffer, shown through
// X shared memory, unless the environment asks SDL for another path
// (SDL_FRAMEBUFFER_ACCELERATION). The accelerated surface goes through an
// OpenGL context, which costs a software renderer (a display without a GPU)
// milliseconds of processor time per update in proportion to the window's
// size, and more than a second to set up; shared memory costs a copy of the
// changed rectangle. Only changed rectangles are ever copied or shown.
//
// Ending: at exit the display thread is stopped between two SDL calls, before
// exit unloads the libraries it is inside of (Xlib's own clean-up frees the
// locks that its calls take), and then leaves SDL as it is: the X server frees
// the windows when the connection closes. Without OpenGL nothing the thread
// does lasts longer than a round trip to the X server, so exit goes on within
// milliseconds; the OpenGL set-up of an accelerated surface would hold it for
// seconds.
#include <SDL.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "display/display.h"
#include "display/sdl/x11_errors.h"
#include "plat/windowing.h"

namespace plat::display {
namespace {

constexpr DWORD kHitTestTimeoutMs = 200;
// The longest exit waits for the display thread to leave SDL (a modal box may
// hold it for ever).
constexpr auto kExitWait = std::chrono::seconds(2);
constexpr std::uint32_t kFrameLight = 0x00D4D0C8;
constexpr std::uint32_t kFrameDark = 0x00404040;

// A window as the display thread sees it. The fields up to `dirty` are guarded
// by SdlBackend::lock_; the SDL handles are touched by the display thread only.
struct Native {
    HWND hwnd;
    std::string title;
    RECT outer;
    POINT clientOffset;
    int clientWidth;
    int clientHeight;
    bool borderless;
    bool popup;
    std::vector<std::uint32_t> staging;  // the client area as last painted
    RECT dirty{0, 0, 0, 0};

    SDL_Window* window = nullptr;
    bool frameDrawn = false;
};

struct Request {
    enum Kind { Create, Destroy, Show, Hide, Title, Box, Minimize, Move, Focus } kind;
    HWND hwnd;
    std::string text;
    std::string caption;
    std::shared_ptr<std::promise<bool>> done;  // Create and Box: told when carried out
    POINT to{0, 0};                            // Move: the outer top-left corner
};

RECT UnionRect(const RECT& a, const RECT& b) {
    if (a.right <= a.left || a.bottom <= a.top) return b;
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

// SDL's last error, when it is readable text.
std::string ErrorText() {
    const char* error = SDL_GetError();
    std::string text = error != nullptr ? error : "";
    const bool readable = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) >= 32 && static_cast<unsigned char>(c) < 127;
    });
    return readable ? text : "SDL gave no reason";
}

bool Named(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

class SdlBackend final : public Backend {
  public:
    // Starts the display thread; false when SDL cannot open the display.
    bool Start(std::string* whyNot) {
        std::promise<bool> started;
        auto result = started.get_future();
        thread_ = std::thread([this, &started] { Run(started); });
        pthread_setname_np(thread_.native_handle(), "tulo-display");  // for profilers and benchmarks
        if (!result.get()) {
            thread_.join();
            if (whyNot != nullptr) *whyNot = whyNot_;
            return false;
        }
        thread_.detach();  // ends at exit, through StopForExit
        return true;
    }

    // Stops the display thread between two SDL calls before the process's
    // exit handlers tear down what that thread uses (window threads may still
    // be running when exit() is called, from the program's thread or from a
    // close box). Waits a bounded time so that a display thread stuck in a
    // modal box cannot hang the exit.
    void StopForExit() {
        if (stopping_.exchange(true)) return;
        SDL_Event e{};
        e.type = wakeEvent_;
        SDL_PushEvent(&e);
        std::unique_lock<std::mutex> lock(lock_);
        stoppedCv_.wait_for(lock, kExitWait, [&] { return stopped_; });
    }

    SIZE ScreenSize() override { return screen_; }

    bool CreateNative(const NativeWindowDesc& desc) override {
        if (stopping_.load()) return false;
        auto native = std::make_shared<Native>();
        native->hwnd = desc.hwnd;
        native->title = desc.title;
        native->outer = desc.outer;
        native->clientOffset = desc.clientOffset;
        native->clientWidth = std::max(desc.clientWidth, 0);
        native->clientHeight = std::max(desc.clientHeight, 0);
        native->borderless = desc.title.empty();
        native->popup = desc.popup;
        native->staging.assign(static_cast<std::size_t>(native->clientWidth) * native->clientHeight, 0u);
        auto done = std::make_shared<std::promise<bool>>();
        auto created = done->get_future();
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (stopped_) return false;
            natives_[desc.hwnd] = native;
            requests_.push_back(Request{Request::Create, desc.hwnd, {}, {}, done});
        }
        Wake();
        if (created.get()) return true;
        std::lock_guard<std::mutex> guard(lock_);
        natives_.erase(desc.hwnd);
        return false;
    }

    void DestroyNative(HWND hwnd) override { Queue(Request{Request::Destroy, hwnd, {}, {}, nullptr}); }

    void ShowNative(HWND hwnd, bool visible) override {
        Queue(Request{visible ? Request::Show : Request::Hide, hwnd, {}, {}, nullptr});
    }

    void SetTitle(HWND hwnd, const std::string& title) override {
        Queue(Request{Request::Title, hwnd, title, {}, nullptr});
    }

    void Present(HWND hwnd, const std::uint32_t* pixels, int stride, const RECT& rect) override {
        {
            std::lock_guard<std::mutex> guard(lock_);
            auto it = natives_.find(hwnd);
            if (it == natives_.end()) return;
            Native& n = *it->second;
            RECT r{std::max<LONG>(rect.left, 0), std::max<LONG>(rect.top, 0), std::min<LONG>(rect.right, n.clientWidth),
                   std::min<LONG>(rect.bottom, n.clientHeight)};
            if (r.right <= r.left || r.bottom <= r.top) return;
            for (LONG y = r.top; y < r.bottom; ++y) {
                std::memcpy(&n.staging[static_cast<std::size_t>(y) * n.clientWidth + r.left],
                            pixels + static_cast<std::size_t>(y) * stride + r.left,
                            static_cast<std::size_t>(r.right - r.left) * sizeof(std::uint32_t));
            }
            n.dirty = UnionRect(n.dirty, r);
            ++requested_;
        }
        Wake();
    }

    std::uint32_t FrameIntervalUs() override { return frameUs_; }

    bool Flush(DWORD timeoutMs) override {
        std::unique_lock<std::mutex> lock(lock_);
        const std::uint64_t target = requested_;
        return flushed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return presented_ >= target; });
    }

    bool ShowMessageBox(const char* caption, const char* text) override {
        if (stopping_.load()) return false;
        auto done = std::make_shared<std::promise<bool>>();
        auto shown = done->get_future();
        Queue(Request{Request::Box, nullptr, text ? text : "", caption ? caption : "", done});
        return shown.get();
    }

    bool IsHeadless() const override { return false; }

    bool CanMinimize() const override { return true; }

    void MinimizeNative(HWND hwnd) override { Queue(Request{Request::Minimize, hwnd, {}, {}, nullptr}); }

    bool CanMove() const override { return true; }

    void FocusNative(HWND hwnd) override {
        {
            // Counted as focused at once: the focus events come later, and a
            // dialog opened meanwhile must know where to give the keyboard back.
            std::lock_guard<std::mutex> guard(lock_);
            focused_ = hwnd;
        }
        Queue(Request{Request::Focus, hwnd, {}, {}, nullptr});
    }

    HWND FocusedNative() override {
        std::lock_guard<std::mutex> guard(lock_);
        return focused_;
    }

    void MoveNative(HWND hwnd, int x, int y) override {
        Queue(Request{Request::Move, hwnd, {}, {}, nullptr, POINT{x, y}});
    }

  private:
    void Queue(Request request) {
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (stopped_) {
                if (request.done) request.done->set_value(false);
                return;
            }
            requests_.push_back(std::move(request));
        }
        Wake();
    }

    // Makes the display thread's SDL_WaitEvent return; one pending wake-up is enough.
    void Wake() {
        if (stopping_.load() || wakePending_.exchange(true)) return;
        SDL_Event e{};
        e.type = wakeEvent_;
        SDL_PushEvent(&e);
    }

    void Run(std::promise<bool>& started) {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
        // Shared memory unless the environment says otherwise (a hint of
        // normal priority yields to the environment variable of its name).
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            whyNot_ = ErrorText();
            started.set_value(false);
            return;
        }
        // Without a server to talk to, SDL falls back on drivers that show
        // nothing; unless the user chose one of them, that is no screen.
        if (const char* driver = SDL_GetCurrentVideoDriver();
            driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) &&
            !Named("SDL_VIDEODRIVER")) {
            whyNot_ = std::string("no X11 or Wayland server answered, and SDL could offer only its invisible \"") +
                      driver + "\" driver";
            SDL_Quit();
            started.set_value(false);
            return;
        }
        if (const char* driver = SDL_GetCurrentVideoDriver(); driver != nullptr && std::strcmp(driver, "x11") == 0) {
            sdl::TolerateLateWakeups();
        }
        wakeEvent_ = SDL_RegisterEvents(1);
        SDL_DisplayMode mode;
        if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
            screen_ = SIZE{mode.w, mode.h};
            // A rate outside what displays offer is taken as unknown.
            if (mode.refresh_rate >= 20 && mode.refresh_rate <= 1000) frameUs_ = 1000000u / mode.refresh_rate;
        }
        if (wakeEvent_ == static_cast<Uint32>(-1)) {
            whyNot_ = ErrorText();
            SDL_Quit();
            started.set_value(false);
            return;
        }
        tickOffset_ = GetTickCount() - SDL_GetTicks();
        SDL_StartTextInput();  // typed text arrives as SDL_TEXTINPUT, in UTF-8
        started.set_value(true);
        for (;;) {
            SDL_Event e;
            if (SDL_WaitEvent(&e)) {
                Handle(e);
                while (SDL_PollEvent(&e)) Handle(e);
            }
            wakePending_.store(false);
            if (stopping_.load()) break;
            CarryOutRequests();
            if (stopping_.load()) break;
            PresentDirty();
        }
        // SDL is left as it is: the process is ending.
        std::lock_guard<std::mutex> guard(lock_);
        for (Request& r : requests_) {
            if (r.done) r.done->set_value(false);  // nobody waits forever on a stopped display
        }
        requests_.clear();
        stopped_ = true;
        stoppedCv_.notify_all();
    }

    Native* FindBySdlId(Uint32 id) {
        auto it = bySdlId_.find(id);
        return it == bySdlId_.end() ? nullptr : it->second.get();
    }

    // SDL events become what the window's thread would have received.
    void Handle(const SDL_Event& e) {
        if (e.type != SDL_WINDOWEVENT) {
            HandleInput(e);
            return;
        }
        Native* n = FindBySdlId(e.window.windowID);
        if (!n) return;
        switch (e.window.event) {
            case SDL_WINDOWEVENT_FOCUS_GAINED: {
                std::lock_guard<std::mutex> guard(lock_);
                focused_ = n->hwnd;
                break;
            }
            case SDL_WINDOWEVENT_FOCUS_LOST:
                NoteFocusLost(n->hwnd, Time(e.window.timestamp));
                {
                    std::lock_guard<std::mutex> guard(lock_);
                    if (focused_ == n->hwnd) focused_ = nullptr;
                }
                break;
            case SDL_WINDOWEVENT_CLOSE:
                PostMessageA(n->hwnd, WM_CLOSE, 0, 0);
                break;
            case SDL_WINDOWEVENT_EXPOSED:
                n->frameDrawn = false;
                PaintFrame(*n);
                SDL_UpdateWindowSurface(n->window);
                InvalidateRect(n->hwnd, nullptr, FALSE);
                break;
            case SDL_WINDOWEVENT_MOVED: {
                int top = 0, left = 0;
                if (!n->borderless) SDL_GetWindowBordersSize(n->window, &top, &left, nullptr, nullptr);
                NoteWindowMoved(n->hwnd, e.window.data1 - left, e.window.data2 - top);
                std::lock_guard<std::mutex> guard(lock_);
                const LONG w = n->outer.right - n->outer.left, h = n->outer.bottom - n->outer.top;
                n->outer = RECT{e.window.data1 - left, e.window.data2 - top, e.window.data1 - left + w,
                                e.window.data2 - top + h};
                break;
            }
            default:
                break;
        }
    }

    // The event's time on the GetTickCount clock.
    DWORD Time(Uint32 timestamp) const { return timestamp + tickOffset_; }

    // Keys, text, pointer and wheel go to windowing's input translation, in
    // client coordinates (a caption-less window's SDL window includes our frame).
    void HandleInput(const SDL_Event& e) {
        switch (e.type) {
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                if (Native* n = FindBySdlId(e.key.windowID)) {
                    NoteKey(n->hwnd, VirtualKey(e.key.keysym), e.type == SDL_KEYDOWN,
                            (e.key.keysym.mod & KMOD_NUM) != 0, Time(e.key.timestamp));
                }
                break;
            case SDL_TEXTINPUT:
                if (Native* n = FindBySdlId(e.text.windowID)) NoteText(n->hwnd, e.text.text, Time(e.text.timestamp));
                break;
            case SDL_MOUSEMOTION:
                if (Native* n = FindBySdlId(e.motion.windowID); n && e.motion.which != SDL_TOUCH_MOUSEID) {
                    const POINT p = ClientPoint(*n, e.motion.x, e.motion.y);
                    if (e.motion.state == 0 && !InClient(*n, p)) break;  // over our frame
                    NoteMouseMove(n->hwnd, p.x, p.y, 0, Time(e.motion.timestamp));
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (Native* n = FindBySdlId(e.button.windowID); n && e.button.which != SDL_TOUCH_MOUSEID) {
                    const int button = e.button.button == SDL_BUTTON_LEFT     ? 0
                                       : e.button.button == SDL_BUTTON_RIGHT  ? 1
                                       : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                                              : -1;
                    const POINT p = ClientPoint(*n, e.button.x, e.button.y);
                    const bool down = e.type == SDL_MOUSEBUTTONDOWN;
                    if (button == 1 && !down && n->borderless && !InClient(*n, p)) {
                        // A right click on our own frame: the window menu, if the window says so.
                        NoteFrameRightClick(n->hwnd, n->outer.left + e.button.x, n->outer.top + e.button.y,
                                            Time(e.button.timestamp));
                        break;
                    }
                    if (button < 0 || (down && !InClient(*n, p))) break;
                    NoteMouseButton(n->hwnd, button, down, p.x, p.y, 0, Time(e.button.timestamp));
                }
                break;
            case SDL_MOUSEWHEEL:
                if (Native* n = FindBySdlId(e.wheel.windowID); n && e.wheel.which != SDL_TOUCH_MOUSEID && e.wheel.y) {
                    int x = 0, y = 0;
                    SDL_GetMouseState(&x, &y);
                    const POINT p = ClientPoint(*n, x, y);
                    const int notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
                    NoteMouseWheel(n->hwnd, notches * WHEEL_DELTA, p.x, p.y, 0, Time(e.wheel.timestamp));
                }
                break;
            default:
                break;
        }
    }

    static POINT ClientPoint(const Native& n, int x, int y) {
        if (!n.borderless) return POINT{x, y};
        return POINT{x - n.clientOffset.x, y - n.clientOffset.y};
    }

    static bool InClient(const Native& n, const POINT& p) {
        return p.x >= 0 && p.y >= 0 && p.x < n.clientWidth && p.y < n.clientHeight;
    }

    // The virtual key of an SDL key: letters and digits by what the layout
    // puts on the key, everything else by its place on the keyboard.
    static UINT VirtualKey(const SDL_Keysym& key) {
        if (key.sym >= 'a' && key.sym <= 'z') return static_cast<UINT>(key.sym - 'a' + 'A');
        if (key.sym >= '0' && key.sym <= '9') return static_cast<UINT>(key.sym);
        const SDL_Scancode sc = key.scancode;
        if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return 'A' + static_cast<UINT>(sc - SDL_SCANCODE_A);
        if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return '1' + static_cast<UINT>(sc - SDL_SCANCODE_1);
        if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return VK_F1 + static_cast<UINT>(sc - SDL_SCANCODE_F1);
        if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9) {
            return VK_NUMPAD0 + 1 + static_cast<UINT>(sc - SDL_SCANCODE_KP_1);
        }
        switch (sc) {
            case SDL_SCANCODE_0:
                return '0';
            case SDL_SCANCODE_RETURN:
                return VK_RETURN;
            case SDL_SCANCODE_KP_ENTER:
                return VK_RETURN;
            case SDL_SCANCODE_ESCAPE:
                return VK_ESCAPE;
            case SDL_SCANCODE_BACKSPACE:
                return VK_BACK;
            case SDL_SCANCODE_TAB:
                return VK_TAB;
            case SDL_SCANCODE_SPACE:
                return VK_SPACE;
            case SDL_SCANCODE_MINUS:
                return VK_OEM_MINUS;
            case SDL_SCANCODE_EQUALS:
                return VK_OEM_PLUS;
            case SDL_SCANCODE_LEFTBRACKET:
                return VK_OEM_4;
            case SDL_SCANCODE_RIGHTBRACKET:
                return VK_OEM_6;
            case SDL_SCANCODE_BACKSLASH:
                return VK_OEM_5;
            case SDL_SCANCODE_SEMICOLON:
                return VK_OEM_1;
            case SDL_SCANCODE_APOSTROPHE:
                return VK_OEM_7;
            case SDL_SCANCODE_GRAVE:
                return VK_OEM_3;
            case SDL_SCANCODE_COMMA:
                return VK_OEM_COMMA;
            case SDL_SCANCODE_PERIOD:
                return VK_OEM_PERIOD;
            case SDL_SCANCODE_SLASH:
                return VK_OEM_2;
            case SDL_SCANCODE_CAPSLOCK:
                return VK_CAPITAL;
            case SDL_SCANCODE_PRINTSCREEN:
                return VK_SNAPSHOT;
            case SDL_SCANCODE_SCROLLLOCK:
                return VK_SCROLL;
            case SDL_SCANCODE_PAUSE:
                return VK_PAUSE;
            case SDL_SCANCODE_INSERT:
                return VK_INSERT;
            case SDL_SCANCODE_HOME:
                return VK_HOME;
            case SDL_SCANCODE_PAGEUP:
                return VK_PRIOR;
            case SDL_SCANCODE_DELETE:
                return VK_DELETE;
            case SDL_SCANCODE_END:
                return VK_END;
            case SDL_SCANCODE_PAGEDOWN:
                return VK_NEXT;
            case SDL_SCANCODE_RIGHT:
                return VK_RIGHT;
            case SDL_SCANCODE_LEFT:
                return VK_LEFT;
            case SDL_SCANCODE_DOWN:
                return VK_DOWN;
            case SDL_SCANCODE_UP:
                return VK_UP;
            case SDL_SCANCODE_NUMLOCKCLEAR:
                return VK_NUMLOCK;
            case SDL_SCANCODE_KP_DIVIDE:
                return VK_DIVIDE;
            case SDL_SCANCODE_KP_MULTIPLY:
                return VK_MULTIPLY;
            case SDL_SCANCODE_KP_MINUS:
                return VK_SUBTRACT;
            case SDL_SCANCODE_KP_PLUS:
                return VK_ADD;
            case SDL_SCANCODE_KP_0:
                return VK_NUMPAD0;
            case SDL_SCANCODE_KP_PERIOD:
                return VK_DECIMAL;
            case SDL_SCANCODE_LCTRL:
                return VK_LCONTROL;
            case SDL_SCANCODE_LSHIFT:
                return VK_LSHIFT;
            case SDL_SCANCODE_LALT:
                return VK_LMENU;
            case SDL_SCANCODE_RCTRL:
                return VK_RCONTROL;
            case SDL_SCANCODE_RSHIFT:
                return VK_RSHIFT;
            case SDL_SCANCODE_RALT:
                return VK_RMENU;
            case SDL_SCANCODE_LGUI:
                return VK_LWIN;
            case SDL_SCANCODE_RGUI:
                return VK_RWIN;
            case SDL_SCANCODE_APPLICATION:
                return VK_APPS;
            default:
                return 0;  // no virtual key: only its text, if any, arrives
        }
    }

    void CarryOutRequests() {
        std::deque<Request> requests;
        {
            std::lock_guard<std::mutex> guard(lock_);
            requests.swap(requests_);
        }
        for (Request& r : requests) {
            if (stopping_.load()) {
                // Exit is under way: what is left is not carried out.
                if (r.done) r.done->set_value(false);
                continue;
            }
            switch (r.kind) {
                case Request::Create:
                    r.done->set_value(MakeWindow(r.hwnd));
                    break;
                case Request::Destroy:
                    RemoveWindow(r.hwnd);
                    break;
                case Request::Show:
                case Request::Hide:
                    if (Native* n = Find(r.hwnd)) {
                        if (r.kind == Request::Show) {
                            SDL_ShowWindow(n->window);
                            PlaceOuterCorner(*n);
                        } else {
                            SDL_HideWindow(n->window);
                        }
                    }
                    break;
                case Request::Title:
                    if (Native* n = Find(r.hwnd)) SDL_SetWindowTitle(n->window, r.text.c_str());
                    break;
                case Request::Minimize:
                    if (Native* n = Find(r.hwnd)) SDL_MinimizeWindow(n->window);
                    break;
                case Request::Focus:
                    if (Native* n = Find(r.hwnd)) SDL_SetWindowInputFocus(n->window);
                    break;
                case Request::Move:
                    if (Native* n = Find(r.hwnd)) {
                        {
                            std::lock_guard<std::mutex> guard(lock_);
                            const LONG w = n->outer.right - n->outer.left, h = n->outer.bottom - n->outer.top;
                            n->outer = RECT{r.to.x, r.to.y, r.to.x + w, r.to.y + h};
                        }
                        SDL_SetWindowPosition(n->window, r.to.x, r.to.y);
                        PlaceOuterCorner(*n);  // the desktop's frame, if any, around the client area
                    }
                    break;
                case Request::Box:
                    // Modal: the display waits while the box is open.
                    r.done->set_value(ShowLightBox(r.caption, r.text));
                    break;
            }
        }
    }

    // SDL's own box, used where our own cannot be made, in the light look of
    // our dialogs (SDL's default on X is dark).
    static bool ShowLightBox(const std::string& caption, const std::string& text) {
        const SDL_MessageBoxButtonData ok{
            SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "OK"};
        SDL_MessageBoxColorScheme light{};
        light.colors[SDL_MESSAGEBOX_COLOR_BACKGROUND] = {240, 240, 240};
        light.colors[SDL_MESSAGEBOX_COLOR_TEXT] = {0, 0, 0};
        light.colors[SDL_MESSAGEBOX_COLOR_BUTTON_BORDER] = {122, 122, 122};
        light.colors[SDL_MESSAGEBOX_COLOR_BUTTON_BACKGROUND] = {225, 225, 225};
        light.colors[SDL_MESSAGEBOX_COLOR_BUTTON_SELECTED] = {0, 120, 215};
        const SDL_MessageBoxData box{SDL_MESSAGEBOX_ERROR, nullptr, caption.c_str(), text.c_str(), 1, &ok, &light};
        int pressed = 0;
        return SDL_ShowMessageBox(&box, &pressed) == 0;
    }

    Native* Find(HWND hwnd) {
        std::lock_guard<std::mutex> guard(lock_);
        auto it = natives_.find(hwnd);
        return it == natives_.end() || !it->second->window ? nullptr : it->second.get();
    }

    bool MakeWindow(HWND hwnd) {
        std::shared_ptr<Native> n;
        {
            std::lock_guard<std::mutex> guard(lock_);
            auto it = natives_.find(hwnd);
            if (it == natives_.end()) return false;
            n = it->second;
        }
        // A caption-less window shows our own frame around the client area; a
        // captioned one is exactly the client area, decorated by the desktop.
        int w = n->clientWidth, h = n->clientHeight;
        Uint32 flags = SDL_WINDOW_HIDDEN;
        if (n->borderless) {
            w = n->outer.right - n->outer.left;
            h = n->outer.bottom - n->outer.top;
            flags |= SDL_WINDOW_BORDERLESS;
        }
        if (n->popup) flags |= SDL_WINDOW_POPUP_MENU;  // override-redirect: above the others, in no task bar
        if (!n->popup) PlaceLarge(*n);
        n->window =
            SDL_CreateWindow(n->title.c_str(), n->outer.left, n->outer.top, std::max(w, 1), std::max(h, 1), flags);
        if (!n->window) return false;
        if (n->borderless && !n->popup) SDL_SetWindowHitTest(n->window, HitTest, n.get());
        bySdlId_[SDL_GetWindowID(n->window)] = n;
        return true;
    }

    void RemoveWindow(HWND hwnd) {
        std::shared_ptr<Native> n;
        {
            std::lock_guard<std::mutex> guard(lock_);
            auto it = natives_.find(hwnd);
            if (it == natives_.end()) return;
            n = it->second;
            natives_.erase(it);
        }
        if (n->window) {
            bySdlId_.erase(SDL_GetWindowID(n->window));
            SDL_DestroyWindow(n->window);
        }
    }

    // A window wider or taller than the screen keeps its size, and its outer
    // top-left corner goes to the screen's usable corner on that side, so
    // that its caption (and as much of it as fits) is on the screen. Other
    // windows stay where they asked to be.
    void PlaceLarge(Native& n) {
        SDL_Rect usable;
        if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return;
        const LONG w = n.outer.right - n.outer.left, h = n.outer.bottom - n.outer.top;
        POINT at{n.outer.left, n.outer.top};
        if (w > usable.w) at.x = usable.x;
        if (h > usable.h) at.y = usable.y;
        if (at.x == n.outer.left && at.y == n.outer.top) return;
        {
            std::lock_guard<std::mutex> guard(lock_);
            n.outer = RECT{at.x, at.y, at.x + w, at.y + h};
        }
        NoteWindowMoved(n.hwnd, at.x, at.y);
    }

    // Puts the outer top-left corner where the window asked for, whatever
    // frame the desktop added around the client area.
    void PlaceOuterCorner(Native& n) {
        if (n.borderless) return;
        int top = 0, left = 0;
        if (SDL_GetWindowBordersSize(n.window, &top, &left, nullptr, nullptr) == 0 && (top || left)) {
            SDL_SetWindowPosition(n.window, n.outer.left + left, n.outer.top + top);
        }
    }

    // Drag areas of caption-less windows: wherever the window's own hit test
    // answers something else than the client area.
    static SDL_HitTestResult HitTest(SDL_Window*, const SDL_Point* p, void* data) {
        auto* n = static_cast<Native*>(data);
        const int cx = p->x - n->clientOffset.x, cy = p->y - n->clientOffset.y;
        if (cx >= 0 && cy >= 0 && cx < n->clientWidth && cy < n->clientHeight) return SDL_HITTEST_NORMAL;
        RECT outer;
        if (!GetWindowRect(n->hwnd, &outer)) return SDL_HITTEST_NORMAL;
        UINT_PTR answer = HTNOWHERE;
        if (!SendMessageTimeoutA(n->hwnd, WM_NCHITTEST, 0, MAKELPARAM(outer.left + p->x, outer.top + p->y),
                                 SMTO_ABORTIFHUNG, kHitTestTimeoutMs, &answer)) {
            answer = HTCAPTION;  // a busy window can still be moved by its frame
        }
        return static_cast<LRESULT>(answer) == HTCAPTION ? SDL_HITTEST_DRAGGABLE : SDL_HITTEST_NORMAL;
    }

    // Draws the frame of a caption-less window once; true when it did now.
    bool PaintFrame(Native& n) {
        if (!n.borderless || n.frameDrawn) return false;
        SDL_Surface* s = SDL_GetWindowSurface(n.window);
        if (!s) return false;
        const int w = s->w, h = s->h;
        const Uint32 light =
            SDL_MapRGB(s->format, (kFrameLight >> 16) & 0xFF, (kFrameLight >> 8) & 0xFF, kFrameLight & 0xFF);
        const Uint32 dark =
            SDL_MapRGB(s->format, (kFrameDark >> 16) & 0xFF, (kFrameDark >> 8) & 0xFF, kFrameDark & 0xFF);
        const int fx = n.clientOffset.x, fy = n.clientOffset.y;
        SDL_Rect bands[] = {{0, 0, w, fy}, {0, h - fy, w, fy}, {0, 0, fx, h}, {w - fx, 0, fx, h}};
        for (const SDL_Rect& b : bands) SDL_FillRect(s, &b, light);
        SDL_Rect edges[] = {{0, h - 1, w, 1}, {w - 1, 0, 1, h}};
        for (const SDL_Rect& b : edges) SDL_FillRect(s, &b, dark);
        n.frameDrawn = true;
        return true;
    }

    // Copies every staged rectangle into its window surface and shows it.
    void PresentDirty() {
        std::uint64_t reached;
        std::vector<std::shared_ptr<Native>> all;
        {
            std::lock_guard<std::mutex> guard(lock_);
            reached = requested_;
            for (auto& [hwnd, n] : natives_) {
                if (n->window) all.push_back(n);
            }
        }
        for (auto& n : all) {
            SDL_Surface* s = SDL_GetWindowSurface(n->window);
            if (!s) continue;
            const bool framed = PaintFrame(*n);
            RECT r;
            {
                std::lock_guard<std::mutex> guard(lock_);
                r = n->dirty;
                n->dirty = RECT{0, 0, 0, 0};
                if (r.right <= r.left || r.bottom <= r.top) {
                    if (framed) SDL_UpdateWindowSurface(n->window);
                    continue;
                }
                const int w = r.right - r.left, h = r.bottom - r.top;
                const int dx = r.left + n->clientOffset.x * n->borderless;
                const int dy = r.top + n->clientOffset.y * n->borderless;
                if (dx + w > s->w || dy + h > s->h) continue;
                const std::uint32_t* src = &n->staging[static_cast<std::size_t>(r.top) * n->clientWidth + r.left];
                auto* dst = static_cast<std::uint8_t*>(s->pixels) + static_cast<std::size_t>(dy) * s->pitch +
                            static_cast<std::size_t>(dx) * s->format->BytesPerPixel;
                SDL_LockSurface(s);
                SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_RGB888, src, n->clientWidth * 4, s->format->format, dst,
                                  s->pitch);
                SDL_UnlockSurface(s);
                r = RECT{dx, dy, dx + w, dy + h};
            }
            SDL_Rect shown{r.left, r.top, r.right - r.left, r.bottom - r.top};
            if (framed) {
                SDL_UpdateWindowSurface(n->window);
            } else {
                SDL_UpdateWindowSurfaceRects(n->window, &shown, 1);
            }
        }
        std::lock_guard<std::mutex> guard(lock_);
        presented_ = std::max(presented_, reached);
        flushed_.notify_all();
    }

    std::thread thread_;
    SIZE screen_{1920, 1080};
    Uint32 wakeEvent_ = 0;
    DWORD tickOffset_ = 0;  // GetTickCount() - SDL_GetTicks()
    std::atomic<bool> wakePending_{false};
    std::atomic<bool> stopping_{false};
    bool stopped_ = false;  // guarded by lock_
    std::uint32_t frameUs_ = kDefaultFrameIntervalUs;
    std::condition_variable stoppedCv_;

    std::mutex lock_;
    std::condition_variable flushed_;
    std::unordered_map<HWND, std::shared_ptr<Native>> natives_;
    std::deque<Request> requests_;
    HWND focused_ = nullptr;  // the window with the keyboard, as the focus events tell
    std::uint64_t requested_ = 0;
    std::uint64_t presented_ = 0;

    std::unordered_map<Uint32, std::shared_ptr<Native>> bySdlId_;  // display thread only
    std::string whyNot_;  // SDL's reason when it could not start (read after the display thread ended)
};

}  // namespace

std::unique_ptr<Backend> CreateSdlBackend(std::string* whyNot) {
    static SdlBackend* running = nullptr;  // the one backend StopForExit must reach
    auto backend = std::make_unique<SdlBackend>();
    if (!backend->Start(whyNot)) return nullptr;
    running = backend.get();
    std::atexit([] { running->StopForExit(); });
    return backend;
}

}  // namespace plat::display
