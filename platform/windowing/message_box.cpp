// Message boxes: the text always goes to standard error; on a real display a
// modal box is shown as well, on a helper thread, while the calling thread keeps
// serving messages sent to its windows (so a thread showing an error can still
// be told to close by another).
#include <cstdio>
#include <thread>

#include "display/display.h"
#include "windowing/windowing_internal.h"

namespace plat {

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT) {
    const char* title = caption ? caption : "Error";
    const char* body = text ? text : "";
    std::fprintf(stderr, "%s: %s\n", title, body);
    std::fflush(stderr);
    display::Backend& backend = display::Current();
    if (backend.IsHeadless()) return IDOK;

    std::shared_ptr<win::Queue> queue = win::CurrentQueue();
    auto closed = std::make_shared<bool>(false);  // guarded by queue->lock
    std::string titleCopy = title;
    std::string bodyCopy = body;
    try {
        std::thread([queue, closed, titleCopy, bodyCopy] {
            display::Current().ShowMessageBox(titleCopy.c_str(), bodyCopy.c_str());
            std::lock_guard<std::mutex> guard(queue->lock);
            *closed = true;
            queue->wake.notify_all();
        }).detach();
    } catch (...) {
        return IDOK;  // no thread for the box: the text went to standard error
    }
    win::WaitServingSent(*queue, [&] { return *closed; });
    return IDOK;
}

}  // namespace plat
