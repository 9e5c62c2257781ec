// Single pixels: SetPixelV, SetPixel and GetPixel. They ignore the mix mode
// and are clipped like every other drawing call.
#include "gdi/dc.h"

namespace plat {

using namespace gdi;

BOOL SetPixelV(HDC handle, int x, int y, COLORREF color) {
    DeviceContext* dc = ToDC(handle);
    if (!dc) return FALSE;
    const DevPoint d = dc->ToDev(x, y);
    if (!dc->InClip(d.x, d.y)) return FALSE;
    dc->Row(static_cast<int>(d.y))[d.x] = ToPixel(color & 0xFFFFFF);
    return TRUE;
}

COLORREF SetPixel(HDC handle, int x, int y, COLORREF color) {
    return SetPixelV(handle, x, y, color) ? (color & 0xFFFFFF) : static_cast<COLORREF>(-1);
}

COLORREF GetPixel(HDC handle, int x, int y) {
    DeviceContext* dc = ToDC(handle);
    if (!dc) return CLR_INVALID;
    const DevPoint d = dc->ToDev(x, y);
    if (!dc->InClip(d.x, d.y)) return CLR_INVALID;
    return ToColorRef(dc->Row(static_cast<int>(d.y))[d.x]);
}

}  // namespace plat
