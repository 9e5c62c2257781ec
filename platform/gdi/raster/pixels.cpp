// Single pixels: SetPixelV, SetPixel and GetPixel. They ignore the mix mode
// and are clipped like every other drawing call.
#include "gdi/dc.h"

namespace plat {

using namespace gdi;

BOOL SetPixelV(HDC handle, int x, int y, COLORREF color) {
    DeviceContext* dc = ToDC(handle);
    if (!dc) return FALSE;
    const int dx = x + dc->origin.x;
    const int dy = y + dc->origin.y;
    if (!dc->InClip(dx, dy)) return FALSE;
    dc->Row(dy)[dx] = ToPixel(color & 0xFFFFFF);
    return TRUE;
}

COLORREF SetPixel(HDC handle, int x, int y, COLORREF color) {
    return SetPixelV(handle, x, y, color) ? (color & 0xFFFFFF) : static_cast<COLORREF>(-1);
}

COLORREF GetPixel(HDC handle, int x, int y) {
    DeviceContext* dc = ToDC(handle);
    if (!dc) return CLR_INVALID;
    const int dx = x + dc->origin.x;
    const int dy = y + dc->origin.y;
    if (!dc->InClip(dx, dy)) return CLR_INVALID;
    return ToColorRef(dc->Row(dy)[dx]);
}

}  // namespace plat
