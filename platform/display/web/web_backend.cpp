// The canvas display of the browser build: each window a canvas on the page,
// under a title bar with a close button, stacked in the page's window area.
//
// The program's main runs on a worker (the module is linked with
// PROXY_TO_PTHREAD), so every call here comes from a worker thread; the page
// (DOM, canvases, events) belongs to the browser's main thread. Calls that
// must finish before returning (making a window) run there synchronously,
// the rest asynchronously. Painting threads copy what they painted into the
// window's staging pixels; a frame callback on the main thread, at the
// browser's display pace, copies staged rectangles into the canvases with
// ImageData. Page events come back through the exported tulo_web_* functions,
// which run on the main thread and hand keys and pointer to windowing's input
// translation like every other display.
#include <emscripten.h>
#include <emscripten/threading.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "display/display.h"
#include "plat/kernel.h"
#include "plat/windowing.h"

namespace plat::display {
namespace {

struct Native {
    HWND hwnd;
    int clientWidth;
    int clientHeight;
    std::vector<std::uint32_t> staging;  // the client area as last painted, 0x00RRGGBB
    std::vector<std::uint8_t> rgba;      // one rectangle as the canvas takes it
    RECT dirty{0, 0, 0, 0};
};

RECT UnionRect(const RECT& a, const RECT& b) {
    if (a.right <= a.left || a.bottom <= a.top) return b;
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

int HandleId(HWND hwnd) {
    return static_cast<int>(reinterpret_cast<std::uintptr_t>(hwnd));
}

class WebBackend final : public Backend {
  public:
    WebBackend() {
        // The page's side: the window area, and the frame callback that puts
        // staged pixels on the canvases at the display's pace.
        MAIN_THREAD_EM_ASM({ Module.tuloWeb.init(); });
    }

    SIZE ScreenSize() override {
        // The page's viewport stands for the screen; windows larger than it scroll.
        const int w = MAIN_THREAD_EM_ASM_INT({ return window.innerWidth; });
        const int h = MAIN_THREAD_EM_ASM_INT({ return window.innerHeight; });
        return SIZE{std::max(w, 640), std::max(h, 480)};
    }

    bool CreateNative(const NativeWindowDesc& desc) override {
        auto native = std::make_unique<Native>();
        native->hwnd = desc.hwnd;
        native->clientWidth = std::max(desc.clientWidth, 0);
        native->clientHeight = std::max(desc.clientHeight, 0);
        native->staging.assign(static_cast<std::size_t>(native->clientWidth) * native->clientHeight, 0u);
        {
            std::lock_guard<std::mutex> guard(lock_);
            natives_[desc.hwnd] = std::move(native);
        }
        const int made = MAIN_THREAD_EM_ASM_INT({ return Module.tuloWeb.create($0, $1, $2, $3, $4, $5, $6); },
                                                HandleId(desc.hwnd), desc.clientWidth, desc.clientHeight,
                                                desc.title.empty() ? nullptr : desc.title.c_str(), desc.popup ? 1 : 0,
                                                static_cast<int>(desc.outer.left), static_cast<int>(desc.outer.top));
        if (made) return true;
        std::lock_guard<std::mutex> guard(lock_);
        natives_.erase(desc.hwnd);
        return false;
    }

    void DestroyNative(HWND hwnd) override {
        {
            std::lock_guard<std::mutex> guard(lock_);
            natives_.erase(hwnd);
            if (focused_ == hwnd) focused_ = nullptr;
        }
        MAIN_THREAD_ASYNC_EM_ASM({ Module.tuloWeb.destroy($0); }, HandleId(hwnd));
    }

    void ShowNative(HWND hwnd, bool visible) override {
        MAIN_THREAD_ASYNC_EM_ASM({ Module.tuloWeb.show($0, $1); }, HandleId(hwnd), visible ? 1 : 0);
    }

    void SetTitle(HWND hwnd, const std::string& title) override {
        MAIN_THREAD_EM_ASM({ Module.tuloWeb.setTitle($0, $1); }, HandleId(hwnd), title.c_str());
    }

    void Present(HWND hwnd, const std::uint32_t* pixels, int stride, const RECT& rect) override {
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

    std::uint32_t FrameIntervalUs() override { return kDefaultFrameIntervalUs; }

    bool Flush(DWORD timeoutMs) override {
        std::unique_lock<std::mutex> lock(lock_);
        const std::uint64_t target = requested_;
        return flushed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return presented_ >= target; });
    }

    bool ShowMessageBox(const char* caption, const char* text) override {
        MAIN_THREAD_EM_ASM({ window.alert(UTF8ToString($0) + String.fromCharCode(10, 10) + UTF8ToString($1)); },
                           caption ? caption : "", text ? text : "");
        return true;
    }

    bool IsHeadless() const override { return false; }

    void FocusNative(HWND hwnd) override {
        MAIN_THREAD_ASYNC_EM_ASM({ Module.tuloWeb.focus($0); }, HandleId(hwnd));
    }

    HWND FocusedNative() override {
        std::lock_guard<std::mutex> guard(lock_);
        return focused_;
    }

    // ---- on the browser's main thread ------------------------------------------------

    // Puts every staged rectangle on its canvas.
    void Frame() {
        std::lock_guard<std::mutex> guard(lock_);
        for (auto& [hwnd, native] : natives_) {
            Native& n = *native;
            const RECT r = n.dirty;
            if (r.right <= r.left || r.bottom <= r.top) continue;
            n.dirty = RECT{0, 0, 0, 0};
            const int w = r.right - r.left, h = r.bottom - r.top;
            n.rgba.resize(static_cast<std::size_t>(w) * h * 4);
            std::uint8_t* out = n.rgba.data();
            for (int y = 0; y < h; ++y) {
                const std::uint32_t* row = &n.staging[static_cast<std::size_t>(r.top + y) * n.clientWidth + r.left];
                for (int x = 0; x < w; ++x, out += 4) {
                    const std::uint32_t p = row[x];
                    out[0] = static_cast<std::uint8_t>(p >> 16);
                    out[1] = static_cast<std::uint8_t>(p >> 8);
                    out[2] = static_cast<std::uint8_t>(p);
                    out[3] = 255;
                }
            }
            EM_ASM({ Module.tuloWeb.put($0, $1, $2, $3, $4, $5); }, HandleId(hwnd), n.rgba.data(),
                   static_cast<int>(r.left), static_cast<int>(r.top), w, h);
        }
        presented_ = requested_;
        flushed_.notify_all();
    }

    void NoteFocus(HWND hwnd, bool gained) {
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (gained) {
                focused_ = hwnd;
            } else if (focused_ == hwnd) {
                focused_ = nullptr;
            }
        }
        if (!gained) NoteFocusLost(hwnd, GetTickCount());
    }

  private:
    std::mutex lock_;
    std::condition_variable flushed_;
    std::unordered_map<HWND, std::unique_ptr<Native>> natives_;
    std::uint64_t requested_ = 0;
    std::uint64_t presented_ = 0;
    HWND focused_ = nullptr;
};

WebBackend* g_web = nullptr;

HWND FromId(int id) {
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(static_cast<unsigned>(id)));
}

// The page's key code (KeyboardEvent.code, the physical key) as a virtual key; 0 when not one of ours.
UINT VirtualKey(std::string_view code) {
    if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z') return code[3];
    if (code.size() == 6 && code.substr(0, 5) == "Digit" && code[5] >= '0' && code[5] <= '9') return code[5];
    if (code.size() == 7 && code.substr(0, 6) == "Numpad" && code[6] >= '0' && code[6] <= '9')
        return VK_NUMPAD0 + static_cast<UINT>(code[6] - '0');
    if (code.size() >= 2 && code[0] == 'F' && code.size() <= 3) {
        int n = 0;
        for (char c : code.substr(1)) {
            if (c < '0' || c > '9') return 0;
            n = n * 10 + (c - '0');
        }
        return n >= 1 && n <= 12 ? VK_F1 + static_cast<UINT>(n - 1) : 0;
    }
    static const struct {
        const char* code;
        UINT vk;
    } kKeys[] = {
        {"Enter", VK_RETURN},
        {"NumpadEnter", VK_RETURN},
        {"Escape", VK_ESCAPE},
        {"Backspace", VK_BACK},
        {"Tab", VK_TAB},
        {"Space", VK_SPACE},
        {"Minus", VK_OEM_MINUS},
        {"Equal", VK_OEM_PLUS},
        {"BracketLeft", VK_OEM_4},
        {"BracketRight", VK_OEM_6},
        {"Backslash", VK_OEM_5},
        {"Semicolon", VK_OEM_1},
        {"Quote", VK_OEM_7},
        {"Backquote", VK_OEM_3},
        {"Comma", VK_OEM_COMMA},
        {"Period", VK_OEM_PERIOD},
        {"Slash", VK_OEM_2},
        {"CapsLock", VK_CAPITAL},
        {"PrintScreen", VK_SNAPSHOT},
        {"ScrollLock", VK_SCROLL},
        {"Pause", VK_PAUSE},
        {"Insert", VK_INSERT},
        {"Home", VK_HOME},
        {"PageUp", VK_PRIOR},
        {"Delete", VK_DELETE},
        {"End", VK_END},
        {"PageDown", VK_NEXT},
        {"ArrowRight", VK_RIGHT},
        {"ArrowLeft", VK_LEFT},
        {"ArrowDown", VK_DOWN},
        {"ArrowUp", VK_UP},
        {"NumLock", VK_NUMLOCK},
        {"NumpadDivide", VK_DIVIDE},
        {"NumpadMultiply", VK_MULTIPLY},
        {"NumpadSubtract", VK_SUBTRACT},
        {"NumpadAdd", VK_ADD},
        {"NumpadDecimal", VK_DECIMAL},
        {"ControlLeft", VK_LCONTROL},
        {"ShiftLeft", VK_LSHIFT},
        {"AltLeft", VK_LMENU},
        {"ControlRight", VK_RCONTROL},
        {"ShiftRight", VK_RSHIFT},
        {"AltRight", VK_RMENU},
        {"MetaLeft", VK_LWIN},
        {"MetaRight", VK_RWIN},
        {"ContextMenu", VK_APPS},
    };
    for (const auto& k : kKeys) {
        if (code == k.code) return k.vk;
    }
    return 0;
}

}  // namespace

std::unique_ptr<Backend> CreateWebBackend() {
    auto backend = std::make_unique<WebBackend>();
    g_web = backend.get();
    return backend;
}

}  // namespace plat::display

// ---- called by the page, on the browser's main thread ------------------------------------

using plat::display::FromId;

extern "C" {

EMSCRIPTEN_KEEPALIVE void tulo_web_frame() {
    if (plat::display::g_web) plat::display::g_web->Frame();
}

// Nonzero when the key is one of the display's (the page then leaves it alone).
EMSCRIPTEN_KEEPALIVE int tulo_web_key(int hwnd, const char* code, int down, int numLock) {
    const plat::UINT vk = plat::display::VirtualKey(code ? code : "");
    if (vk == 0) return 0;
    plat::display::NoteKey(FromId(hwnd), vk, down != 0, numLock != 0, plat::GetTickCount());
    return 1;
}

EMSCRIPTEN_KEEPALIVE void tulo_web_text(int hwnd, const char* utf8) {
    if (utf8 && *utf8) plat::display::NoteText(FromId(hwnd), utf8, plat::GetTickCount());
}

EMSCRIPTEN_KEEPALIVE void tulo_web_mouse_move(int hwnd, int x, int y) {
    plat::display::NoteMouseMove(FromId(hwnd), x, y, 0, plat::GetTickCount());
}

EMSCRIPTEN_KEEPALIVE void tulo_web_mouse_button(int hwnd, int button, int down, int x, int y) {
    plat::display::NoteMouseButton(FromId(hwnd), button, down != 0, x, y, 0, plat::GetTickCount());
}

EMSCRIPTEN_KEEPALIVE void tulo_web_wheel(int hwnd, int notches, int x, int y) {
    if (notches != 0)
        plat::display::NoteMouseWheel(FromId(hwnd), notches * plat::WHEEL_DELTA, x, y, 0, plat::GetTickCount());
}

EMSCRIPTEN_KEEPALIVE void tulo_web_focus(int hwnd, int gained) {
    if (plat::display::g_web) plat::display::g_web->NoteFocus(FromId(hwnd), gained != 0);
}

EMSCRIPTEN_KEEPALIVE void tulo_web_close(int hwnd) {
    plat::PostMessageA(FromId(hwnd), plat::WM_CLOSE, 0, 0);
}

}  // extern "C"
