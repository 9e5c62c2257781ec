// Filled shapes and clearing: bar, bar3d, fillellipse, fillpoly, pieslice,
// sector, floodfill, clearviewport and cleardevice.
//
// The figures fill with the brush selected into the active page. Around each
// fill the page's text colour is switched to the fill colour, so that a
// two-colour pattern brush paints its pattern in it, and then back to the
// drawing colour that text expects; both switches happen inside the lock, so
// the window thread never paints a page in between. The settings they use are
// read inside the lock too.
#include <algorithm>
#include <cmath>
#include "call_site.h"

#include "drawing_internal.h"
#include "plat/gdi.h"
#include "wintulo_internal.h"

using namespace plat;

namespace {

using tulo::BoundsOf;

// The two text colours of the fill bracket.
struct FillColors {
    COLORREF fill;  // converttorgb(fillColor): during the fill
    COLORREF draw;  // converttorgb(drawColor): afterwards
};

FillColors FillColorsOf(const WindowData* wd) {
    return FillColors{static_cast<COLORREF>(converttorgb(wd->fillColor)),
                      static_cast<COLORREF>(converttorgb(wd->drawColor))};
}

// The double nearest to pi / 6.
constexpr double kThirtyDegrees = 0.5235987755982988;

// The rise of a 3-D bar's depth edges: depth * tan(30 degrees), formed in
// extended precision and truncated toward zero.
int DepthRise(int depth) {
    return static_cast<int>(static_cast<long double>(depth) * static_cast<long double>(std::tan(kThirtyDegrees)));
}

void PieFigure(int x, int y, int start, int end, int xradius, int yradius, tulo::CallSite where) {
    WindowData* wd = TULO__GetWindowDataPtr(nullptr, where);
    int left, top, right, bottom;
    tulo::CenterToBox(x, y, xradius, yradius, &left, &top, &right, &bottom);
    tulo::CurveGeometry g = tulo::CurveOf(x, y, xradius, yradius, start, end);
    tulo::SeparateRays(x, y, start, end, xradius, yradius, g);
    tulo::Frame frame(wd);
    if (!frame) return;
    const FillColors colors = FillColorsOf(wd);
    const HDC dc = frame.dc();
    SetTextColor(dc, colors.fill);
    tulo::DrawPie(dc, g);
    SetTextColor(dc, colors.draw);
    frame.Refresh(BoundsOf(left, top, right, bottom, tulo::PenMargin(wd->lineThickness)));
}

static_assert(sizeof(POINT) == 2 * sizeof(int) && alignof(POINT) == alignof(int),
              "point lists are read in place as the platform's POINT array");

}  // namespace

extern "C" TULO_API void bar(int left, int top, int right, int bottom) {
    WindowData* wd = TULO__GetWindowDataPtr(nullptr);
    tulo::OrderCorners(left, top, right, bottom);  // reversed corners fill the same bar
    const RECT rect{left, top, right, bottom};
    tulo::Frame frame(wd);
    if (!frame) return;
    const FillColors colors = FillColorsOf(wd);
    const HDC dc = frame.dc();
    SetTextColor(dc, colors.fill);
    FillRect(dc, &rect, static_cast<HBRUSH>(GetCurrentObject(dc, OBJ_BRUSH)));
    SetTextColor(dc, colors.draw);
    frame.Refresh(BoundsOf(left, top, right, bottom));
}

extern "C" TULO_API void bar3d(int left, int top, int right, int bottom, int depth, int topflag) {
    WindowData* wd = TULO__GetWindowDataPtr(nullptr);
    tulo::OrderCorners(left, top, right, bottom);  // reversed corners draw the same bar
    const int d = DepthRise(depth);
    const int backRight = tulo::AddSat(right, depth);
    const int backLeft = tulo::AddSat(left, depth);
    const int backTop = tulo::AddSat(top, -d);
    const int backBottom = tulo::AddSat(bottom, -d);
    const POINT side[4] = {{right, bottom}, {backRight, backBottom}, {backRight, backTop}, {right, top}};
    const POINT lid[3] = {{backRight, backTop}, {backLeft, backTop}, {left, top}};
    tulo::Frame frame(wd);
    if (!frame) return;
    const FillColors colors = FillColorsOf(wd);
    const HDC dc = frame.dc();
    SetTextColor(dc, colors.fill);
    Rectangle(dc, left, top, right, bottom);
    SetTextColor(dc, colors.draw);
    if (depth != 0) Polyline(dc, side, 4);
    if (topflag != 0) Polyline(dc, lid, 3);
    // Front face and back edges together, whatever the signs of the corners and the depth.
    const int minX = std::min({left, right, backLeft, backRight});
    const int maxX = std::max({left, right, backLeft, backRight});
    const int minY = std::min({top, bottom, backTop, backBottom});
    const int maxY = std::max({top, bottom, backTop, backBottom});
    frame.Refresh(BoundsOf(minX, minY, maxX, maxY, tulo::PenMargin(wd->lineThickness)));
}

extern "C" TULO_API void fillellipse(int x, int y, int xradius, int yradius) {
    WindowData* wd = TULO__GetWindowDataPtr(nullptr);
    int left, top, right, bottom;
    tulo::CenterToBox(x, y, xradius, yradius, &left, &top, &right, &bottom);
    const Box64 box = tulo::BoxOf(x, y, xradius, yradius);
    tulo::Frame frame(wd);
    if (!frame) return;
    const FillColors colors = FillColorsOf(wd);
    const HDC dc = frame.dc();
    SetTextColor(dc, colors.fill);
    tulo::DrawEllipse(dc, box);
    SetTextColor(dc, colors.draw);
    frame.Refresh(BoundsOf(left, top, right, bottom, tulo::PenMargin(wd->lineThickness)));
}

extern "C" TULO_API void fillpoly(int n, const int* points) {
    WindowData* wd = TULO__GetWindowDataPtr(nullptr);
    tulo::Frame frame(wd);
    if (!frame) return;
    const FillColors colors = FillColorsOf(wd);
    const HDC dc = frame.dc();
    SetTextColor(dc, colors.fill);
    // Fewer than two points, or none given, paint nothing.
    if (n >= 2 && points != nullptr) Polygon(dc, reinterpret_cast<const POINT*>(points), n);
    SetTextColor(dc, colors.draw);
    frame.RefreshAll();
}

extern "C" TULO_API void pieslice(int x, int y, int start, int end, int radius) {
    PieFigure(x, y, start, end, radius, radius, tulo::CallSite::current());
}

extern "C" TULO_API void sector(int x, int y, int start, int end, int xradius, int yradius) {
    PieFigure(x, y, start, end, xradius, yradius, tulo::CallSite::current());
}

extern "C" TULO_API void floodfill(int x, int y, int border) {
    WindowData* wd = TULO__GetWindowDataPtr(nullptr);
    const COLORREF borderRgb = static_cast<COLORREF>(converttorgb(border));
    tulo::Frame frame(wd);
    if (!frame) return;
    const FillColors colors = FillColorsOf(wd);
    const HDC dc = frame.dc();
    SetTextColor(dc, colors.fill);
    FloodFill(dc, x, y, borderRgb);
    SetTextColor(dc, colors.draw);
    frame.RefreshAll();
}

extern "C" TULO_API void clearviewport(void) {
    WindowData* wd = TULO__GetWindowDataPtr(nullptr);
    tulo::Frame frame(wd);
    if (!frame) return;
    const COLORREF bk = static_cast<COLORREF>(converttorgb(wd->bkColor));
    const ViewportSettings& v = wd->viewport;
    // Through the page's origin this is exactly the viewport, right column and
    // bottom row excluded as in its clip region.
    const RECT rect{0, 0, tulo::Saturate(static_cast<std::int64_t>(v.right) - v.left),
                    tulo::Saturate(static_cast<std::int64_t>(v.bottom) - v.top)};
    const HDC dc = frame.dc();
    const HBRUSH brush = CreateSolidBrush(bk);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
    MoveToEx(dc, 0, 0, nullptr);
    frame.RefreshAll();
}

extern "C" TULO_API void cleardevice(void) {
    WindowData* wd = TULO__GetWindowDataPtr(nullptr);
    tulo::Frame frame(wd);
    if (!frame) return;
    const COLORREF bk = static_cast<COLORREF>(converttorgb(wd->bkColor));
    const HDC dc = frame.dc();
    POINT corner{0, 0};  // the page's top-left pixel, in viewport coordinates
    DPtoLP(dc, &corner, 1);
    const RECT rect{corner.x, corner.y, tulo::AddSat(corner.x, wd->width), tulo::AddSat(corner.y, wd->height)};
    // Lift the clip region for the fill. Only a region that was really copied
    // is put back: reinstalling a failed copy would clip all later drawing away.
    const HRGN saved = CreateRectRgn(0, 0, 0, 0);
    const bool clipped = saved != nullptr && GetClipRgn(dc, saved) == 1;
    if (clipped) SelectClipRgn(dc, nullptr);
    const HBRUSH brush = CreateSolidBrush(bk);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
    MoveToEx(dc, corner.x, corner.y, nullptr);
    if (clipped) SelectClipRgn(dc, saved);
    if (saved != nullptr) DeleteObject(saved);
    frame.RefreshAll();
}
