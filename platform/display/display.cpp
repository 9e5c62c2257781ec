// Chooses the display backend once per process: SDL when a display can be
// opened, the in-memory display otherwise or when tests asked for it.
#include "display/display.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace plat::display {
namespace {

std::atomic<bool> g_forceHeadless{false};
std::once_flag g_chooseOnce;
Backend* g_backend = nullptr;  // never destroyed: window threads may outlive exit()

#ifndef __EMSCRIPTEN__
bool DisplayAvailable() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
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
        if (!g_forceHeadless.load() && DisplayAvailable()) chosen = CreateSdlBackend();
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
