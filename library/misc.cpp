// The viewport, the current position and the window metrics.
//
// The viewport lives in every page device context as its viewport origin and,
// with clipping on, its clip region, so the primitives pass their viewport
// coordinates to the platform unchanged. All four pages always carry the same
// viewport; each page keeps a current position of its own.
#include "drawing_internal.h"
#include "plat/gdi.h"
#include "plat/windowing.h"
#include "wintulo_internal.h"

using namespace plat;

extern "C" TULO_API void setviewport(int left, int top, int right, int bottom, int clip) {
    WindowData* wd = TULO__GetWindowDataPtr(nullptr);
    // Rectangle regions hold x in [left, right) and y in [top, bottom), page pixels.
    const HRGN region = clip != 0 ? CreateRectRgn(left, top, right, bottom) : nullptr;
    {
        tulo::Frame frame(wd);
        if (frame) {
            // Stored only together with the pages, so the record never
            // describes a viewport the pages do not carry.
            wd->viewport = ViewportSettings{left, top, right, bottom, clip};
            for (int i = 0; i < PAGE_COUNT; ++i) {
                const HDC dc = frame.page(i);
                SelectClipRgn(dc, region);
                SetViewportOrgEx(dc, left, top, nullptr);
                MoveToEx(dc, 0, 0, nullptr);
            }
        }
    }
    if (region != nullptr) DeleteObject(region);  // the pages keep their own copies
}

extern "C" TULO_API void getviewsettings(ViewportSettings* settings) {
    tulo::Frame frame;
    if (!frame || settings == nullptr) return;
    *settings = frame.window()->viewport;
}

extern "C" TULO_API void moveto(int x, int y) {
    tulo::Frame frame;
    if (frame) MoveToEx(frame.dc(), x, y, nullptr);
}

extern "C" TULO_API void moverel(int dx, int dy) {
    tulo::Frame frame;
    if (!frame) return;
    POINT p{0, 0};
    GetCurrentPositionEx(frame.dc(), &p);
    MoveToEx(frame.dc(), tulo::AddSat(p.x, dx), tulo::AddSat(p.y, dy), nullptr);
}

namespace {

// The active page's current position; (0, 0) if the lock was not obtained.
POINT CurrentPosition(tulo::CallSite where = tulo::CallSite::current()) {
    POINT p{0, 0};
    tulo::Frame frame(where);
    if (frame) GetCurrentPositionEx(frame.dc(), &p);
    return p;
}

}  // namespace

extern "C" TULO_API int getx(void) {
    return CurrentPosition().x;
}

extern "C" TULO_API int gety(void) {
    return CurrentPosition().y;
}

extern "C" TULO_API void getarccoords(ArcCoordinates* arc) {
    tulo::Frame frame;
    if (!frame || arc == nullptr) return;
    *arc = frame.window()->arcCoords;
}

extern "C" TULO_API int getmaxx(void) {
    return TULO__GetWindowDataPtr(nullptr)->width - 1;
}

extern "C" TULO_API int getmaxy(void) {
    return TULO__GetWindowDataPtr(nullptr)->height - 1;
}

extern "C" TULO_API int getmaxwidth(void) {
    return GetSystemMetrics(SM_CXSCREEN) - 2 * GetSystemMetrics(SM_CXDLGFRAME);
}

extern "C" TULO_API int getmaxheight(void) {
    return GetSystemMetrics(SM_CYSCREEN) - GetSystemMetrics(SM_CYCAPTION) - 2 * GetSystemMetrics(SM_CYDLGFRAME);
}

extern "C" TULO_API int getwindowwidth(void) {
    return TULO__GetWindowDataPtr(nullptr)->width + 2 * GetSystemMetrics(SM_CXDLGFRAME);
}

extern "C" TULO_API int getwindowheight(void) {
    // The caption is counted even for a window opened without a title.
    return TULO__GetWindowDataPtr(nullptr)->height + GetSystemMetrics(SM_CYCAPTION) +
           2 * GetSystemMetrics(SM_CYDLGFRAME);
}
