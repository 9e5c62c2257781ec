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

bool DisplayAvailable() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

}  // namespace

Backend& Current() {
    std::call_once(g_chooseOnce, [] {
        std::unique_ptr<Backend> chosen;
        if (!g_forceHeadless.load() && DisplayAvailable()) chosen = CreateSdlBackend();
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
