// Scripted input: feeding one event into a window as the display would
// deliver it. (Reading scripts: automation_script.cpp.)
#include <mutex>

#include "automation_internal.h"
#include "plat/kernel.h"
#include "plat/testing.h"
#include "plat/windowing.h"

using namespace plat;

namespace tulo::automation {
namespace {

// Presses come at least a double-click time apart unless they are meant as a
// double click, so that two scripted clicks on one spot stay two clicks. The
// clock runs ahead of GetTickCount when the script clicks quickly.
std::mutex g_clockLock;
DWORD g_lastPress = 0;
bool g_pressed = false;

DWORD PressTime(int presses) {
    std::lock_guard<std::mutex> guard(g_clockLock);
    DWORD t = GetTickCount();
    const DWORD gap = GetDoubleClickTime() + 1;
    if (g_pressed && static_cast<LONG>(t - (g_lastPress + gap)) < 0) t = g_lastPress + gap;
    g_lastPress = t + static_cast<DWORD>(2 * presses);
    g_pressed = true;
    return t;
}

constexpr UINT kDown[3] = {plat::WM_LBUTTONDOWN, plat::WM_RBUTTONDOWN, plat::WM_MBUTTONDOWN};

}  // namespace

void PlayEvent(HWND hwnd, const Event& e) {
    namespace pt = plat::testing;
    switch (e.kind) {
        case Event::Key:
            for (UINT m : e.modifiers) pt::FeedKeyDown(hwnd, m, nullptr, e.numLock);
            if (e.key != 0) {
                pt::FeedKeyPress(hwnd, e.key, e.text.empty() ? nullptr : e.text.c_str(), e.numLock);
            } else {
                pt::FeedText(hwnd, e.text.c_str());
            }
            for (auto m = e.modifiers.rbegin(); m != e.modifiers.rend(); ++m) pt::FeedKeyUp(hwnd, *m, e.numLock);
            break;
        case Event::Text:
            pt::FeedText(hwnd, e.text.c_str());
            break;
        case Event::Move:
            pt::FeedMouse(hwnd, plat::WM_MOUSEMOVE, e.x, e.y);
            break;
        case Event::Click:
        case Event::DoubleClick: {
            const int presses = e.kind == Event::DoubleClick ? 2 : 1;
            const DWORD t = PressTime(presses);
            pt::FeedMouse(hwnd, plat::WM_MOUSEMOVE, e.x, e.y, 0, t);
            for (int i = 0; i < presses; ++i) {
                pt::FeedMouse(hwnd, kDown[e.button], e.x, e.y, 0, t + 2 * i);
                pt::FeedMouse(hwnd, kDown[e.button] + 1, e.x, e.y, 0, t + 2 * i + 1);
            }
            break;
        }
        case Event::Press: {
            const DWORD t = PressTime(1);
            pt::FeedMouse(hwnd, plat::WM_MOUSEMOVE, e.x, e.y, 0, t);
            pt::FeedMouse(hwnd, kDown[e.button], e.x, e.y, 0, t);
            break;
        }
        case Event::Release:
            pt::FeedMouse(hwnd, kDown[e.button] + 1, e.x, e.y);
            break;
        case Event::Wait:
        case Event::Shot:
            return;
    }
    pt::Sync(hwnd, 5000);
}

}  // namespace tulo::automation
