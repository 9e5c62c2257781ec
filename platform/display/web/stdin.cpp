// Standard input of a program in the browser: the lines typed into the page's
// line field (shell.html). A read of descriptor 0 on the program's threads
// waits for a line as it waits for the terminal on Linux; the page's own thread
// (which must never block) reads what is there. The web build links every
// program with --wrap=__wasi_fd_read, which routes the C library's reads here.
#include <emscripten.h>
#include <emscripten/threading.h>
#include <wasi/api.h>

#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>

namespace {

std::mutex g_lock;
std::condition_variable g_typed;
std::deque<char> g_pending;  // typed and not read yet

}  // namespace

extern "C" {

__wasi_errno_t __real___wasi_fd_read(__wasi_fd_t fd, const __wasi_iovec_t* iovs, size_t count, __wasi_size_t* read);

__wasi_errno_t __wrap___wasi_fd_read(__wasi_fd_t fd, const __wasi_iovec_t* iovs, size_t count, __wasi_size_t* read) {
    if (fd != 0 || emscripten_is_main_browser_thread()) return __real___wasi_fd_read(fd, iovs, count, read);
    std::unique_lock<std::mutex> lock(g_lock);
    g_typed.wait(lock, [] { return !g_pending.empty(); });
    // Like a terminal, one read gives at most one line.
    __wasi_size_t total = 0;
    for (size_t i = 0; i < count && !g_pending.empty(); ++i) {
        std::uint8_t* out = iovs[i].buf;
        size_t n = 0;
        while (n < iovs[i].buf_len && !g_pending.empty()) {
            const auto c = static_cast<std::uint8_t>(g_pending.front());
            g_pending.pop_front();
            out[n++] = c;
            if (c == '\n') break;
        }
        total += static_cast<__wasi_size_t>(n);
        if (n && out[n - 1] == '\n') break;
    }
    *read = total;
    return __WASI_ERRNO_SUCCESS;
}

// A line typed into the page's line field (without its end of line).
EMSCRIPTEN_KEEPALIVE void tulo_web_stdin(const char* line) {
    {
        std::lock_guard<std::mutex> guard(g_lock);
        for (const char* p = line; p && *p; ++p) g_pending.push_back(*p);
        g_pending.push_back('\n');
    }
    g_typed.notify_all();
}

}  // extern "C"
