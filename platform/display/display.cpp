// Chooses the display backend once per process: the one TULO_DISPLAY names
// (sdl, terminal, headless), else SDL when a display can be opened; the
// in-memory display otherwise or when tests asked for it.
#include "display/display.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "plat/windowing.h"

namespace plat::display {
namespace {

std::atomic<bool> g_forceHeadless{false};
std::atomic<bool> g_noScreen{false};  // chosen in memory: no screen was named
std::once_flag g_chooseOnce;
Backend* g_backend = nullptr;  // never destroyed: window threads may outlive exit()

#ifndef __EMSCRIPTEN__
bool Named(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

bool DisplayAvailable() {
    return Named("DISPLAY") || Named("WAYLAND_DISPLAY");
}

// A screen was named but SDL could not open it: said on standard error each
// time, so that a program never runs unseen with only SDL's own complaint
// (about XDG_RUNTIME_DIR, say) to show for it.
void SayScreenFailed(const std::string& why) {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    std::string named;
    if (x11 != nullptr && *x11 != '\0') named = std::string("DISPLAY=") + x11;
    if (wayland != nullptr && *wayland != '\0')
        named += std::string(named.empty() ? "" : ", ") + "WAYLAND_DISPLAY=" + wayland;
    std::fprintf(stderr, "tulo: cannot open the screen (%s): %s; windows live in memory instead and are not shown\n",
                 named.c_str(), why.empty() ? "no reason given" : why.c_str());
    std::fflush(stderr);
}
#endif

}  // namespace

Backend& Current() {
    std::call_once(g_chooseOnce, [] {
        std::unique_ptr<Backend> chosen;
#ifdef __EMSCRIPTEN__
        // In the browser the page is the display.
        if (!g_forceHeadless.load()) chosen = CreateWebBackend();
#else
        const char* named = std::getenv("TULO_DISPLAY");
        auto asked = [named](const char* name) { return named != nullptr && std::strcmp(named, name) == 0; };
        if (g_forceHeadless.load() || asked("headless")) {
            // the in-memory display, asked for
        } else if (asked("terminal")) {
            chosen = CreateTerminalBackend();
            if (!chosen) std::fprintf(stderr, "tulo: TULO_DISPLAY=terminal, but there is no terminal\n");
        } else if (DisplayAvailable() || asked("sdl")) {
            std::string why;
            chosen = CreateSdlBackend(&why);
            if (!chosen) SayScreenFailed(why);
        } else {
            g_noScreen.store(true);
        }
#endif
        if (!chosen) chosen = CreateHeadlessBackend();
        g_backend = chosen.release();
    });
    return *g_backend;
}

void ForceHeadless() {
    g_forceHeadless.store(true);
}

bool HeadlessChosen() {
    if (g_forceHeadless.load()) return true;
    return Current().IsHeadless();
}

}  // namespace plat::display

namespace plat {

bool NoScreenNamed() {
    display::Current();
    return display::g_noScreen.load();
}

}  // namespace plat
