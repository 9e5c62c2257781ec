// The rasterizer on memory device contexts: pens and dash tables, caps and
// joins, boxes of figures, arcs, polygons, flood fill, brushes, mix modes,
// clipping with a viewport origin, and the fast paths against the general
// reference path on a random scene.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "../platform/gdi/raster/fast_paths.h"
#include "plat/gdi.h"

namespace {

using namespace plat;

// kGrey is the page background and the colour every test treats as untouched; Count and Row match
// colours exactly, so a pixel off by one in any channel does not count.
constexpr COLORREF kGrey = RGB(50, 50, 50);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// A memory DC on a w x h page filled with grey.
class Page {
  public:
    // The new bitmap is selected into the context, and the bitmap it replaces is kept in old_ so
    // the destructor can put it back.
    Page(int w, int h) : w_(w), h_(h) {
        dc_ = CreateCompatibleDC(nullptr);
        bm_ = CreateCompatibleBitmap(nullptr, w, h);
        old_ = SelectObject(dc_, bm_);
        Clear(kGrey);
    }
    // The stock pen and brush go in first, so any pen or brush a test left selected loses its hold
    // here; a deleted object stays alive while it is selected, as
    // SelectedObjectsOutliveDeleteObject shows. The original bitmap is restored before bm_ is
    // deleted, so bm_ is no longer selected when it is deleted.
    ~Page() {
        SelectObject(dc_, GetStockObject(BLACK_PEN));
        SelectObject(dc_, GetStockObject(WHITE_BRUSH));
        SelectObject(dc_, old_);
        DeleteObject(bm_);
        DeleteDC(dc_);
    }
    HDC dc() const { return dc_; }
    void Clear(COLORREF c) {
        HBRUSH b = CreateSolidBrush(c);
        RECT r{0, 0, w_, h_};
        POINT o;
        // The viewport origin is set to 0, 0 for the fill, so the box covers the whole page even
        // after a test has moved the origin. The old origin is put back afterwards.
        SetViewportOrgEx(dc_, 0, 0, &o);
        FillRect(dc_, &r, b);
        SetViewportOrgEx(dc_, o.x, o.y, nullptr);
        DeleteObject(b);
    }
    // Page pixel, ignoring clip and origin.
    COLORREF At(int x, int y) const {
        // Each call copies the whole bitmap, so At, Row and Count always see every drawing call
        // made so far.
        std::vector<std::uint32_t> px = Pixels();
        std::uint32_t p = px[static_cast<std::size_t>(y) * w_ + x];
        // Pixels are 32-bit words laid out as 0x00RRGGBB. This turns one back into a COLORREF so
        // it can be compared with RGB(...) values.
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    std::vector<std::uint32_t> Pixels() const {
        std::vector<std::uint32_t> px(static_cast<std::size_t>(w_) * h_);
        // The bitmap has four bytes per pixel and its rows run in order from y = 0, so pixel (x,
        // y) lands at index y * w + x.
        GetBitmapBits(bm_, static_cast<LONG>(px.size() * 4), px.data());
        return px;
    }
    int Count(COLORREF c) const {
        int n = 0;
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) n += At(x, y) == c;
        return n;
    }
    // Lit pixels of row y from x0, as a string of '1' (colour c) and '0'.
    std::string Row(int y, int x0, int n, COLORREF c) const {
        std::string s;
        // For example, Row(3, 0, 8, kBlue) yields "00011000" when only x = 3 and 4 of row 3 are
        // blue.
        for (int x = x0; x < x0 + n; ++x) s += At(x, y) == c ? '1' : '0';
        return s;
    }
    int w() const { return w_; }
    int h() const { return h_; }

  private:
    int w_, h_;
    HDC dc_;
    HBITMAP bm_;
    HGDIOBJ old_;
};

// Selects a pen for the scope and deletes it afterwards.
struct PenScope {
    // old comes from SelectObject, so the destructor puts back whatever the context held before.
    PenScope(HDC dc, HPEN pen) : dc(dc), pen(pen) { old = SelectObject(dc, pen); }
    ~PenScope() {
        // The pen is deselected before it is deleted so that DeleteObject frees it at once; a
        // selected pen would only be marked and would live on in the context.
        SelectObject(dc, old);
        DeleteObject(pen);
    }
    HDC dc;
    HPEN pen;
    HGDIOBJ old;
};

HPEN GeometricPen(int width, COLORREF c, DWORD cap, DWORD join, std::vector<DWORD> dashes = {}) {
    LOGBRUSH lb{BS_SOLID, c, 0};
    // Cap and join are OR-ed into the style as given. An empty table makes a solid pen with no
    // table and a count of zero; otherwise the style is PS_USERSTYLE and the table gives the dash
    // lengths.
    DWORD style = PS_GEOMETRIC | cap | join | (dashes.empty() ? PS_SOLID : PS_USERSTYLE);
    return ExtCreatePen(style, static_cast<DWORD>(width), &lb, static_cast<DWORD>(dashes.size()),
                        dashes.empty() ? nullptr : dashes.data());
}

// First differing pixel of two pages, or "" when equal.
std::string FirstDifference(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b, int w) {
    // Compares index by index over the length of a, so b must be at least as long. Index i maps to
    // x = i % w and y = i / w; for example, i = 85 with w = 80 gives (5, 1).
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) {
            return "(" + std::to_string(i % w) + ", " + std::to_string(i / w) + "): " + std::to_string(a[i]) + " vs " +
                   std::to_string(b[i]);
        }
    }
    return "";
}

TEST(GdiPens, DashTablesLightOnePixelPerPatternBit) {
    // Dash tables as the library builds them from 16-bit user patterns: with
    // square caps each table lights exactly the pattern's bits, rotated so
    // that the first lit bit comes first.
    struct Case {
        std::uint16_t pattern;
        std::vector<DWORD> table;
    };
    const Case cases[] = {
        {0xFFFF, {15, 1}},
        {0x00FF, {7, 9}},
        {0xFF00, {7, 9}},
        {0x5555, {0, 2, 0, 2, 0, 2, 0, 2, 0, 2, 0, 2, 0, 2, 0, 2}},
        {0xAAAA, {0, 2, 0, 2, 0, 2, 0, 2, 0, 2, 0, 2, 0, 2, 0, 2}},
        {0x0F0F, {3, 5, 3, 5}},
        {0x8001, {0, 15, 0, 1}},
        {0x0001, {0, 16}},  // what the zero pattern's table (0, 16) lights
    };
    for (const Case& c : cases) {
        // The page is 40 pixels wide, which leaves 8 pixels past the line's end for the check that
        // nothing spills beyond x = 31.
        Page page(40, 4);
        PenScope pen(page.dc(), GeometricPen(1, kRed, PS_ENDCAP_SQUARE, PS_JOIN_BEVEL, c.table));
        MoveToEx(page.dc(), 0, 1, nullptr);
        // A square-capped width-1 pen lights the end point, so x = 0..31 gives 32 pattern
        // positions: two periods of 16.
        LineTo(page.dc(), 31, 1);
        // The loop shifts p right until bit 0 is set. The bit shifted out is always 0, so this
        // acts as a rotation. Example: 0xFF00 becomes 0x00FF after eight shifts, so the expected
        // row is eight 1s then eight 0s, twice.
        unsigned p = c.pattern;
        while (!(p & 1)) p = (p >> 1) | ((p & 1) << 15);
        std::string expected;
        // Pixel i takes bit i % 16 of the rotated pattern, so bit 0 gives the first pixel of the
        // line.
        for (int i = 0; i < 32; ++i) expected += ((p >> (i % 16)) & 1) ? '1' : '0';
        EXPECT_EQ(page.Row(1, 0, 32, kRed), expected) << "pattern " << std::hex << c.pattern;
        EXPECT_EQ(page.Row(1, 32, 8, kRed), "00000000") << "pattern " << std::hex << c.pattern;
    }
}

TEST(GdiPens, BuiltInStylesAndCaps) {
    struct Case {
        std::vector<DWORD> table;
        DWORD cap;
        const char* lit;  // first 16 pixels of a line from x = 0 to 30
    };
    // With a square cap, a dash of n lights n + 1 pixels and its gap shows n - 1, so {3, 4} gives
    // 1111 then 000. With a flat cap it gives 111 then 0000. {16, 0} has no gap and lights every
    // pixel.
    const Case cases[] = {
        {{3, 4}, PS_ENDCAP_SQUARE, "1111000111100011"}, {{3, 4, 7, 4}, PS_ENDCAP_SQUARE, "1111000111111110"},
        {{7, 4}, PS_ENDCAP_SQUARE, "1111111100011111"}, {{16, 0}, PS_ENDCAP_SQUARE, "1111111111111111"},
        {{3, 4}, PS_ENDCAP_FLAT, "1110000111000011"},
    };
    for (const Case& c : cases) {
        Page page(40, 3);
        PenScope pen(page.dc(), GeometricPen(1, kRed, c.cap, PS_JOIN_BEVEL, c.table));
        MoveToEx(page.dc(), 0, 1, nullptr);
        LineTo(page.dc(), 30, 1);
        EXPECT_EQ(page.Row(1, 0, 16, kRed), c.lit);
    }
}

TEST(GdiPens, EndPointsAndPatternContinuation) {
    Page page(40, 40);
    // A cosmetic pen leaves out the end point; a square-capped width-1 pen lights it.
    {
        PenScope pen(page.dc(), CreatePen(PS_SOLID, 1, kRed));
        MoveToEx(page.dc(), 0, 0, nullptr);
        LineTo(page.dc(), 9, 0);
        // The cosmetic line from 0 to 9 lights x = 0..8 and leaves x = 9 and 10 grey, yet the
        // current position still moves to the end point 9.
        EXPECT_EQ(page.Row(0, 0, 11, kRed), "11111111100");
        POINT cp;
        GetCurrentPositionEx(page.dc(), &cp);
        EXPECT_EQ(cp.x, 9);
    }
    {
        PenScope pen(page.dc(), GeometricPen(1, kBlue, PS_ENDCAP_SQUARE, PS_JOIN_BEVEL));
        MoveToEx(page.dc(), 0, 2, nullptr);
        LineTo(page.dc(), 9, 2);
        // The square cap reaches half a pixel past each end, so x = 9 is lit as well, but x = 10
        // is not.
        EXPECT_EQ(page.Row(2, 0, 11, kBlue), "11111111110");
    }
    // The dash pattern runs on round the corner of a polyline.
    {
        PenScope pen(page.dc(), GeometricPen(1, kRed, PS_ENDCAP_SQUARE, PS_JOIN_BEVEL, {3, 4}));
        const POINT pts[] = {{0, 10}, {5, 10}, {5, 30}};
        Polyline(page.dc(), pts, 3);
        // {3, 4} with a square cap gives four lit pixels then three of gap, so along row 10 x =
        // 0..3 is lit and x = 4..6 is grey.
        EXPECT_EQ(page.Row(10, 0, 7, kRed), "1111000");
        // Positions 5, 6 along the path are gap, 7.. lit again: rows 10 + 2 on.
        std::string column;
        // This reads column x = 5 from the corner row downwards. The dash count carries on from
        // the horizontal segment instead of restarting at the corner.
        for (int y = 10; y < 20; ++y) column += page.At(5, y) == kRed ? '1' : '0';
        EXPECT_EQ(column, "0011110001");
    }
}

TEST(GdiPens, WideCapsAndJoins) {
    struct CapCase {
        DWORD cap;
        int pixels;
    };
    // A horizontal width-5 line of length 20: flat 20 x 5, square 25 x 5,
    // round in between.
    for (const CapCase& c : {CapCase{PS_ENDCAP_FLAT, 100}, CapCase{PS_ENDCAP_SQUARE, 125}}) {
        Page page(60, 30);
        PenScope pen(page.dc(), GeometricPen(5, kRed, c.cap, PS_JOIN_BEVEL));
        MoveToEx(page.dc(), 10, 10, nullptr);
        LineTo(page.dc(), 30, 10);
        // Flat caps give the 20 pixels from x = 10 to 29 times 5 rows. Square caps add half the
        // width at each end, so 25 x 5 = 125.
        EXPECT_EQ(page.Count(kRed), c.pixels) << "cap " << c.cap;
    }
    {
        Page page(60, 30);
        PenScope pen(page.dc(), GeometricPen(5, kRed, PS_ENDCAP_ROUND, PS_JOIN_BEVEL));
        MoveToEx(page.dc(), 10, 10, nullptr);
        LineTo(page.dc(), 30, 10);
        // A round cap adds part of a square cap's area at each end, so the count must fall
        // strictly between the flat and square totals.
        EXPECT_GT(page.Count(kRed), 100);
        EXPECT_LT(page.Count(kRed), 125);
    }
    // Joins: the outer corner pixel is lit by a miter only; round lies between.
    int counts[3];
    const DWORD joins[3] = {PS_JOIN_BEVEL, PS_JOIN_ROUND, PS_JOIN_MITER};
    for (int i = 0; i < 3; ++i) {
        Page page(60, 60);
        PenScope pen(page.dc(), GeometricPen(7, kRed, PS_ENDCAP_FLAT, joins[i]));
        // The path runs right to (30, 30) and then up, so the outer corner of the joint lies down
        // and to the right, where (33, 33) sits.
        const POINT pts[] = {{10, 30}, {30, 30}, {30, 10}};
        Polyline(page.dc(), pts, 3);
        counts[i] = page.Count(kRed);
        EXPECT_EQ(page.At(33, 33) == kRed, joins[i] == PS_JOIN_MITER) << "join " << joins[i];
    }
    // Bevel covers the least, round adds a rounded corner and miter fills the square corner, so
    // the counts must rise strictly in that order.
    EXPECT_LT(counts[0], counts[1]);
    EXPECT_LT(counts[1], counts[2]);
}

TEST(GdiShapes, BoxesLeaveOutRightColumnAndBottomRow) {
    Page page(20, 20);
    HBRUSH brush = CreateSolidBrush(kBlue);
    HGDIOBJ oldBrush = SelectObject(page.dc(), brush);
    PenScope pen(page.dc(), CreatePen(PS_SOLID, 1, kRed));
    // Box (2, 2)-(6, 5) covers x = 2..5 and y = 2..4. The red outline runs round that area, the
    // blue inside is only x = 3..4 on row 3, and rows 1 and 5 stay grey.
    Rectangle(page.dc(), 2, 2, 6, 5);
    EXPECT_EQ(page.Row(1, 0, 8, kGrey), "11111111");
    EXPECT_EQ(page.Row(2, 0, 8, kRed), "00111100");
    EXPECT_EQ(page.Row(3, 0, 8, kBlue), "00011000");
    EXPECT_EQ(page.Row(3, 0, 8, kRed), "00100100");
    EXPECT_EQ(page.Row(4, 0, 8, kRed), "00111100");
    EXPECT_EQ(page.Row(5, 0, 8, kGrey), "11111111");
    // FillRect: same box rule, no outline.
    RECT r{10, 10, 14, 13};
    FillRect(page.dc(), &r, brush);
    // The FillRect box {10, 10, 14, 13} covers 4 x 3 = 12 pixels, which are added to the 2 blue
    // pixels inside the rectangle above.
    EXPECT_EQ(page.Count(kBlue), 2 + 12);
    SelectObject(page.dc(), oldBrush);
    DeleteObject(brush);
}

TEST(GdiShapes, EllipsesAreSymmetricWithoutGaps) {
    for (int size : {1, 2, 3, 4, 7, 10, 31}) {
        Page page(40, 40);
        PenScope pen(page.dc(), CreatePen(PS_SOLID, 1, kRed));
        HBRUSH brush = CreateSolidBrush(kBlue);
        HGDIOBJ oldBrush = SelectObject(page.dc(), brush);
        // The box is size wide and size + 2 high, so the painted extent must be x = 2..size+1 and
        // y = 3..size+4. Odd sizes, even sizes and the 1-wide case are all tried.
        Ellipse(page.dc(), 2, 3, 2 + size, 3 + size + 2);
        int minX = 99, maxX = -1, minY = 99, maxY = -1;
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 40; ++x) {
                const COLORREF c = page.At(x, y);
                if (c == kGrey) continue;
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
                // Mirror images are painted alike; every interior pixel has
                // only painted neighbours.
                EXPECT_EQ(page.At(2 + size - 1 - (x - 2), y), c) << size << " at " << x << "," << y;
                // Vertical mirror: row y maps to 3 + size + 1 - (y - 3), the row at the same
                // distance from the bottom edge.
                EXPECT_EQ(page.At(x, 3 + size + 1 - (y - 3)), c) << size << " at " << x << "," << y;
                if (c == kBlue) {
                    // A blue pixel with a grey left or upper neighbour would mean a gap between
                    // the outline and the fill.
                    EXPECT_NE(page.At(x - 1, y), kGrey);
                    EXPECT_NE(page.At(x, y - 1), kGrey);
                }
            }
        }
        EXPECT_EQ(minX, 2) << size;
        EXPECT_EQ(maxX, 2 + size - 1) << size;
        EXPECT_EQ(minY, 3) << size;
        EXPECT_EQ(maxY, 3 + size + 1) << size;
        SelectObject(page.dc(), oldBrush);
        DeleteObject(brush);
    }
}

TEST(GdiShapes, ArcsRunCounterclockwise) {
    // Circle of radius 40 about (50, 50): box (10, 10, 90, 90).
    struct Case {
        POINT start, end;
        bool quadrant[4];  // top-right, top-left, bottom-left, bottom-right lit
    };
    const Case cases[] = {
        {{90, 50}, {50, 10}, {true, false, false, false}},  // 0 to 90 degrees
        {{50, 10}, {90, 50}, {false, true, true, true}},    // 90 to 0: three quarters
        {{10, 50}, {90, 50}, {false, false, true, true}},   // 180 to 360: lower half
        {{90, 50}, {90, 50}, {true, true, true, true}},     // equal points: whole circle
    };
    for (const Case& c : cases) {
        Page page(100, 100);
        PenScope pen(page.dc(), CreatePen(PS_SOLID, 1, kRed));
        // Start and end are points on the circle. The arc runs counterclockwise as seen on screen,
        // with y growing downwards; for example, (90, 50) to (50, 10) covers only the top-right
        // quarter.
        Arc(page.dc(), 10, 10, 90, 90, c.start.x, c.start.y, c.end.x, c.end.y);
        int lit[4] = {};
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) {
                if (page.At(x, y) != kRed) continue;
                // Pixels within two of the centre lines x = 50 and y = 50 are left out, so an arc
                // end lying on an axis does not count for the neighbouring quadrant.
                if (x > 52 && y < 48) ++lit[0];
                if (x < 48 && y < 48) ++lit[1];
                if (x < 48 && y > 52) ++lit[2];
                if (x > 52 && y > 52) ++lit[3];
            }
        for (int q = 0; q < 4; ++q) {
            EXPECT_EQ(lit[q] > 0, c.quadrant[q]) << "start " << c.start.x << "," << c.start.y << " quadrant " << q;
        }
    }
}

TEST(GdiShapes, PieFillsItsWedgeOnly) {
    Page page(100, 100);
    PenScope pen(page.dc(), CreatePen(PS_SOLID, 1, kRed));
    HBRUSH brush = CreateSolidBrush(kBlue);
    HGDIOBJ oldBrush = SelectObject(page.dc(), brush);
    Pie(page.dc(), 10, 10, 90, 90, 90, 50, 50, 10);  // the quarter up and right of (50, 50)
    // (70, 30) lies above and to the right of the centre, inside the circle. (30, 30) and (70, 70)
    // lie in other quarters, which the pie must leave alone.
    EXPECT_EQ(page.At(70, 30), kBlue);
    EXPECT_EQ(page.At(30, 30), kGrey);
    EXPECT_EQ(page.At(70, 70), kGrey);
    EXPECT_EQ(page.At(70, 50), kRed);  // the radius along the start ray
    EXPECT_EQ(page.At(50, 30), kRed);  // and along the end ray
    SelectObject(page.dc(), oldBrush);
    DeleteObject(brush);
}

TEST(GdiShapes, StarUnderAlternateAndWinding) {
    // Each edge joins every second vertex, so the edges cross and the middle pentagon is enclosed
    // twice. ALTERNATE leaves that pentagon unfilled and WINDING fills it, while a tip is enclosed
    // once and is filled either way.
    const POINT star[] = {{50, 5}, {78, 90}, {5, 37}, {95, 37}, {22, 90}};
    for (int mode : {ALTERNATE, WINDING}) {
        Page page(100, 100);
        PenScope pen(page.dc(), CreatePen(PS_SOLID, 1, kRed));
        HBRUSH brush = CreateSolidBrush(kBlue);
        HGDIOBJ oldBrush = SelectObject(page.dc(), brush);
        SetPolyFillMode(page.dc(), mode);
        Polygon(page.dc(), star, 5);
        EXPECT_EQ(page.At(50, 55), mode == ALTERNATE ? kGrey : kBlue) << "centre, mode " << mode;
        EXPECT_EQ(page.At(50, 20), kBlue) << "top point, mode " << mode;
        // (50, 5) is the top vertex itself, so the outline draws it.
        EXPECT_EQ(page.At(50, 5), kRed);
        SelectObject(page.dc(), oldBrush);
        DeleteObject(brush);
    }
}

TEST(GdiFlood, StopsAtBorderAndFailsWhereItMust) {
    Page page(60, 60);
    PenScope pen(page.dc(), CreatePen(PS_SOLID, 1, kRed));
    HBRUSH brush = CreateSolidBrush(kBlue);
    HGDIOBJ oldBrush = SelectObject(page.dc(), brush);
    // A triangle with a diagonal edge: a 4-connected fill does not leak.
    const POINT tri[] = {{10, 10}, {50, 10}, {10, 50}, {10, 10}};
    // Repeating the first point closes the outline. The edge from (50, 10) to (10, 50) steps
    // diagonally, so a fill that moved between diagonal neighbours could pass through it.
    Polyline(page.dc(), tri, 4);
    // The border colour is kRed, so the fill spreads from (15, 15) until it meets red. (40, 40)
    // lies past the diagonal (x + y = 80 > 60), and (5, 5) lies outside the triangle.
    EXPECT_TRUE(FloodFill(page.dc(), 15, 15, kRed));
    EXPECT_EQ(page.At(15, 15), kBlue);
    EXPECT_EQ(page.At(40, 40), kGrey);
    EXPECT_EQ(page.At(5, 5), kGrey);
    EXPECT_FALSE(FloodFill(page.dc(), 10, 10, kRed)) << "start on the border colour";
    EXPECT_FALSE(FloodFill(page.dc(), -1, 5, kRed)) << "outside the page";
    // The clip covers device pixels 0..29 in each direction.
    HRGN clip = CreateRectRgn(0, 0, 30, 30);
    SelectClipRgn(page.dc(), clip);
    EXPECT_FALSE(FloodFill(page.dc(), 45, 45, kRed)) << "outside the clip";
    // Inside the clip the fill stops at the clip edge.
    EXPECT_TRUE(FloodFill(page.dc(), 5, 55 - 30, kRed));
    // Starting at (5, 25), left of the triangle, the grey area reaches round above the triangle's
    // top edge. It stops at column 29, the last column inside the clip.
    EXPECT_EQ(page.At(29, 5), kBlue);
    EXPECT_EQ(page.At(30, 5), kGrey);
    SelectClipRgn(page.dc(), nullptr);
    DeleteObject(clip);
    SelectObject(page.dc(), oldBrush);
    DeleteObject(brush);
}

TEST(GdiBrushes, HatchAndPatternUseOnlyTheirColours) {
    Page page(32, 32);
    // Hatch gaps and pattern 1-bits take the background colour, and pattern 0-bits take the text
    // colour, so the two colours here tell the parts apart.
    SetBkColor(page.dc(), kBlue);
    SetTextColor(page.dc(), kRed);
    // Horizontal hatch: row 0 of each cell in the brush colour, gaps in the background colour.
    HBRUSH hatch = CreateHatchBrush(HS_HORIZONTAL, kRed);
    RECT all{0, 0, 32, 32};
    FillRect(page.dc(), &all, hatch);
    // Every pixel must be one of the two colours, so no grey or blended pixel may remain.
    EXPECT_EQ(page.Count(kRed) + page.Count(kBlue), 32 * 32);
    // Row 8 must be all hatch colour and the row below it all gap.
    EXPECT_EQ(page.Row(8, 0, 8, kRed), "11111111");
    EXPECT_EQ(page.Row(9, 0, 8, kRed), "00000000");
    DeleteObject(hatch);
    // Pattern brush: 0 bits text colour, 1 bits background colour, tiled from
    // the page's origin whatever the viewport origin.
    const WORD rows[8] = {0x7F, 0xFF, 0xF7, 0xFF, 0x7F, 0xFF, 0xF7, 0xFF};  // wide dots
    HBITMAP bits = CreateBitmap(8, 8, 1, 1, rows);
    HBRUSH pattern = CreatePatternBrush(bits);
    DeleteObject(bits);  // the brush keeps its own copy
    // With origin (3, 5), the logical box (-3, -5)-(29, 27) maps to device (0, 0)-(32, 32), which
    // is the whole page.
    SetViewportOrgEx(page.dc(), 3, 5, nullptr);
    RECT logical{-3, -5, 29, 27};
    FillRect(page.dc(), &logical, pattern);
    SetViewportOrgEx(page.dc(), 0, 0, nullptr);
    EXPECT_EQ(page.Count(kRed), 4 * 16);  // four dots in each 8 x 8 cell
    EXPECT_EQ(page.Count(kRed) + page.Count(kBlue), 32 * 32);
    // These page positions must hold text-coloured dots even though the origin was moved while
    // filling.
    for (POINT p : {POINT{0, 0}, POINT{4, 2}, POINT{0, 4}, POINT{4, 6}, POINT{8, 8}}) {
        EXPECT_EQ(page.At(p.x, p.y), kRed) << p.x << "," << p.y;
    }
    DeleteObject(pattern);
}

TEST(GdiMix, XorTwiceRestoresThePage) {
    Page page(80, 80);
    // A busy background so every mix sees varied destinations.
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 80; ++x) SetPixelV(page.dc(), x, y, RGB(x * 3, y * 3, x ^ y));
    // The busy page is saved here. After every figure is drawn twice with XOR, the page must match
    // it bit for bit.
    const std::vector<std::uint32_t> before = page.Pixels();
    SetROP2(page.dc(), R2_XORPEN);
    // A wide dashed pen and a hatch brush bring caps, dash gaps and hatch background pixels into
    // the XOR as well.
    PenScope pen(page.dc(), GeometricPen(3, RGB(200, 100, 50), PS_ENDCAP_SQUARE, PS_JOIN_BEVEL, {3, 4}));
    HBRUSH brush = CreateHatchBrush(HS_DIAGCROSS, RGB(10, 200, 30));
    HGDIOBJ oldBrush = SelectObject(page.dc(), brush);
    const POINT poly[] = {{5, 5}, {70, 10}, {40, 70}, {10, 60}};
    // Both rounds draw the same figures with the same arguments, so every pixel is XOR-ed with the
    // same value an even number of times, and the pairs cancel.
    for (int round = 0; round < 2; ++round) {
        MoveToEx(page.dc(), 0, 0, nullptr);
        LineTo(page.dc(), 79, 40);
        Polyline(page.dc(), poly, 4);
        Polygon(page.dc(), poly, 4);
        Ellipse(page.dc(), 10, 10, 60, 50);
        Pie(page.dc(), 20, 20, 70, 70, 70, 45, 45, 20);
        Rectangle(page.dc(), 3, 3, 77, 77);
    }
    EXPECT_EQ(FirstDifference(page.Pixels(), before, 80), "");
    SelectObject(page.dc(), oldBrush);
    DeleteObject(brush);
}

TEST(GdiMix, AllSixteenModesFollowTheirTruthTable) {
    Page page(16, 1);
    // d and p are the destination and pen colours as pixel values in the page's 0x00RRGGBB layout.
    const std::uint32_t d = 0x0050A0C0, p = 0x0099CC33;
    // The modes R2_BLACK to R2_WHITE are the 16 modes, and mode m is tested on pixel x = m - 1.
    for (int mode = R2_BLACK; mode <= R2_WHITE; ++mode) {
        SetPixelV(page.dc(), mode - 1, 0, RGB(0x50, 0xA0, 0xC0));  // pixel value d
        SetROP2(page.dc(), mode);
        PenScope pen(page.dc(), CreatePen(PS_SOLID, 1, RGB(0x99, 0xCC, 0x33)));  // pixel value p
        MoveToEx(page.dc(), mode - 1, 0, nullptr);
        // A cosmetic line from m - 1 to m lights only x = m - 1, because the end point is left
        // out.
        LineTo(page.dc(), mode, 0);
        std::uint32_t want = 0;
        for (int bit = 0; bit < 24; ++bit) {
            const unsigned pb = (p >> bit) & 1, db = (d >> bit) & 1;
            // The four bits of mode - 1 form a truth table indexed by 2 * pen bit + destination
            // bit. Example: R2_COPYPEN (13) gives 12, binary 1100, set at indices 2 and 3,
            // wherever the pen bit is 1, so the result is p. R2_XORPEN (7) gives 0110, set at
            // indices 1 and 2, which is pen XOR destination.
            want |= static_cast<std::uint32_t>(((mode - 1) >> (2 * pb + db)) & 1) << bit;
        }
        // Only bits 0..23 go into want, so the pixel's top byte must stay zero.
        EXPECT_EQ(page.Pixels()[static_cast<std::size_t>(mode - 1)], want) << "mode " << mode;
    }
}

TEST(GdiClip, ClipStaysInDevicePixelsUnderTheViewportOrigin) {
    Page page(200, 200);
    HRGN region = CreateRectRgn(110, 120, 10, 20);  // inverted corners are normalised
    EXPECT_EQ(SelectClipRgn(page.dc(), region), SIMPLEREGION);
    DeleteObject(region);  // the context keeps its own copy
    // From here on, logical (x, y) is device (x + 10, y + 20), while the clip stays at device (10,
    // 20)-(110, 120).
    SetViewportOrgEx(page.dc(), 10, 20, nullptr);
    struct Case {
        int x, y;
        bool inside;
        int pageX, pageY;
    };
    // Right and bottom edges lie outside the clip. Logical (99, 99) is device (109, 119), which is
    // inside; (100, 100) is (110, 120), which is outside; and (-1, 0) is column 9, left of the
    // clip.
    for (const Case& c : {Case{0, 0, true, 10, 20}, Case{99, 99, true, 109, 119}, Case{100, 100, false, 110, 120},
                          Case{-1, 0, false, 9, 20}}) {
        // SetPixelV reports FALSE for a clipped pixel and GetPixel gives CLR_INVALID there, so
        // both must agree with what the page holds.
        EXPECT_EQ(SetPixelV(page.dc(), c.x, c.y, kRed), c.inside ? TRUE : FALSE);
        EXPECT_EQ(page.At(c.pageX, c.pageY) == kRed, c.inside);
        EXPECT_EQ(GetPixel(page.dc(), c.x, c.y), c.inside ? kRed : CLR_INVALID);
    }
    // Moving the origin does not move the clip.
    SetViewportOrgEx(page.dc(), 0, 0, nullptr);
    EXPECT_EQ(GetPixel(page.dc(), 10, 20), kRed);
    EXPECT_EQ(GetPixel(page.dc(), 9, 20), CLR_INVALID);
    HRGN copy = CreateRectRgn(0, 0, 0, 0);
    // GetClipRgn copies the clip into an existing region. It returns 1 when there is a clip and 0
    // when there is none.
    EXPECT_EQ(GetClipRgn(page.dc(), copy), 1);
    // The copy is in device pixels: (10, 20) is its corner, and x = 110 lies past its right edge.
    EXPECT_TRUE(PtInRegion(copy, 10, 20));
    EXPECT_FALSE(PtInRegion(copy, 110, 20));
    SelectClipRgn(page.dc(), nullptr);
    EXPECT_EQ(GetClipRgn(page.dc(), copy), 0);
    DeleteObject(copy);
    // Without a clip, only the page bounds limit GetPixel. x = 200 and y = -1 are off the 200 x
    // 200 page.
    EXPECT_EQ(GetPixel(page.dc(), 200, 0), CLR_INVALID);
    EXPECT_EQ(GetPixel(page.dc(), 0, -1), CLR_INVALID);
    EXPECT_EQ(GetPixel(page.dc(), 199, 199), kGrey);
}

TEST(GdiObjects, SelectedObjectsOutliveDeleteObject) {
    Page page(10, 10);
    HPEN pen = CreatePen(PS_SOLID, 1, kRed);
    HGDIOBJ old = SelectObject(page.dc(), pen);
    // DeleteObject reports success even though the pen is still selected, and the pen still draws
    // in the lines below.
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_EQ(GetObjectType(pen), OBJ_PEN) << "still selected: kept alive";
    MoveToEx(page.dc(), 0, 0, nullptr);
    LineTo(page.dc(), 5, 0);
    EXPECT_EQ(page.At(4, 0), kRed);
    // Deselecting returns the pen as the previous object, and that ends its last hold.
    EXPECT_EQ(SelectObject(page.dc(), old), static_cast<HGDIOBJ>(pen));
    EXPECT_EQ(GetObjectType(pen), 0u) << "freed once deselected";
    // Stock objects survive DeleteObject.
    EXPECT_TRUE(DeleteObject(GetStockObject(WHITE_PEN)));
    EXPECT_EQ(GetObjectType(GetStockObject(WHITE_PEN)), OBJ_PEN);
    // A bitmap describes itself.
    BITMAP info{};
    HBITMAP bm = CreateCompatibleBitmap(nullptr, 13, 7);
    // GetObjectA fills a BITMAP and returns the number of bytes written. A compatible bitmap has
    // 32 bits per pixel, which matches Page::Pixels.
    EXPECT_EQ(GetObjectA(bm, sizeof info, &info), static_cast<int>(sizeof info));
    EXPECT_EQ(info.bmWidth, 13);
    EXPECT_EQ(info.bmHeight, 7);
    EXPECT_EQ(info.bmBitsPixel, 32);
    DeleteObject(bm);
    EXPECT_EQ(GetDeviceCaps(page.dc(), LOGPIXELSY), 96);
}

TEST(GdiBlit, CopiesClipAndInvert) {
    Page src(20, 20), dst(20, 20);
    // This sets a diagonal of varied colours; the rest of src stays grey.
    for (int i = 0; i < 20; ++i) SetPixelV(src.dc(), i, i, RGB(i * 10, 255 - i, 7));
    const std::vector<std::uint32_t> before = dst.Pixels();
    // SRCINVERT XORs the source into the destination, so applying it twice must leave dst as it
    // was.
    BitBlt(dst.dc(), 0, 0, 20, 20, src.dc(), 0, 0, SRCINVERT);
    BitBlt(dst.dc(), 0, 0, 20, 20, src.dc(), 0, 0, SRCINVERT);
    EXPECT_EQ(FirstDifference(dst.Pixels(), before, 20), "");
    // Partly outside the source: only pixels with a source are written.
    BitBlt(dst.dc(), 0, 0, 20, 20, src.dc(), 10, 10, SRCCOPY);
    EXPECT_EQ(dst.At(0, 0), src.At(10, 10));
    EXPECT_EQ(dst.At(9, 9), src.At(19, 19));
    EXPECT_EQ(dst.At(10, 10), kGrey);
    // Nearest-neighbour doubling.
    StretchBlt(dst.dc(), 0, 0, 20, 20, src.dc(), 0, 0, 10, 10, SRCCOPY);
    EXPECT_EQ(dst.At(6, 6), src.At(3, 3));
    EXPECT_EQ(dst.At(7, 7), src.At(3, 3));
}

TEST(GdiBlit, DibRowsRoundTrip) {
    // Bottom-up 24-bit DIBs of odd widths: rows padded to 4 bytes, the first
    // row in memory is the bottom row.
    for (int w : {1, 3, 5}) {
        // A two-row page: row 0 is the top and row 1 the bottom, with one pixel set at opposite
        // corners.
        Page page(w, 2);
        SetPixelV(page.dc(), 0, 0, RGB(1, 2, 3));
        SetPixelV(page.dc(), w - 1, 1, RGB(4, 5, 6));
        HBITMAP bm = static_cast<HBITMAP>(GetCurrentObject(page.dc(), OBJ_BITMAP));
        BITMAPINFO info{};
        // A positive height of 2 makes the DIB bottom-up. 24 bits per pixel with BI_RGB stores 3
        // bytes per pixel in blue, green, red order.
        info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
        // Rows round up to a multiple of 32 bits: w = 1 gives 4 bytes, w = 3 gives 12, and w = 5
        // gives 15 rounded up to 16.
        const int stride = ((w * 24 + 31) & ~31) / 8;
        // The 0xEE fill makes any byte the call does not write visible.
        std::vector<BYTE> rows(static_cast<std::size_t>(stride) * 2, 0xEE);
        EXPECT_EQ(GetDIBits(page.dc(), bm, 0, 2, rows.data(), &info, DIB_RGB_COLORS), 2);
        EXPECT_EQ(info.bmiHeader.biSizeImage, static_cast<DWORD>(stride * 2));
        // The DIB is bottom-up, so the first stride bytes hold page row 1 and the next stride
        // bytes hold row 0.
        const BYTE* bottom = rows.data();
        const BYTE* top = rows.data() + stride;
        // Pixel (0, 0) is stored blue first as bytes 3, 2, 1, and this sum assembles them into
        // 0x010203.
        EXPECT_EQ(top[0] | top[1] << 8 | top[2] << 16, 0x010203) << "width " << w;
        EXPECT_EQ(bottom[3 * (w - 1)] | bottom[3 * (w - 1) + 1] << 8 | bottom[3 * (w - 1) + 2] << 16, 0x040506);
        // The page is cleared before SetDIBits, so the two pixels can only come back from the rows
        // read out above.
        page.Clear(kGrey);
        EXPECT_EQ(SetDIBits(page.dc(), bm, 0, 2, rows.data(), &info, DIB_RGB_COLORS), 2);
        EXPECT_EQ(page.At(0, 0), RGB(1, 2, 3));
        EXPECT_EQ(page.At(w - 1, 1), RGB(4, 5, 6));
    }
}

// The same seeded scene drawn with the fast paths and with the general
// reference path must match pixel for pixel.
TEST(GdiReference, FastPathsMatchTheGeneralPath) {
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        // result[0] collects the fast pass's page after every command, one 120 x 90 page after
        // another.
        std::vector<std::uint32_t> result[2];
        std::vector<std::string> log;
        for (int pass = 0; pass < 2; ++pass) {
            // Pass 0 draws with the fast paths and pass 1 with the general path.
            plat::gdi::raster::SetFastPathsEnabled(pass == 0);
            Page page(120, 90);
            // Reseeding on each pass means both passes make the same r() calls in the same order
            // and so draw the same scene. An r() call made on one pass only would shift every
            // value after it.
            std::mt19937 rng(seed);
            auto r = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
            auto colour = [&] { return RGB(r(256), r(256), r(256)); };
            for (int cmd = 0; cmd < 60; ++cmd) {
                // One command in three picks a mode from 1..16 and the rest use R2_COPYPEN. The
                // viewport origin also moves within -10..9 each time.
                SetROP2(page.dc(), r(3) == 0 ? 1 + r(16) : R2_COPYPEN);
                SetViewportOrgEx(page.dc(), r(20) - 10, r(20) - 10, nullptr);
                SetBkColor(page.dc(), colour());
                SetTextColor(page.dc(), colour());
                // Half the pens come from CreatePen with a style and width of 0..2. The rest are
                // geometric, with width 1..6, cap and join fields from r(3) shifted by 8 and 12,
                // and either no dash table or a dash of 0..7 followed by a gap of 1..8.
                HPEN pen = r(2) ? CreatePen(r(3), r(3), colour())
                                : GeometricPen(
                                      1 + r(6), colour(), static_cast<DWORD>(r(3)) << 8, static_cast<DWORD>(r(3)) << 12,
                                      r(2) ? std::vector<DWORD>{} : std::vector<DWORD>{DWORD(r(8)), 1 + DWORD(r(8))});
                const WORD rows[8] = {WORD(r(256)), WORD(r(256)), WORD(r(256)), WORD(r(256)),
                                      WORD(r(256)), WORD(r(256)), WORD(r(256)), WORD(r(256))};
                // The brush is solid one time in three; otherwise it is a hatch or a pattern made
                // from the eight random rows. bits is deleted once the brush exists.
                HBITMAP bits = CreateBitmap(8, 8, 1, 1, rows);
                HBRUSH brush = r(3) == 0 ? CreateSolidBrush(colour())
                                         : (r(2) ? CreateHatchBrush(r(6), colour()) : CreatePatternBrush(bits));
                DeleteObject(bits);
                SelectObject(page.dc(), pen);
                SelectObject(page.dc(), brush);
                // Coordinates run from -10 to past the page's far edge, so figures also cross the
                // page border.
                const int a = r(140) - 10, b = r(110) - 10, c = r(140) - 10, d = r(110) - 10;
                const POINT pts[5] = {{a, b}, {c, d}, {r(120), r(90)}, {r(120), r(90)}, {r(120), r(90)}};
                std::string what;
                switch (r(10)) {
                    case 0:
                        MoveToEx(page.dc(), a, b, nullptr), LineTo(page.dc(), c, d), what = "LineTo";
                        break;
                    case 1:
                        Polyline(page.dc(), pts, 5), what = "Polyline";
                        break;
                    case 2:
                        Polygon(page.dc(), pts, 5), what = "Polygon";
                        break;
                    case 3:
                        Rectangle(page.dc(), a, b, c, d), what = "Rectangle";
                        break;
                    case 4:
                        Ellipse(page.dc(), a, b, c, d), what = "Ellipse";
                        break;
                    case 5:
                        Arc(page.dc(), a, b, c, d, pts[2].x, pts[2].y, pts[3].x, pts[3].y), what = "Arc";
                        break;
                    case 6:
                        Pie(page.dc(), a, b, c, d, pts[2].x, pts[2].y, pts[3].x, pts[3].y), what = "Pie";
                        break;
                    case 7: {
                        RECT rc{a, b, c, d};
                        FillRect(page.dc(), &rc, brush), what = "FillRect";
                        break;
                    }
                    case 8:
                        // The border colour is the current pixel at (c, d), clamped into the page.
                        // Each pass reads its own page, and the two pages match as long as every
                        // earlier command matched.
                        FloodFill(page.dc(), a, b, page.At(std::clamp(c, 0, 119), std::clamp(d, 0, 89))),
                            what = "FloodFill";
                        break;
                    default:
                        SetPixelV(page.dc(), a, b, colour()), what = "SetPixelV";
                        break;
                }
                // Stock objects go in before the deletes, so the pen and brush are freed now
                // rather than kept alive by the selection.
                SelectObject(page.dc(), GetStockObject(BLACK_PEN));
                SelectObject(page.dc(), GetStockObject(WHITE_BRUSH));
                DeleteObject(pen);
                DeleteObject(brush);
                // The log names each command, so a failing comparison in pass 1 can say which call
                // first drew differently.
                if (pass == 0) {
                    log.push_back(what);
                    const std::vector<std::uint32_t> now = page.Pixels();
                    result[0].insert(result[0].end(), now.begin(), now.end());
                } else {
                    const std::vector<std::uint32_t> now = page.Pixels();
                    // This takes slice cmd of result[0], the fast page right after the same
                    // command.
                    const std::vector<std::uint32_t> fast(result[0].begin() + static_cast<long>(cmd) * 120 * 90,
                                                          result[0].begin() + static_cast<long>(cmd + 1) * 120 * 90);
                    const std::string diff = FirstDifference(fast, now, 120);
                    ASSERT_EQ(diff, "") << "seed " << seed << ", command " << cmd << " (" << log[cmd] << ")";
                }
            }
        }
        // Fast paths are switched back on for the next seed and for later tests.
        plat::gdi::raster::SetFastPathsEnabled(true);
    }
}

// Each shortcut beside its reference, many shapes of one kind at a time:
// ends far outside the page (exact clipping of single lines), clip regions
// that cut figures, the user dash table the library draws with, and XOR.
// Two pages are drawn in step, one with the fast paths and one without, and
// the first shape that makes them differ is named.
TEST(GdiReference, EachShortcutMatchesTheGeneralPathShapeByShape) {
    constexpr int kW = 160, kH = 120;
    // The table {16, 0} is a dash with no gap, so libraryPen draws solid lines through the
    // user-style dash code.
    const DWORD solidTable[2] = {16, 0};
    auto libraryPen = [&](int width, COLORREF c) {
        LOGBRUSH lb{BS_SOLID, c, 0};
        return ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_SQUARE | PS_JOIN_BEVEL | PS_USERSTYLE, static_cast<DWORD>(width),
                            &lb, 2, solidTable);
    };
    // The library's dash tables (dotted, dashed, centre, user 0x3C3C).
    const std::vector<DWORD> tables[] = {{3, 4}, {7, 4}, {3, 4, 7, 4}, {3, 5, 3, 5}};
    auto dashedPen = [&](int width, COLORREF c, int table) {
        LOGBRUSH lb{BS_SOLID, c, 0};
        const std::vector<DWORD>& t = tables[table];
        return ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_SQUARE | PS_JOIN_BEVEL | PS_USERSTYLE, static_cast<DWORD>(width),
                            &lb, static_cast<DWORD>(t.size()), t.data());
    };
    enum Kind {
        kThinLine,
        kFarLine,
        kWideLine,
        kFarDashedLine,
        kCircle,
        kEllipse,
        kPie,
        kThinWedge,
        kDashedCurve,
        kFarFigure,
        kStar,
        kBar
    };
    const struct {
        Kind kind;
        const char* name;
    } kinds[] = {{kThinLine, "thin line"},
                 {kFarLine, "line with far ends"},
                 {kWideLine, "width-5 line"},
                 {kFarDashedLine, "wide dashed line with far ends"},
                 {kCircle, "circle"},
                 {kEllipse, "filled ellipse"},
                 {kPie, "pie"},
                 {kThinWedge, "pie thinner than a pixel"},
                 {kDashedCurve, "dashed arc, ellipse or pie"},
                 {kFarFigure, "figure beyond the int range"},
                 {kStar, "star"},
                 {kBar, "bar"}};
    for (const auto& k : kinds) {
        Page fast(kW, kH), slow(kW, kH);
        // Each kind has its own seed, so the shapes of one kind do not change when other kinds
        // change.
        std::mt19937 rng(7 + static_cast<unsigned>(k.kind));
        auto r = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        for (int shape = 0; shape < 300; ++shape) {
            // Every random value for the shape is drawn here, before the page loop, so both pages
            // get identical arguments.
            const COLORREF colour = RGB(r(256), r(256), r(256));
            const int rop = r(4) == 0 ? R2_XORPEN : R2_COPYPEN;
            const bool clipped = r(3) == 0;
            // Clip boxes start in the top-left quarter and end in the bottom-right quarter, so no
            // clip is empty.
            const RECT clip{r(kW / 2), r(kH / 2), kW / 2 + r(kW / 2), kH / 2 + r(kH / 2)};
            const int x = r(kW + 40) - 20, y = r(kH + 40) - 20, x2 = r(kW + 40) - 20, y2 = r(kH + 40) - 20;
            // far is either about one million or between -3000 and -53049, both far outside the
            // 160 x 120 page.
            const int far = r(2) ? 1000000 + r(1000) : -3000 - r(50000);
            const int rad = 1 + r(70), rad2 = 1 + r(50);
            const int a0 = r(360), a1 = r(360);
            // Thin lines always use the cosmetic pen. Other kinds use it half the time and
            // otherwise a width-1 library pen.
            const bool cosmetic = k.kind == kThinLine || r(2) == 0;
            // dashWidth is 1 or 3..6. figure picks ellipse, arc or pie for the curve kinds.
            const int table = r(4), dashWidth = r(2) ? 1 : 3 + r(4), figure = r(3);
            const int nudgeX = r(3) - 1, nudgeY = r(3) - 1;
            for (Page* page : {&fast, &slow}) {
                // fast draws with the shortcuts and slow with the general path, one shape at a
                // time.
                plat::gdi::raster::SetFastPathsEnabled(page == &fast);
                HDC dc = page->dc();
                SetROP2(dc, rop);
                HRGN rgn = clipped ? CreateRectRgn(clip.left, clip.top, clip.right, clip.bottom) : nullptr;
                // A null region clears the clip left by the previous shape.
                SelectClipRgn(dc, rgn);
                const bool dashed =
                    k.kind == kFarDashedLine || k.kind == kDashedCurve || (k.kind == kFarFigure && figure != 0);
                PenScope pen(dc, k.kind == kWideLine ? libraryPen(5, colour)
                                 : dashed   ? dashedPen(k.kind == kFarDashedLine ? 3 : dashWidth, colour, table)
                                 : cosmetic ? CreatePen(PS_SOLID, 1, colour)
                                            : libraryPen(1, colour));
                HBRUSH brush = CreateSolidBrush(RGB(GetRValue(colour) ^ 0x55, 40, 200));
                HGDIOBJ oldBrush = SelectObject(dc, brush);
                switch (k.kind) {
                    case kThinLine:
                    case kWideLine:
                        MoveToEx(dc, x, y, nullptr);
                        LineTo(dc, x2, y2);
                        break;
                    case kFarLine:
                        MoveToEx(dc, x, y, nullptr);
                        if (shape % 2) {
                            // Odd shapes send the line to x = far and even shapes to y = far. With
                            // far = 1000000, x2 - far / 3 comes to about -333333.
                            LineTo(dc, far, y2 + far / 7);
                        } else {
                            LineTo(dc, x2 - far / 3, far);
                        }
                        break;
                    case kCircle:
                        // Equal start and end points draw the whole circle, as
                        // ArcsRunCounterclockwise checks.
                        Arc(dc, x - rad, y - rad, x + rad, y + rad, x + rad, y, x + rad, y);
                        break;
                    case kEllipse:
                        Ellipse(dc, x - rad, y - rad2, x + rad, y + rad2);
                        break;
                    case kPie:
                        // Start and end points lie on the ellipse at a0 and a1 scaled by 0.01745
                        // for cos and sin. The y term is subtracted, so a positive sine goes up
                        // the page.
                        Pie(dc, x - rad, y - rad2, x + rad, y + rad2,
                            x + static_cast<int>(rad * std::cos(a0 * 0.01745)),
                            y - static_cast<int>(rad2 * std::sin(a0 * 0.01745)),
                            x + static_cast<int>(rad * std::cos(a1 * 0.01745)),
                            y - static_cast<int>(rad2 * std::sin(a1 * 0.01745)));
                        break;
                    case kFarDashedLine:
                        MoveToEx(dc, x, y, nullptr);
                        LineTo(dc, far, y2 + far / 7);
                        break;
                    case kThinWedge:
                        // Two points on (almost) one ray: a sliver or, when
                        // they fall on it exactly, the whole ellipse.
                        Pie(dc, x - rad, y - rad2, x + rad, y + rad2, x + 1000 * (a0 - 180), y + 1000,
                            x + 1000 * (a0 - 180) + nudgeX, y + 1000 + nudgeY);
                        break;
                    case kDashedCurve:
                    case kFarFigure: {
                        // Far figures: boxes beyond the int range about a
                        // centre near the page, seen through an origin far off.
                        const int off = k.kind == kFarFigure ? 2000000000 : 0;
                        SetViewportOrgEx(dc, -off, 0, nullptr);
                        const plat::Box64 box{std::int64_t(x) + off - rad, y - rad2, std::int64_t(x) + off + rad,
                                              y + rad2};
                        // For far figures, the box grows by 3,000,000,000 on every side, past the
                        // 32-bit range, so only the 64-bit calls can take it. For dashed curves
                        // both offsets are zero and big equals box.
                        const std::int64_t bigR = k.kind == kFarFigure ? 3000000000LL : 0;
                        const plat::Box64 big{box.left - bigR, box.top - bigR, box.right + bigR, box.bottom + bigR};
                        // Start and end come from the small box's ellipse, so they lie near the
                        // page, well inside the big box.
                        const plat::Point64 s{std::int64_t(x) + off + static_cast<int>(rad * std::cos(a0 * 0.01745)),
                                              y - static_cast<int>(rad2 * std::sin(a0 * 0.01745))};
                        const plat::Point64 e{std::int64_t(x) + off + static_cast<int>(rad * std::cos(a1 * 0.01745)),
                                              y - static_cast<int>(rad2 * std::sin(a1 * 0.01745))};
                        if (figure == 0) {
                            plat::Ellipse64(dc, big);
                        } else if (figure == 1) {
                            plat::Arc64(dc, big, s, e);
                        } else {
                            plat::Pie64(dc, big, s, e);
                        }
                        // The origin is reset so later shapes and the comparison are not shifted.
                        SetViewportOrgEx(dc, 0, 0, nullptr);
                        break;
                    }
                    case kStar: {
                        POINT pts[5];
                        for (int i = 0; i < 5; ++i) {
                            // Starting at 1.5708 and stepping 2.51327 each time puts five points
                            // on a circle of radius rad, with polygon edges that cross.
                            const double a = 1.5708 + i * 2.51327;
                            pts[i] =
                                POINT{x + static_cast<int>(rad * std::cos(a)), y - static_cast<int>(rad * std::sin(a))};
                        }
                        Polygon(dc, pts, 5);
                        break;
                    }
                    case kBar: {
                        // x2 and y2 may be less than x and y, so FillRect also sees inverted
                        // boxes.
                        RECT bar{x, y, x2, y2};
                        FillRect(dc, &bar, brush);
                        break;
                    }
                }
                // Brush and clip are undone on each page before the next shape, and the region is
                // deleted only after it has been deselected.
                SelectObject(dc, oldBrush);
                DeleteObject(brush);
                SelectClipRgn(dc, nullptr);
                if (rgn) DeleteObject(rgn);
            }
            plat::gdi::raster::SetFastPathsEnabled(true);
            // The pages are compared after every shape, so the ASSERT stops at the first shape
            // that makes them differ and names it.
            const std::string diff = FirstDifference(fast.Pixels(), slow.Pixels(), kW);
            ASSERT_EQ(diff, "") << k.name << ", shape " << shape;
        }
    }
}

}  // namespace
