// Files a program writes in the browser (saved pictures, printed PDFs,
// snapshots) live in the module's memory file system, out of the user's
// reach: each one written is offered on the page as a download, under the
// windows (tulo_web.js, offer). The file writer calls this after a write
// that succeeded.
#include <emscripten.h>
#include <unistd.h>

#include <string>

extern "C" void tulo_web_offer_file(const char* path) {
    if (path == nullptr || *path == '\0') return;
    std::string full = path;
    if (full[0] != '/') {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd) == nullptr) return;
        full = std::string(cwd) + (cwd[1] != '\0' ? "/" : "") + full;
    }
    // Synchronous: the name must outlive the call on the page's thread.
    MAIN_THREAD_EM_ASM({ Module.tuloWeb.offer(UTF8ToString($0)); }, full.c_str());
}
