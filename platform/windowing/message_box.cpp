// Message boxes: the text always goes to standard error; on a real display a
// modal box is shown as well, in the light look of our own dialogs
// (dialogs/own_dialog.h), on a helper thread, while the calling thread keeps
// serving messages sent to its windows (so a thread showing an error can still
// be told to close by another). Where our box cannot be made, the display's
// own box shows the text. Without a screen the box answers its first button.
#include <cstdio>
#include <thread>

#include "dialogs/own_dialog.h"
#include "display/display.h"
#include "windowing/windowing_internal.h"

namespace plat {

namespace {

struct Buttons {
    std::vector<std::string> labels;
    std::vector<int> answers;  // what each button answers
    int cancelled;             // what Escape and the close box answer
};

Buttons ButtonsOf(UINT type) {
    switch (type & 0xF) {
        case MB_OKCANCEL:
            return {{"OK", "Cancel"}, {IDOK, IDCANCEL}, IDCANCEL};
        case MB_YESNO:
            return {{"Yes", "No"}, {IDYES, IDNO}, IDNO};
        default:
            return {{"OK"}, {IDOK}, IDOK};
    }
}

}  // namespace

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    const char* title = caption ? caption : "Error";
    const char* body = text ? text : "";
    std::fprintf(stderr, "%s: %s\n", title, body);
    std::fflush(stderr);
    const Buttons buttons = ButtonsOf(type);
    display::Backend& backend = display::Current();
    if (backend.IsHeadless()) return buttons.answers.front();

    std::shared_ptr<win::Queue> queue = win::CurrentQueue();
    auto closed = std::make_shared<bool>(false);  // guarded by queue->lock
    auto answer = std::make_shared<int>(buttons.cancelled);
    dialogs::OwnDialog box;
    box.title = title;
    box.prompt = body;
    box.textField = false;
    box.buttons = buttons.labels;
    box.owner = owner;
    try {
        std::thread([queue, closed, answer, box, buttons] {
            int result = buttons.cancelled;
            const dialogs::OwnDialogAnswer a = dialogs::RunOwnDialog(box);
            if (!a.shown) {
                display::Current().ShowMessageBox(box.title.c_str(), box.prompt.c_str());
                result = buttons.answers.front();
            } else if (a.button >= 0) {
                result = buttons.answers[static_cast<std::size_t>(a.button)];
            }
            std::lock_guard<std::mutex> guard(queue->lock);
            *answer = result;
            *closed = true;
            queue->wake.notify_all();
        }).detach();
    } catch (...) {
        return buttons.answers.front();  // no thread for the box: the text went to standard error
    }
    win::WaitServingSent(*queue, [&] { return *closed; });
    std::lock_guard<std::mutex> guard(queue->lock);
    return *answer;
}

}  // namespace plat
