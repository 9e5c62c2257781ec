// Chooses the display backend once per process: the one TULO_DISPLAY names
// (sdl, terminal, headless), else SDL when a display can be opened; the
// in-memory display otherwise or when tests asked for it.
#include "display/display.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace plat::display {
namespace {

std::atomic<bool> g_forceHeadless{false};
std::once_flag g_chooseOnce;
Backend* g_backend = nullptr;  // never destroyed: window threads may outlive exit()

bool DisplayAvailable() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

}  // namespace

Backend& Current() {
    std::call_once(g_chooseOnce, [] {
        std::unique_ptr<Backend> chosen;
        const char* named = std::getenv("TULO_DISPLAY");
        if (g_forceHeadless.load() || (named && std::strcmp(named, "headless") == 0)) {
            // the in-memory display
        } else if (named && std::strcmp(named, "terminal") == 0) {
            chosen = CreateTerminalBackend();
            if (!chosen) std::fprintf(stderr, "tulo: TULO_DISPLAY=terminal, but there is no terminal\n");
        } else if (DisplayAvailable() || (named && std::strcmp(named, "sdl") == 0)) {
            chosen = CreateSdlBackend();
        }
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
