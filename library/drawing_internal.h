// Helpers shared by the graphics-state modules (colours, pens, fills, viewport)
// and the primitives: the dash tables and pen making, the colour read-back,
// the arc geometry, and the saturating arithmetic that keeps coordinate sums
// of extreme arguments defined.
#pragma once

#include <climits>
#include <cstdint>
#include "call_site.h"

#include "plat/gdi.h"
#include "plat/types.h"
#include "tulo.h"

struct WindowData;

namespace tulo {

class Frame;

// A pen's dash table: count lengths in use (1 to 16), dash first, then gap,
// dash, ...; lengths in pixels, not scaled by the pen width.
struct DashTable {
    plat::DWORD count;
    plat::DWORD lengths[16];
};

// The built-in tables of line styles 0 to 3.
extern const DashTable SOLID;
extern const DashTable DOTTED;
extern const DashTable CENTER;
extern const DashTable DASHED;

// The dash table of a 16-bit user line pattern (low 16 bits of pattern; bit 0
// is the first pixel). Starts with the dash holding the lowest set bit; leading
// zero bits are moved to the end of the period. A non-zero pattern gives an
// even count of lengths adding up to 16; pattern 0 gives {0, 16}.
DashTable CreateUserStyle(unsigned pattern);

// Remakes the pens of all four pages of the current window from its drawing
// colour and line settings (a geometric pen with square caps, bevel joins and
// the style's dash table). Takes the window's lock by itself.
void CreateNewPen(tulo::CallSite where = tulo::CallSite::current());

// One new pen per page, as CreateNewPen makes them; a pen that could not be
// made is null.
struct PenSet {
    plat::HPEN pen[PAGE_COUNT];
};
PenSet MakePens(const WindowData* wd);
// Selects the pens into the four pages, destroying the pens they replace; the
// caller holds the frame's lock. The pages own the pens afterwards.
void SelectPens(const Frame& frame, const PenSet& pens);
// Destroys pens that were never selected.
void DeletePens(const PenSet& pens);
// Whether the pages still hold the pens made from the window's current colour
// and line settings, so that making them again would change nothing; the
// caller holds the frame's lock.
bool PensCurrent(const Frame& frame);

// The colour value of an RGB value read from a page: the lowest palette index
// holding it, else the RGB value marked with bits 24 and 25.
int ColorFromRGB(plat::COLORREF rgb);
// The default palette, the one graphdefaults writes: RGB values of indexes 0 to 15.
extern const plat::COLORREF kDefaultColors[16];

// The bounding box of the ellipse with centre (x, y) and radii (rx, ry).
void CenterToBox(int x, int y, int rx, int ry, int* left, int* top, int* right, int* bottom);

// The points of angles start and end (whole degrees, counterclockwise from the
// positive x axis) on the ellipse of centre (x, y) and radii (rx, ry):
// (x + rx cos a, y - ry sin a), each term truncated toward zero. The angle is
// converted and the products are formed in 80-bit extended precision, so the
// results do not depend on double rounding of s * pi.
void ArcEndPoints(int x, int y, int rx, int ry, int start, int end, int* xs, int* ys, int* xe, int* ye);

// The box and end points of a curve as the platform draws it: in 64 bits, so
// that a figure whose box leaves the int range keeps its centre and shape
// (CenterToBox and ArcEndPoints saturate; these are exact).
struct CurveGeometry {
    plat::Box64 box;
    plat::Point64 start, end;
};
CurveGeometry CurveOf(int x, int y, int rx, int ry, int start, int end);
// The box alone, in 64 bits.
plat::Box64 BoxOf(int x, int y, int rx, int ry);
// Truncation can put the end points of two different angles on one ray
// (angles 0 and 1 at radius 5 give (x + 5, y) and (x + 4, y)), which the
// platform draws as the whole ellipse. Unless the angles really name one ray
// (they differ by whole turns), the points are taken again far out along the
// true rays, so an arc or pie is the thin one between them.
void SeparateRays(int x, int y, int start, int end, int rx, int ry, CurveGeometry& g);
// The figure's calls: the int forms of the platform when the box fits an
// int, the 64-bit forms otherwise.
void DrawArc(plat::HDC dc, const CurveGeometry& g);
void DrawEllipse(plat::HDC dc, const plat::Box64& box);
void DrawPie(plat::HDC dc, const CurveGeometry& g);

// Clamps a wide intermediate result to int.
constexpr int Saturate(std::int64_t v) {
    return v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : static_cast<int>(v));
}
// a + b without overflow.
constexpr int AddSat(int a, int b) {
    return Saturate(static_cast<std::int64_t>(a) + b);
}

// The refresh rectangle (right and bottom exclusive) of the figure whose
// extreme coordinates are (x1, y1) and (x2, y2), in either order, widened by
// margin pixels on every side.
constexpr plat::RECT BoundsOf(int x1, int y1, int x2, int y2, int margin = 0) {
    const int left = x1 < x2 ? x1 : x2;
    const int right = x1 < x2 ? x2 : x1;
    const int top = y1 < y2 ? y1 : y2;
    const int bottom = y1 < y2 ? y2 : y1;
    return plat::RECT{AddSat(left, -margin), AddSat(top, -margin), AddSat(right, margin + 1),
                      AddSat(bottom, margin + 1)};
}

// Puts two corners in order: left <= right, top <= bottom. Figures given by
// two corners draw their normalised form, whichever corners the caller named.
constexpr void OrderCorners(int& left, int& top, int& right, int& bottom) {
    if (left > right) {
        const int t = left;
        left = right;
        right = t;
    }
    if (top > bottom) {
        const int t = top;
        top = bottom;
        bottom = t;
    }
}

// How far a stroke of a pen of the given width reaches beyond its ideal path:
// the corner of a square cap on a diagonal lies w * sqrt(2) / 2 away along an
// axis (46341 / 65536 is just above sqrt(2) / 2), and one pixel more for the
// sampling. The refresh rectangles of pen figures are widened by it, so wide
// strokes reach the screen at once, whatever their angle.
constexpr int PenMargin(int thickness) {
    return thickness > 1 ? static_cast<int>((static_cast<std::int64_t>(thickness) * 46341 + 65535) / 65536) + 1 : 0;
}

}  // namespace tulo
