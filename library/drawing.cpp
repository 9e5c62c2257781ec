// Arc geometry and the unfilled figures: the bounding box of a centre and two
// radii, the end points of an arc in whole degrees, and line, lineto, linerel,
// rectangle, drawpoly, circle, arc, ellipse, putpixel and getdisplaycolor.
//
// Each primitive computes what needs no lock first, then draws on the active
// page inside the drawing-operation frame with the pen, write mode, viewport
// origin and clip region that the graphics-state functions put into the page,
// and asks for the changed rectangle to be shown.
#include <algorithm>
#include <climits>
#include <cmath>

#include "drawing_internal.h"
#include "plat/gdi.h"
#include "wintulo_internal.h"

using namespace plat;

namespace tulo {

void CenterToBox(int x, int y, int rx, int ry, int* left, int* top, int* right, int* bottom) {
    *left = Saturate(static_cast<std::int64_t>(x) - rx);
    *top = Saturate(static_cast<std::int64_t>(y) - ry);
    *right = AddSat(x, rx);
    *bottom = AddSat(y, ry);
}

namespace {

// The double nearest to pi, widened exactly.
constexpr long double kPi = 3.141592653589793;

// Degrees to radians: the product and the quotient are formed in extended
// precision and rounded to double once.
double Radians(int degrees) {
    return static_cast<double>(static_cast<long double>(degrees) * kPi / 180.0L);
}

// radius * f, formed in extended precision and truncated toward zero.
std::int64_t Term(int radius, double f) {
    return static_cast<std::int64_t>(static_cast<long double>(radius) * static_cast<long double>(f));
}

}  // namespace

void ArcEndPoints(int x, int y, int rx, int ry, int start, int end, int* xs, int* ys, int* xe, int* ye) {
    const CurveGeometry g = CurveOf(x, y, rx, ry, start, end);
    *xs = Saturate(g.start.x);
    *ys = Saturate(g.start.y);
    *xe = Saturate(g.end.x);
    *ye = Saturate(g.end.y);
}

Box64 BoxOf(int x, int y, int rx, int ry) {
    const std::int64_t cx = x, cy = y;
    return Box64{cx - rx, cy - ry, cx + rx, cy + ry};
}

CurveGeometry CurveOf(int x, int y, int rx, int ry, int start, int end) {
    const double a = Radians(start);
    const double b = Radians(end);
    const std::int64_t cx = x, cy = y;
    return CurveGeometry{BoxOf(x, y, rx, ry), Point64{cx + Term(rx, std::cos(a)), cy - Term(ry, std::sin(a))},
                         Point64{cx + Term(rx, std::cos(b)), cy - Term(ry, std::sin(b))}};
}

void SeparateRays(int x, int y, int start, int end, int rx, int ry, CurveGeometry& g) {
    if (rx == 0 || ry == 0) return;
    const std::int64_t sx = g.start.x - x, sy = g.start.y - y, ex = g.end.x - x, ey = g.end.y - y;
    const bool oneRay = sx * ey - sy * ex == 0 && sx * ex + sy * ey >= 0;
    if (!oneRay || (static_cast<std::int64_t>(end) - start) % 360 == 0) return;
    const double scale =
        std::ldexp(1.0, 24) / std::max(std::abs(static_cast<double>(rx)), std::abs(static_cast<double>(ry)));
    const CurveGeometry far =
        CurveOf(0, 0, static_cast<int>(std::lround(rx * scale)), static_cast<int>(std::lround(ry * scale)), start, end);
    g.start = Point64{x + far.start.x, y + far.start.y};
    g.end = Point64{x + far.end.x, y + far.end.y};
}

namespace {

bool FitsInt(std::int64_t v) {
    return v >= INT_MIN && v <= INT_MAX;
}
bool FitsInt(const Box64& b) {
    return FitsInt(b.left) && FitsInt(b.top) && FitsInt(b.right) && FitsInt(b.bottom);
}
bool FitsInt(const Point64& p) {
    return FitsInt(p.x) && FitsInt(p.y);
}

}  // namespace

void DrawArc(HDC dc, const CurveGeometry& g) {
    if (FitsInt(g.box) && FitsInt(g.start) && FitsInt(g.end)) {
        Arc(dc, static_cast<int>(g.box.left), static_cast<int>(g.box.top), static_cast<int>(g.box.right),
            static_cast<int>(g.box.bottom), static_cast<int>(g.start.x), static_cast<int>(g.start.y),
            static_cast<int>(g.end.x), static_cast<int>(g.end.y));
    } else {
        Arc64(dc, g.box, g.start, g.end);
    }
}

void DrawEllipse(HDC dc, const Box64& box) {
    if (FitsInt(box)) {
        Ellipse(dc, static_cast<int>(box.left), static_cast<int>(box.top), static_cast<int>(box.right),
                static_cast<int>(box.bottom));
    } else {
        Ellipse64(dc, box);
    }
}

void DrawPie(HDC dc, const CurveGeometry& g) {
    if (FitsInt(g.box) && FitsInt(g.start) && FitsInt(g.end)) {
        Pie(dc, static_cast<int>(g.box.left), static_cast<int>(g.box.top), static_cast<int>(g.box.right),
            static_cast<int>(g.box.bottom), static_cast<int>(g.start.x), static_cast<int>(g.start.y),
            static_cast<int>(g.end.x), static_cast<int>(g.end.y));
    } else {
        Pie64(dc, g.box, g.start, g.end);
    }
}

}  // namespace tulo

namespace {

using tulo::BoundsOf;

static_assert(sizeof(POINT) == 2 * sizeof(int) && alignof(POINT) == alignof(int),
              "point lists are read in place as the platform's POINT array");

// The caller's point list (n pairs of x, y) as the platform's points.
const POINT* AsPoints(const int* points) {
    return reinterpret_cast<const POINT*>(points);
}

}  // namespace

extern "C" TULO_API void line(int x1, int y1, int x2, int y2) {
    tulo::Frame frame;
    if (!frame) return;
    const HDC dc = frame.dc();
    POINT old{0, 0};
    MoveToEx(dc, x1, y1, &old);
    LineTo(dc, x2, y2);
    MoveToEx(dc, old.x, old.y, nullptr);
    frame.Refresh(BoundsOf(x1, y1, x2, y2, tulo::PenMargin(frame.window()->lineThickness)));
}

extern "C" TULO_API void lineto(int x, int y) {
    tulo::Frame frame;
    if (!frame) return;
    POINT p{0, 0};
    GetCurrentPositionEx(frame.dc(), &p);
    LineTo(frame.dc(), x, y);
    frame.Refresh(BoundsOf(p.x, p.y, x, y, tulo::PenMargin(frame.window()->lineThickness)));
}

extern "C" TULO_API void linerel(int dx, int dy) {
    tulo::Frame frame;
    if (!frame) return;
    POINT p{0, 0};
    GetCurrentPositionEx(frame.dc(), &p);
    const int x = tulo::AddSat(p.x, dx);
    const int y = tulo::AddSat(p.y, dy);
    LineTo(frame.dc(), x, y);
    frame.Refresh(BoundsOf(p.x, p.y, x, y, tulo::PenMargin(frame.window()->lineThickness)));
}

extern "C" TULO_API void rectangle(int left, int top, int right, int bottom) {
    // A closed outline through the four corners: the right column and the
    // bottom row are part of it. Reversed corners draw the same outline.
    tulo::OrderCorners(left, top, right, bottom);
    const POINT corners[5] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}, {left, top}};
    tulo::Frame frame;
    if (!frame) return;
    Polyline(frame.dc(), corners, 5);
    frame.Refresh(BoundsOf(left, top, right, bottom, tulo::PenMargin(frame.window()->lineThickness)));
}

extern "C" TULO_API void drawpoly(int n, const int* points) {
    tulo::Frame frame;
    if (!frame) return;
    // Fewer than two points, or none given, draw nothing.
    if (n >= 2 && points != nullptr) Polyline(frame.dc(), AsPoints(points), n);
    frame.RefreshAll();
}

extern "C" TULO_API void circle(int x, int y, int radius) {
    int left, top, right, bottom;
    tulo::CenterToBox(x, y, radius, radius, &left, &top, &right, &bottom);
    // Equal start and end points, (x + radius, y): the whole ellipse.
    const Box64 box = tulo::BoxOf(x, y, radius, radius);
    const tulo::CurveGeometry g{box, Point64{box.right, y}, Point64{box.right, y}};
    tulo::Frame frame;
    if (!frame) return;
    tulo::DrawArc(frame.dc(), g);
    frame.Refresh(BoundsOf(left, top, right, bottom, tulo::PenMargin(frame.window()->lineThickness)));
}

extern "C" TULO_API void arc(int x, int y, int start, int end, int radius) {
    WindowData* wd = TULO__GetWindowDataPtr(nullptr);
    int left, top, right, bottom;
    tulo::CenterToBox(x, y, radius, radius, &left, &top, &right, &bottom);
    // The end points as ArcEndPoints gives them: the exact ones, saturated.
    tulo::CurveGeometry g = tulo::CurveOf(x, y, radius, radius, start, end);
    const int xs = tulo::Saturate(g.start.x), ys = tulo::Saturate(g.start.y);
    const int xe = tulo::Saturate(g.end.x), ye = tulo::Saturate(g.end.y);
    tulo::SeparateRays(x, y, start, end, radius, radius, g);
    tulo::Frame frame(wd);
    if (!frame) return;
    tulo::DrawArc(frame.dc(), g);
    wd->arcCoords = ArcCoordinates{{x}, {y}, {xs}, {ys}, {xe}, {ye}};
    frame.Refresh(BoundsOf(left, top, right, bottom, tulo::PenMargin(wd->lineThickness)));
}

extern "C" TULO_API void ellipse(int x, int y, int start, int end, int xradius, int yradius) {
    int left, top, right, bottom;
    tulo::CenterToBox(x, y, xradius, yradius, &left, &top, &right, &bottom);
    tulo::CurveGeometry g = tulo::CurveOf(x, y, xradius, yradius, start, end);
    tulo::SeparateRays(x, y, start, end, xradius, yradius, g);
    tulo::Frame frame;
    if (!frame) return;
    tulo::DrawArc(frame.dc(), g);
    frame.Refresh(BoundsOf(left, top, right, bottom, tulo::PenMargin(frame.window()->lineThickness)));
}

extern "C" TULO_API void putpixel(int x, int y, int color) {
    const COLORREF rgb = static_cast<COLORREF>(converttorgb(color));
    tulo::Frame frame;
    if (!frame) return;
    SetPixelV(frame.dc(), x, y, rgb);
    frame.Refresh(BoundsOf(x, y, x, y));
}

extern "C" TULO_API int getdisplaycolor(int color) {
    const int old = getpixel(0, 0);
    putpixel(0, 0, color);
    const int result = getpixel(0, 0);
    // An unreadable (0, 0) is also unwritable: the restore then changes nothing.
    if (old != -1) putpixel(0, 0, old);
    return result;
}
