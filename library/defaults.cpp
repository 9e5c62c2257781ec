// The default graphics state of a window (graphdefaults, setgraphmode), the
// fixed driver and mode answers kept for the classic interface, the per-window
// result code with its message table, the stored aspect ratio, and delay.
#include <cstdio>

#include "drawing_internal.h"
#include "plat/gdi.h"
#include "plat/kernel.h"
#include "wintulo_internal.h"

using namespace plat;

namespace {

// Texts of the result codes, indexed by the negated code. The interface hands
// out non-const pointers, so the texts live in writable storage of their own.
char kErrorMessages[][40] = {
    "No error",
    "Graphics not installed",
    "Graphics hardware not detected",
    "Device driver not found",
    "Invalid device driver file",
    "Insufficient memory to load driver",
    "Out of memory in scan fill",
    "Out of memory in flood fill",
    "Font file not found",
    "Not enough meory to load font",
    "Invalid mode for selected driver",
    "Graphics error",
    "Graphics I/O error",
    "Invalid font file",
    "Invalid font number",
    "Invalid device number",
};
constexpr int kErrorCount = static_cast<int>(sizeof(kErrorMessages) / sizeof(kErrorMessages[0]));

char kDriverName[] = "EGAVGA";

// Shared by every window and thread: the last text getmodename made.
char modeName[32];

struct ModeRange {
    int lo;
    int hi;
};
constexpr ModeRange kModeRanges[] = {{-1, -1}, {0, 4}, {0, 5}, {0, 1}, {0, 1}, {3, 3},
                                     {0, 1},   {0, 0}, {0, 5}, {0, 2}, {0, 0}};

}  // namespace

extern "C" TULO_API void graphdefaults(void) {
    // The viewport and the background colour are set by their own operations,
    // each under the lock; the rest in one hold of it.
    const WindowData* window = TULO__GetWindowDataPtr(nullptr);
    setviewport(0, 0, window->width, window->height, 0);
    for (int i = 0; i < 16; ++i) TULO__Colors[i] = tulo::kDefaultColors[i];
    setbkcolor(BLACK);
    tulo::Frame frame;
    if (!frame) return;
    WindowData* wd = frame.window();
    {
        std::lock_guard<std::mutex> guard(wd->mouseLock);
        wd->mousePos = POINTS{0, 0};
    }
    wd->refreshing = true;
    wd->fillStyle = SOLID_FILL;
    wd->drawColor = WHITE;
    wd->fillColor = WHITE;
    for (HBRUSH& made : wd->madeBrushes) made = nullptr;
    for (int i = 0; i < PAGE_COUNT; ++i) {
        const HDC page = frame.page(i);
        DeleteObject(SelectObject(page, GetStockObject(WHITE_PEN)));
        DeleteObject(SelectObject(page, GetStockObject(WHITE_BRUSH)));
        SetTextColor(page, TULO__Colors[WHITE]);
    }
    wd->textSettings = TextSettings{DEFAULT_FONT, HORIZ_DIR, 1, LEFT_TEXT, TOP_TEXT};
    wd->multX = wd->divX = wd->multY = wd->divY = 1;
    wd->textAlignMode = 2;  // no alignment applied yet: the next text output applies it
    wd->errorCode = grOk;
    wd->lineStyle = SOLID_LINE;
    wd->lineThickness = NORM_WIDTH;
    wd->activePage = wd->doubleBuffer ? 1 : 0;
    wd->visualPage = 0;
    wd->aspectX = 10000;
    wd->aspectY = 10000;
}

extern "C" TULO_API void setgraphmode(int /*mode*/) {
    TULO__GetWindowDataPtr(nullptr);  // without a window, the message names this call
    graphdefaults();
    cleardevice();
}

extern "C" TULO_API void detectgraph(int* driver, int* mode) {
    if (driver != nullptr) *driver = VGA;
    if (mode != nullptr) *mode = VGAHI;
}

extern "C" TULO_API char* getdrivername(void) {
    return kDriverName;
}

extern "C" TULO_API int getgraphmode(void) {
    return VGAHI;
}

extern "C" TULO_API int getmaxmode(void) {
    return VGAHI;
}

extern "C" TULO_API char* getmodename(int /*mode*/) {
    WindowData* wd = TULO__GetWindowDataPtr(nullptr);
    std::snprintf(modeName, sizeof modeName, "%d*%d VGAHI", wd->width, wd->height);
    return modeName;
}

extern "C" TULO_API void getmoderange(int driver, int* lo, int* hi) {
    tulo::Frame frame;
    if (driver == -1) driver = VGA;
    ModeRange range{-1, -1};
    if (driver > DETECT && driver <= PC3270) {
        range = kModeRanges[driver];
    } else if (frame) {
        frame.window()->errorCode = grInvalidDriver;
    }
    if (lo != nullptr) *lo = range.lo;
    if (hi != nullptr) *hi = range.hi;
}

extern "C" TULO_API int graphresult(void) {
    tulo::Frame frame;
    if (!frame) return grOk;
    const int code = frame.window()->errorCode;
    frame.window()->errorCode = grOk;
    return code;
}

extern "C" TULO_API char* grapherrormsg(int errorcode) {
    if (errorcode > 0 || errorcode <= -kErrorCount) return nullptr;
    return kErrorMessages[-errorcode];
}

extern "C" TULO_API void restorecrtmode(void) {}

extern "C" TULO_API void getaspectratio(int* x, int* y) {
    tulo::Frame frame;
    if (!frame) return;
    if (x != nullptr) *x = frame.window()->aspectX;
    if (y != nullptr) *y = frame.window()->aspectY;
}

extern "C" TULO_API void setaspectratio(int x, int y) {
    tulo::Frame frame;
    if (!frame) return;
    frame.window()->aspectX = x;
    frame.window()->aspectY = y;
}

extern "C" TULO_API void delay(int milliseconds) {
    // A negative time would wrap to an endless wait; it waits not at all.
    if (milliseconds <= 0) {
        Sleep(0);
        return;
    }
    // What was drawn before the wait is shown at once; delay(0), a mere
    // yield in a loop drawing flat out, leaves painting to its pace.
    tulo::PaintNow();
    Sleep(static_cast<DWORD>(milliseconds));
}
