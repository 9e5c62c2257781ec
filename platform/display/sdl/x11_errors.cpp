// Keeps a late X error about a window we already destroyed from ending the
// program. SDL wakes its waiting event loop by sending an event to one of our
// windows over a second connection to the X server; when that window is
// destroyed on the main connection at the same moment, the server answers the
// send with BadWindow, and the X library's default handler ends the process.
// The send has no other purpose, so that one error is ignored; every other
// error still goes to the handler that was there before.
#include "display/sdl/x11_errors.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <dlfcn.h>

#include <atomic>

namespace plat::display::sdl {

namespace {

using ErrorHandler = int (*)(Display*, XErrorEvent*);
std::atomic<ErrorHandler> g_previous{nullptr};

int OnXError(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
    const ErrorHandler previous = g_previous.load();
    return previous != nullptr ? previous(display, error) : 0;
}

}  // namespace

void TolerateLateWakeups() {
    // The X library SDL loaded for itself; nothing is loaded here.
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (x11 == nullptr) return;
    using SetHandler = ErrorHandler (*)(ErrorHandler);
    auto set = reinterpret_cast<SetHandler>(dlsym(x11, "XSetErrorHandler"));
    if (set != nullptr) {
        const ErrorHandler previous = set(OnXError);
        if (previous != OnXError) g_previous.store(previous);
    }
    dlclose(x11);
}

}  // namespace plat::display::sdl
