// Flood fill: FloodFill and ExtFloodFill.
//
// A scanline fill without recursion: runs of fillable pixels are painted with
// the brush (the mix mode plays no part) and seeds for the rows above and
// below go on an explicit stack. A visited mask over the clip rectangle (one
// bit per pixel, reused per context) keeps a brush whose colours look
// fillable from being filled twice. Neighbours are the four edge neighbours.
#include <algorithm>

#include "gdi/dc.h"
#include "gdi/raster/paint.h"

namespace plat {

using namespace gdi;
using namespace gdi::raster;

BOOL ExtFloodFill(HDC handle, int x, int y, COLORREF color, UINT type) {
    DeviceContext* dc = ToDC(handle);
    if (!dc || (type != FLOODFILLBORDER && type != FLOODFILLSURFACE)) return FALSE;
    const DevPoint start = dc->ToDev(x, y);
    if (!dc->InClip(start.x, start.y)) return FALSE;
    const int sx = static_cast<int>(start.x), sy = static_cast<int>(start.y);
    const std::uint32_t key = ToPixel(color & 0xFFFFFF);
    const bool border = type == FLOODFILLBORDER;
    auto fillable = [&](std::uint32_t px) { return border ? (px & 0x00FFFFFFu) != key : (px & 0x00FFFFFFu) == key; };
    if (!fillable(dc->Row(sy)[sx])) return FALSE;

    const RECT c = dc->clip;
    const int w = c.right - c.left, h = c.bottom - c.top;
    const std::size_t bits = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    dc->marks.assign((bits + 63) / 64, 0);
    auto bit = [&](int px, int py) { return static_cast<std::size_t>(py - c.top) * w + (px - c.left); };
    auto visited = [&](int px, int py) {
        const std::size_t b = bit(px, py);
        return (dc->marks[b >> 6] >> (b & 63)) & 1;
    };
    auto mark = [&](int px, int py) {
        const std::size_t b = bit(px, py);
        dc->marks[b >> 6] |= std::uint64_t{1} << (b & 63);
    };
    auto open = [&](int px, int py) { return !visited(px, py) && fillable(dc->Row(py)[px]); };

    const Paint paint = BrushPaint(*dc, *dc->brush, R2_COPYPEN);
    std::vector<int>& stack = dc->ints;
    stack.clear();
    stack.push_back(sx);
    stack.push_back(sy);
    while (!stack.empty()) {
        const int py = stack.back();
        stack.pop_back();
        const int px = stack.back();
        stack.pop_back();
        if (!open(px, py)) continue;
        int x0 = px, x1 = px + 1;
        while (x0 > c.left && open(x0 - 1, py)) --x0;
        while (x1 < c.right && open(x1, py)) ++x1;
        for (int i = x0; i < x1; ++i) mark(i, py);
        // Seeds: the first pixel of every open run next to [x0, x1).
        for (int ny : {py - 1, py + 1}) {
            if (ny < c.top || ny >= c.bottom) continue;
            bool inRun = false;
            for (int i = x0; i < x1; ++i) {
                const bool o = open(i, ny);
                if (o && !inRun) {
                    stack.push_back(i);
                    stack.push_back(ny);
                }
                inRun = o;
            }
        }
        if (!paint.nothing) paint.Run(py, x0, x1);
    }
    return TRUE;
}

BOOL FloodFill(HDC dc, int x, int y, COLORREF border) {
    return ExtFloodFill(dc, x, y, border, FLOODFILLBORDER);
}

}  // namespace plat
