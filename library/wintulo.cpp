// Windows of the library: the window table and the current window, the
// current-window lookup and the error box, the once-only class registration,
// opening windows (initwindow, initgraph) and closing them (closegraph), and
// the start state that a new window gets before its id is returned.
//
// Everything here runs on the program's thread; the window itself is made and
// served by its window thread (winthread.cpp).
#include <atomic>
#include <cstdlib>
#include <new>

#include "plat/gdi.h"
#include "plat/kernel.h"
#include "plat/windowing.h"
#include "wintulo_internal.h"

using namespace plat;

std::vector<HWND> TULO__WindowTable;
int TULO__WindowCount = 0;
int TULO__CurrentWindow = WINDOW_NONE;
HINSTANCE TULO__hInstance = nullptr;

namespace {

constexpr const char* kClassName = "TULOLibrary";
constexpr DWORD DLL_PROCESS_ATTACH = 1;

// A call that needs the current window while there is none is a programming
// error of the caller: say so and end the program with a failure status.
[[noreturn]] void NoCurrentWindow() {
    showerrorbox("Drawing operation was attempted when there was no current window.");
    std::exit(1);
}

bool IsOpenWindow(int id) {
    return id >= 0 && id < TULO__WindowCount && TULO__WindowTable[id] != nullptr;
}

// Frees a record whose window thread never took it over.
void DestroyRecord(WindowData* wd) {
    if (wd->keyEvent) CloseHandle(wd->keyEvent);
    if (wd->readyEvent) CloseHandle(wd->readyEvent);
    delete wd;
}

struct ClientSize {
    int width;
    int height;
};

// Client size of an initgraph window by driver and mode. Driver 7 (the
// monochrome card of 720 x 348 pixels) has that size in every mode.
ClientSize InitgraphSize(int driver, int mode) {
    constexpr ClientSize none{0, 0};
    constexpr ClientSize s320x200{320, 200}, s640x200{640, 200}, s640x350{640, 350}, s640x480{640, 480},
        s640x400{640, 400}, s1024x768{1024, 768}, s720x350{720, 350}, s720x348{720, 348};
    const bool low = mode >= 0 && mode <= 3;
    switch (driver) {
        case 2:
            return low ? s320x200 : mode == 4 ? s640x200 : mode == 5 ? s640x480 : none;
        case 3:
        case 4:
            return mode == 0 ? s640x200 : mode == 1 ? s640x350 : none;
        case 5:
            return s640x350;
        case 6:
            return mode == 0 ? s640x480 : mode == 1 ? s1024x768 : none;
        case 7:
            return s720x348;
        case 8:
            return low ? s320x200 : mode == 4 ? s640x200 : mode == 5 ? s640x400 : none;
        case 9:
            return mode == 0 ? s640x200 : mode == 1 ? s640x350 : mode == 2 ? s640x480 : none;
        case 10:
            return s720x350;
        default:  // driver 1, and every driver outside 0..10
            return low ? s320x200 : mode == 4 ? s640x200 : none;
    }
}

}  // namespace

WindowData* TULO__GetWindowDataPtr(HWND hWnd) {
    if (hWnd != nullptr) return reinterpret_cast<WindowData*>(GetWindowLongA(hWnd, GWL_USERDATA));
    if (!IsOpenWindow(TULO__CurrentWindow)) NoCurrentWindow();
    return reinterpret_cast<WindowData*>(GetWindowLongA(TULO__WindowTable[TULO__CurrentWindow], GWL_USERDATA));
}

extern "C" TULO_API void showerrorbox(const char* message) {
    if (message != nullptr) {
        MessageBoxA(nullptr, message, "Error", MB_ICONERROR);
        return;
    }
    char* text = nullptr;
    DWORD length =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, GetLastError(), LANG_USER_DEFAULT, reinterpret_cast<LPSTR>(&text), 0, nullptr);
    MessageBoxA(nullptr, length != 0 && text != nullptr ? text : "Unknown error.", "Error", MB_ICONERROR);
    if (text != nullptr) LocalFree(text);
}

namespace tulo {

int registerWindowClass() {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof(WNDCLASSEXA);
    wc.style = CS_SAVEBITS | CS_DBLCLKS;
    wc.lpfnWndProc = WndProc;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 0;
    wc.hInstance = TULO__hInstance;
    wc.hIcon = nullptr;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszMenuName = nullptr;
    wc.lpszClassName = kClassName;
    wc.hIconSm = nullptr;
    if (RegisterClassExA(&wc) == 0) {
        showerrorbox(nullptr);
        return 0;
    }
    return 1;
}

void unregisterWindowClass() {
    UnregisterClassA(kClassName, TULO__hInstance);
}

bool LibraryMain(HINSTANCE hInstance, DWORD reason, void* /*reserved*/) {
    static std::atomic<bool> started{false};
    if (started.exchange(true)) return true;
    if (reason == DLL_PROCESS_ATTACH) {
        TULO__hInstance = hInstance;
        return registerWindowClass() != 0;
    }
    return true;
}

}  // namespace tulo

extern "C" TULO_API int initwindow(int width, int height, const char* title, int left, int top, bool doubleBuffer,
                                   bool closeBehaviour) {
    if (!tulo::LibraryMain(nullptr, DLL_PROCESS_ATTACH, nullptr)) return -1;

    WindowData* wd = new (std::nothrow) WindowData;
    if (wd == nullptr) return -1;
    wd->keyEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    wd->readyEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (wd->keyEvent == nullptr || wd->readyEvent == nullptr) {
        showerrorbox(nullptr);
        DestroyRecord(wd);
        return -1;
    }
    wd->width = width;
    wd->height = height;
    wd->initLeft = left;
    wd->initTop = top;
    wd->title = title != nullptr ? title : "";  // no title: the caption-less window
    // The window thread reads closeBehaviour when the close box is pressed, which
    // may happen as soon as the window is shown: both flags are in place before
    // the thread starts.
    wd->closeBehaviour = closeBehaviour;
    wd->doubleBuffer = doubleBuffer;

    HANDLE thread = CreateThread(nullptr, 0, TULO__ThreadInitWindow, wd, 0, &wd->threadId);
    if (thread == nullptr) {
        showerrorbox(nullptr);
        DestroyRecord(wd);
        return -1;
    }
    HANDLE waits[2] = {thread, wd->readyEvent};
    DWORD which = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    CloseHandle(thread);
    if (which != WAIT_OBJECT_0 + 1) {
        // The thread ended without making the window; it has shown the reason.
        DestroyRecord(wd);
        return -1;
    }

    const int id = TULO__WindowCount;
    TULO__WindowTable.push_back(wd->hWnd);
    TULO__WindowCount = static_cast<int>(TULO__WindowTable.size());
    TULO__CurrentWindow = id;

    // Start state: default settings, then a black active page drawn through the
    // public operations, which all work on the new (current) window.
    graphdefaults();
    setcolor(BLACK);
    line(0, 0, width - 1, height - 1);
    setfillstyle(SOLID_FILL, BLACK);
    bar(0, 0, width - 1, height - 1);
    setcolor(WHITE);
    setfillstyle(SOLID_FILL, WHITE);
    return id;
}

extern "C" TULO_API void initgraph(int* driver, int* mode, const char* /*path*/) {
    int d = driver != nullptr ? *driver : DETECT;
    int m = mode != nullptr ? *mode : 0;
    if (d == DETECT) {
        d = VGA;
        m = VGAHI;
        if (driver != nullptr) *driver = d;
        if (mode != nullptr) *mode = m;
    }
    const ClientSize size = InitgraphSize(d, m);
    initwindow(size.width, size.height, "Windows TULO", 0, 0, false, true);
    if (d < 0 || d > PC3270) TULO__GetWindowDataPtr(nullptr)->errorCode = grInvalidDriver;
}

extern "C" TULO_API void closegraph(int id) {
    if (id == WINDOW_CURRENT) {
        if (TULO__CurrentWindow != WINDOW_NONE) closegraph(TULO__CurrentWindow);
        return;
    }
    if (id == WINDOW_ALL) {
        for (int i = 0; i < TULO__WindowCount; ++i) closegraph(i);
        return;
    }
    if (!IsOpenWindow(id)) return;
    // Returns once the window thread has freed the pages and posted its quit
    // message; the thread then frees the record and ends on its own.
    SendMessageA(TULO__WindowTable[id], WM_DESTROY, 0, 0);
    TULO__WindowTable[id] = nullptr;
    if (id == TULO__CurrentWindow) TULO__CurrentWindow = WINDOW_NONE;
}

extern "C" TULO_API int getcurrentwindow(void) {
    return TULO__CurrentWindow;
}

extern "C" TULO_API void setcurrentwindow(int id) {
    if (IsOpenWindow(id)) TULO__CurrentWindow = id;
}
