// Filled shapes and clearing as the page shows them: bars and 3-D bars, pie
// slices and sectors, the alternate-rule polygon, flood fill up to a border
// colour, pattern and hatch brushes in the fill and background colours, the
// XOR write mode, clearing the viewport or the page, and the graphics state
// that a new window and setgraphmode leave behind.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <set>
#include <vector>

#include "plat/gdi.h"
#include "window_helpers.h"

namespace {

using namespace window_test;

constexpr int kW = 320;
constexpr int kH = 240;

class FillsTest : public WindowTest {
  protected:
    void SetUp() override {
        id_ = initwindow(kW, kH, "fills", 0, 0, false, false);
        ASSERT_GE(id_, 0);
    }
    int id_ = -1;
};

std::vector<int> Page() {
    return window_test::Page(kW, kH);
}

::testing::AssertionResult SamePage(const std::vector<int>& got, const std::vector<int>& want) {
    return window_test::SamePage(got, want, kW);
}

// Success when every pixel of [left, right) x [top, bottom) of the active page
// has colour `color`; otherwise names the first that has not.
::testing::AssertionResult PageAreaIs(int left, int top, int right, int bottom, int color) {
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            if (getpixel(x, y) != color) {
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") is " << getpixel(x, y) << ", expected " << color;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

int Count(int left, int top, int right, int bottom, int color) {
    int n = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) n += getpixel(x, y) == color;
    return n;
}

// The active page's text colour, which text is drawn in.
plat::COLORREF TextColor() {
    const plat::HDC dc = TULO__GetWintuloDC(nullptr);
    const plat::COLORREF c = plat::GetTextColor(dc);
    TULO__ReleaseWintuloDC(nullptr);
    return c;
}

// ---- bars ----

TEST_F(FillsTest, BarPaintsExactlyItsHundredPixels) {
    setfillstyle(SOLID_FILL, RED);
    bar(10, 10, 20, 20);
    EXPECT_TRUE(PageAreaIs(10, 10, 20, 20, RED));
    EXPECT_EQ(Count(0, 0, kW, kH, RED), 100);
}

TEST_F(FillsTest, FullPageBarLeavesTheLastColumnAndRow) {
    setfillstyle(SOLID_FILL, RED);
    bar(0, 0, getmaxx(), getmaxy());
    EXPECT_TRUE(PageAreaIs(0, 0, kW - 1, kH - 1, RED));
    EXPECT_EQ(Count(kW - 1, 0, kW, kH, RED), 0);
    EXPECT_EQ(Count(0, kH - 1, kW, kH, RED), 0);
}

TEST_F(FillsTest, Bar3dFrontFaceAndDepthEdges) {
    setcolor(YELLOW);
    setfillstyle(SOLID_FILL, RED);
    bar3d(10, 20, 50, 60, 10, 1);  // rise d = 5
    EXPECT_TRUE(PageAreaIs(11, 21, 49, 59, RED)) << "filled front face";
    EXPECT_TRUE(PageAreaIs(10, 20, 11, 60, YELLOW)) << "front left edge";
    EXPECT_TRUE(PageAreaIs(10, 20, 50, 21, YELLOW)) << "front top edge";
    EXPECT_TRUE(PageAreaIs(60, 15, 61, 56, YELLOW)) << "back vertical edge (60, 55)-(60, 15)";
    EXPECT_TRUE(PageAreaIs(20, 15, 61, 16, YELLOW)) << "back top edge (60, 15)-(20, 15)";
    EXPECT_EQ(getpixel(50, 60), YELLOW) << "side edge starts at the bottom right corner";
    EXPECT_EQ(getpixel(14, 18), YELLOW) << "left slanted edge of the top, (20, 15)-(10, 20)";
    EXPECT_TRUE(PageAreaIs(52, 25, 59, 50, BLACK)) << "the side face is not filled";
    EXPECT_TRUE(PageAreaIs(25, 16, 45, 19, BLACK)) << "the top face is not filled";
    EXPECT_EQ(Count(61, 0, kW, kH, YELLOW) + Count(0, 0, kW, 15, YELLOW), 0);
    EXPECT_EQ(TextColor(), static_cast<plat::COLORREF>(converttorgb(YELLOW))) << "text colour restored";
}

TEST_F(FillsTest, Bar3dWithoutDepthOrTopIsTheFrontFaceOnly) {
    setcolor(YELLOW);
    setfillstyle(SOLID_FILL, RED);
    bar3d(10, 20, 50, 60, 0, 0);
    EXPECT_EQ(Count(0, 0, kW, 20, YELLOW), 0);
    EXPECT_EQ(Count(50, 0, kW, kH, YELLOW) + Count(50, 0, kW, kH, RED), 0);
    EXPECT_GT(Count(10, 20, 50, 60, YELLOW), 0);
}

TEST_F(FillsTest, Bar3dRiseIsDepthTimesTanThirtyTruncated) {
    struct Case {
        int depth, rise;
    };
    for (const Case& c : {Case{1, 0}, Case{2, 1}, Case{5, 2}, Case{7, 4}, Case{10, 5}, Case{20, 11}, Case{100, 57}}) {
        cleardevice();
        bar3d(10, 100, 40, 150, c.depth, 1);
        // The back top corner is where both edge polylines meet.
        EXPECT_EQ(getpixel(40 + c.depth, 100 - c.rise), WHITE) << "depth " << c.depth;
        EXPECT_EQ(getpixel(40 + c.depth, 99 - c.rise), BLACK) << "depth " << c.depth;
    }
}

TEST_F(FillsTest, ReversedCornersDrawAndShowTheNormalisedFigure) {
    struct Figure {
        const char* name;
        void (*draw)(int left, int top, int right, int bottom);
    };
    const Figure figures[] = {
        {"bar", [](int l, int t, int r, int b) { bar(l, t, r, b); }},
        {"bar3d", [](int l, int t, int r, int b) { bar3d(l, t, r, b, 10, 1); }},
        {"rectangle", [](int l, int t, int r, int b) { rectangle(l, t, r, b); }},
    };
    struct Corners {
        int left, top, right, bottom;
    };
    const Corners reversed[] = {{110, 10, 70, 50}, {70, 50, 110, 10}, {110, 50, 70, 10}};
    setcolor(YELLOW);
    setfillstyle(SOLID_FILL, RED);
    setlinestyle(DASHED_LINE, 0, 1);  // the dash phase shows where the outline starts
    for (const Figure& f : figures) {
        cleardevice();
        f.draw(70, 10, 110, 50);
        const std::vector<int> want = Page();
        for (const Corners& c : reversed) {
            SCOPED_TRACE(::testing::Message()
                         << f.name << "(" << c.left << ", " << c.top << ", " << c.right << ", " << c.bottom << ")");
            cleardevice();
            Shown(id_);  // the clearing is on the screen before the figure is drawn
            f.draw(c.left, c.top, c.right, c.bottom);
            const std::vector<int> got = Page();
            EXPECT_TRUE(SamePage(got, want));
            // The refresh covers the figure: the screen shows the page.
            const Screen s = Shown(id_);
            for (int y = 0; y < kH; ++y) {
                for (int x = 0; x < kW; ++x) {
                    const int rgb = converttorgb(got[static_cast<std::size_t>(y) * kW + x]);
                    const std::uint32_t shown = Rgb(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
                    ASSERT_EQ(s.at(x, y), shown) << "screen pixel (" << x << ", " << y << ")";
                }
            }
        }
    }
}

// ---- pies, ellipses, polygons ----

TEST_F(FillsTest, PieSliceFillsTheUpperRightQuarter) {
    setfillstyle(SOLID_FILL, RED);
    pieslice(100, 100, 0, 90, 50);
    EXPECT_EQ(getpixel(120, 80), RED);
    EXPECT_EQ(getpixel(130, 75), RED);
    EXPECT_EQ(Count(50, 50, 98, 151, RED) + Count(50, 102, 151, 151, RED), 0) << "nothing outside the quarter";
    EXPECT_GE(Count(110, 98, 140, 102, WHITE), 30) << "radius towards (150, 100)";
    EXPECT_GE(Count(98, 60, 102, 90, WHITE), 30) << "radius towards (100, 50)";
}

TEST_F(FillsTest, WidePiesKeepBothRadiiAlongTheirLength) {
    // Thick radii are three pixels wide, centred on the centre's row and
    // column, from the centre to the arc.
    setlinestyle(SOLID_LINE, 0, THICK_WIDTH);
    setfillstyle(SOLID_FILL, RED);
    struct Case {
        const char* name;
        void (*draw)();
        int cx, cy;
        int rowFrom, rowTo;  // the radius along the centre's row, columns
        int colFrom, colTo;  // the radius along the centre's column, rows
    };
    const Case cases[] = {
        {"pieslice", [] { pieslice(100, 100, 0, 90, 50); }, 100, 100, 100, 149, 51, 100},
        {"sector", [] { sector(250, 120, 90, 180, 60, 40); }, 250, 120, 191, 250, 81, 120},
    };
    for (const Case& c : cases) {
        cleardevice();
        c.draw();
        for (int x = c.rowFrom; x <= c.rowTo; ++x) {
            for (int y = c.cy - 1; y <= c.cy + 1; ++y) {
                ASSERT_EQ(getpixel(x, y), WHITE) << c.name << ": row radius at (" << x << ", " << y << ")";
            }
        }
        for (int y = c.colFrom; y <= c.colTo; ++y) {
            for (int x = c.cx - 1; x <= c.cx + 1; ++x) {
                ASSERT_EQ(getpixel(x, y), WHITE) << c.name << ": column radius at (" << x << ", " << y << ")";
            }
        }
    }
}

TEST_F(FillsTest, PiesWhoseAnglesTruncateOntoOneRayStayThin) {
    setfillstyle(SOLID_FILL, RED);
    // A degree apart, the end points (105, 100) and (104, 100) lie on one
    // ray: the pie is its radius, not the whole disc.
    pieslice(100, 100, 0, 1, 5);
    EXPECT_TRUE(PageAreaIs(100, 100, 105, 101, WHITE));
    EXPECT_EQ(Count(0, 0, kW, kH, WHITE), 5);
    EXPECT_EQ(Count(0, 0, kW, kH, RED), 0);
    // Angles whose points coincide off the axes: a radius at 37 degrees, a
    // line of pixels from the centre out to the outline.
    cleardevice();
    pieslice(200, 100, 37, 38, 5);
    EXPECT_EQ(Count(0, 0, kW, kH, RED), 0);
    EXPECT_GE(Count(0, 0, kW, kH, WHITE), 4);
    EXPECT_EQ(getpixel(200, 100), WHITE);
    EXPECT_EQ(getpixel(203, 98), WHITE);
    for (int y = 90; y < 110; ++y) {
        for (int x = 190; x < 210; ++x) {
            if (getpixel(x, y) != WHITE) continue;
            // Within a pixel of the ray, and no further out than the radius.
            const double along = (x - 200) * 0.7986 + (100 - y) * 0.6018;
            const double across = -(x - 200) * 0.6018 + (100 - y) * 0.7986;
            EXPECT_LE(std::abs(across), 1.0) << x << "," << y;
            EXPECT_GE(along, 0.0) << x << "," << y;
            EXPECT_LE(along, 5.0) << x << "," << y;
        }
    }
    // Equal angles, or angles a whole turn apart on an axis, are one ray:
    // the ellipse.
    for (int end : {30, 360}) {
        cleardevice();
        pieslice(100, 100, end == 30 ? 30 : 0, end, 20);
        EXPECT_GT(Count(0, 0, kW, kH, RED), 900) << "to " << end;
    }
}

TEST_F(FillsTest, PieChartsOfThinSlicesCoverTheirDiscExactly) {
    // Slices of one to four degrees all round, each thin enough at small
    // radii to be drawn as its radii: together they cover the disc, no pixel
    // left out between two slices and none outside it.
    setfillstyle(SOLID_FILL, WHITE);
    for (int r : {5, 16, 38, 60}) {
        cleardevice();
        fillellipse(160, 120, r, r);
        const std::vector<int> disc = Page();
        for (int step : {1, 2, 4}) {
            cleardevice();
            for (int a = 0; a < 360; a += step) pieslice(160, 120, a, a + step, r);
            EXPECT_TRUE(SamePage(Page(), disc)) << "radius " << r << ", slices of " << step << " degrees";
        }
    }
}

TEST_F(FillsTest, APiesRadiusEndsOnItsOutline) {
    // The box of centre (100, 100) and radius 40 covers columns and rows 60
    // to 139; the radius of an equal-angle pie stops there.
    struct Case {
        int angle;
        int lastX, lastY, pastX, pastY;
    };
    for (const Case& c : {Case{0, 139, 100, 140, 100}, Case{270, 100, 139, 100, 140}, Case{90, 100, 60, 100, 59},
                          Case{180, 60, 100, 59, 100}}) {
        cleardevice();
        pieslice(100, 100, c.angle, c.angle, 40);
        EXPECT_EQ(getpixel(c.lastX, c.lastY), WHITE) << c.angle;
        EXPECT_EQ(getpixel(c.pastX, c.pastY), BLACK) << c.angle;
        EXPECT_EQ(Count(0, 0, 60, kH, WHITE) + Count(140, 0, kW, kH, WHITE) + Count(0, 0, kW, 60, WHITE) +
                      Count(0, 140, kW, kH, WHITE),
                  0)
            << c.angle;
    }
}

TEST_F(FillsTest, SectorFillsTheUpperHalfOfItsEllipse) {
    setfillstyle(SOLID_FILL, RED);
    sector(100, 100, 0, 180, 80, 40);
    EXPECT_EQ(getpixel(100, 80), RED);
    EXPECT_EQ(getpixel(40, 95), RED);
    EXPECT_EQ(Count(0, 102, kW, kH, RED) + Count(0, 102, kW, kH, WHITE), 0) << "lower half";
    EXPECT_EQ(Count(0, 0, kW, 60, WHITE) + Count(180, 0, kW, kH, WHITE) + Count(0, 0, 20, kH, WHITE), 0)
        << "box (20, 60, 180, 140)";
}

TEST_F(FillsTest, FillEllipseFillsInsideItsOutline) {
    setcolor(YELLOW);
    setfillstyle(SOLID_FILL, RED);
    fillellipse(100, 100, 40, 20);
    EXPECT_EQ(getpixel(100, 100), RED);
    EXPECT_EQ(getpixel(60, 100), YELLOW);
    EXPECT_EQ(getpixel(100, 80), YELLOW);
    EXPECT_EQ(Count(140, 0, kW, kH, YELLOW) + Count(0, 120, kW, kH, YELLOW), 0) << "right column, bottom row";
}

TEST_F(FillsTest, StarIsLeftHollowByTheAlternateRule) {
    // Five points of a star drawn in one stroke.
    const int star[] = {100, 20, 147, 165, 23, 75, 177, 75, 53, 165};
    setcolor(YELLOW);
    setfillstyle(SOLID_FILL, RED);
    fillpoly(5, star);
    EXPECT_EQ(getpixel(100, 105), BLACK) << "inner pentagon";
    EXPECT_EQ(getpixel(100, 50), RED) << "top point";
    EXPECT_EQ(getpixel(40, 80), RED) << "left point";
    EXPECT_EQ(getpixel(100, 75), YELLOW) << "edge across the pentagon";
    EXPECT_EQ(getpixel(100, 20), YELLOW) << "tip";
}

// ---- flood fill ----

TEST_F(FillsTest, FloodFillStopsAtTheBorderColourOnly) {
    setcolor(RED);
    rectangle(20, 20, 120, 100);
    setcolor(GREEN);
    line(21, 60, 119, 60);  // another colour: no border
    setfillstyle(SOLID_FILL, BLUE);
    floodfill(70, 40, RED);
    EXPECT_TRUE(PageAreaIs(21, 21, 120, 100, BLUE));
    EXPECT_TRUE(PageAreaIs(0, 0, kW, 20, BLACK));
    EXPECT_TRUE(PageAreaIs(121, 0, kW, kH, BLACK));
    EXPECT_EQ(getpixel(20, 60), RED);
}

TEST_F(FillsTest, FloodFillFromTheBorderColourPaintsNothing) {
    setcolor(RED);
    rectangle(20, 20, 120, 100);
    const std::vector<int> before = Page();
    setfillstyle(SOLID_FILL, BLUE);
    floodfill(20, 20, RED);
    EXPECT_TRUE(SamePage(Page(), before));
}

TEST_F(FillsTest, FloodFillStopsAtTheClipRegion) {
    setfillstyle(SOLID_FILL, BLUE);
    setviewport(50, 50, 100, 100, 1);
    floodfill(10, 10, RED);
    setviewport(0, 0, kW, kH, 0);
    EXPECT_TRUE(PageAreaIs(50, 50, 100, 100, BLUE));
    EXPECT_EQ(Count(0, 0, kW, kH, BLUE), 2500);
}

// ---- brushes ----

TEST_F(FillsTest, PatternFillsUseOnlyTheFillAndBackgroundColours) {
    // Rows of fill-colour pixels (bit 7 leftmost) of the built-in patterns,
    // aligned to the page's top-left pixel.
    struct Pattern {
        int id;
        unsigned char rows[8];
    };
    const Pattern patterns[] = {
        {SLASH_FILL, {0xE0, 0xC1, 0x83, 0x07, 0x0E, 0x1C, 0x38, 0x70}},
        {BKSLASH_FILL, {0x07, 0x83, 0xC1, 0xE0, 0x70, 0x38, 0x1C, 0x0E}},
        {INTERLEAVE_FILL, {0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33}},
        {WIDE_DOT_FILL, {0x80, 0x00, 0x08, 0x00, 0x80, 0x00, 0x08, 0x00}},
        {CLOSE_DOT_FILL, {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00}},
    };
    setbkcolor(BLUE);
    setcolor(YELLOW);
    for (const Pattern& p : patterns) {
        setfillstyle(p.id, RED);
        bar(8, 16, 40, 48);
        for (int y = 16; y < 48; ++y) {
            for (int x = 8; x < 40; ++x) {
                const int want = (p.rows[y % 8] >> (7 - x % 8)) & 1 ? RED : BLUE;
                ASSERT_EQ(getpixel(x, y), want) << "pattern " << p.id << " at (" << x << ", " << y << ")";
            }
        }
        EXPECT_EQ(TextColor(), static_cast<plat::COLORREF>(converttorgb(YELLOW))) << "pattern " << p.id;
    }
}

TEST_F(FillsTest, HatchFillsPaintTheirOwnCellRowByRow) {
    // The 8 x 8 cell of each hatch, aligned to the page's top-left pixel,
    // bit 7 leftmost: lines in the fill colour, the rest in the background
    // colour. Two hatches that drew the same line would fail here.
    struct Hatch {
        int id;
        unsigned char rows[8];
    };
    const Hatch hatches[] = {
        {LINE_FILL, {0xFF, 0, 0, 0, 0, 0, 0, 0}},                            // rows
        {LTSLASH_FILL, {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}},    // "/": x + y = 7
        {LTBKSLASH_FILL, {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}},  // "\": x = y
        {HATCH_FILL, {0xFF, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80}},      // rows and columns
        {XHATCH_FILL, {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81}},     // both diagonals
    };
    setbkcolor(BLUE);
    for (const Hatch& h : hatches) {
        setfillstyle(SOLID_FILL, GREEN);
        bar(0, 0, 64, 64);
        setfillstyle(h.id, RED);
        bar(3, 5, 40, 29);
        for (int y = 5; y < 29; ++y) {
            for (int x = 3; x < 40; ++x) {
                const int want = (h.rows[y % 8] >> (7 - x % 8)) & 1 ? RED : BLUE;
                ASSERT_EQ(getpixel(x, y), want) << "hatch " << h.id << " at (" << x << ", " << y << ")";
            }
        }
        EXPECT_EQ(Count(0, 0, 64, 64, GREEN), 64 * 64 - 37 * 24) << "hatch " << h.id;
    }
}

TEST_F(FillsTest, UserPatternPaintsOnesInTheFillColour) {
    struct Case {
        char byte;
        int expected;  // colour of every pixel
    };
    setbkcolor(BLUE);
    for (const Case& c : {Case{'\xFF', RED}, Case{0x00, BLUE}}) {
        const char pattern[8] = {c.byte, c.byte, c.byte, c.byte, c.byte, c.byte, c.byte, c.byte};
        setfillpattern(pattern, RED);
        for (int page : {0, 3}) {
            setactivepage(page);
            bar(0, 0, 16, 16);
            EXPECT_TRUE(PageAreaIs(0, 0, 16, 16, c.expected)) << "byte " << int(c.byte) << ", page " << page;
        }
        setactivepage(0);
    }
    const char checker[8] = {'\xF0', '\xF0', '\xF0', '\xF0', 0x0F, 0x0F, 0x0F, 0x0F};
    setfillpattern(checker, RED);
    fillellipse(50, 50, 30, 30);
    EXPECT_EQ(getpixel(49, 49), RED);  // row 1, column 1 of the cell
    EXPECT_EQ(getpixel(53, 49), BLUE);
    EXPECT_EQ(getpixel(53, 53), RED);
}

// ---- write mode ----

TEST_F(FillsTest, XorFiguresDrawnTwiceRestoreThePage) {
    setfillstyle(SOLID_FILL, GREEN);
    bar(30, 30, 200, 150);
    setcolor(LIGHTRED);
    circle(100, 100, 40);
    const std::vector<int> scene = Page();
    setwritemode(XOR_PUT);
    setcolor(YELLOW);
    setfillstyle(INTERLEAVE_FILL, LIGHTCYAN);
    const int star[] = {100, 20, 147, 165, 23, 75, 177, 75, 53, 165};
    struct Figure {
        const char* name;
        void (*draw)(const int* star);
    };
    const Figure figures[] = {
        {"line", [](const int*) { line(0, 0, 300, 200); }},
        {"thick line",
         [](const int*) {
             setlinestyle(SOLID_LINE, 0, 5);
             line(10, 200, 300, 20);
             setlinestyle(SOLID_LINE, 0, 1);
         }},
        {"rectangle", [](const int*) { rectangle(20, 20, 220, 180); }},
        {"circle", [](const int*) { circle(120, 90, 60); }},
        {"arc", [](const int*) { arc(120, 90, 30, 250, 70); }},
        {"bar3d", [](const int*) { bar3d(50, 60, 150, 160, 20, 1); }},
        {"fillellipse", [](const int*) { fillellipse(110, 100, 70, 40); }},
        {"pieslice", [](const int*) { pieslice(110, 100, 20, 200, 60); }},
        {"sector", [](const int*) { sector(110, 100, 200, 20, 80, 30); }},
        {"fillpoly", [](const int* s) { fillpoly(5, s); }},
    };
    for (const Figure& f : figures) {
        f.draw(star);
        EXPECT_FALSE(SamePage(Page(), scene)) << f.name << " drew nothing";
        f.draw(star);
        EXPECT_TRUE(SamePage(Page(), scene)) << f.name;
    }
}

TEST_F(FillsTest, BarAndClearingPaintOutrightInXorMode) {
    setwritemode(XOR_PUT);
    setfillstyle(SOLID_FILL, RED);
    bar(10, 10, 30, 30);
    bar(10, 10, 30, 30);
    EXPECT_TRUE(PageAreaIs(10, 10, 30, 30, RED));
    setbkcolor(GREEN);
    clearviewport();
    clearviewport();
    EXPECT_TRUE(PageAreaIs(0, 0, kW, kH, GREEN));
}

// ---- clearing ----

TEST_F(FillsTest, ClearViewportPaintsTheViewportAndHomesThePosition) {
    setbkcolor(RED);
    setviewport(100, 50, 300, 200, 1);
    moveto(30, 30);
    clearviewport();
    EXPECT_EQ(getx(), 0);
    EXPECT_EQ(gety(), 0);
    setviewport(0, 0, kW, kH, 0);
    EXPECT_TRUE(PageAreaIs(100, 50, 300, 200, RED));
    EXPECT_EQ(Count(0, 0, kW, kH, RED), 200 * 150);
}

TEST_F(FillsTest, ClearDevicePaintsTheWholePageAndKeepsTheClip) {
    setbkcolor(RED);
    setviewport(100, 50, 300, 200, 1);
    cleardevice();
    EXPECT_EQ(getx(), -100);
    EXPECT_EQ(gety(), -50);
    putpixel(-1, 0, WHITE);   // page (99, 50): clipped again
    putpixel(200, 0, WHITE);  // page (300, 50): clipped again
    setviewport(0, 0, kW, kH, 0);
    EXPECT_TRUE(PageAreaIs(0, 0, kW, kH, RED));
}

TEST_F(FillsTest, ClearingPaintsTheActivePageOnly) {
    setbkcolor(RED);
    setactivepage(1);
    cleardevice();
    EXPECT_TRUE(PageAreaIs(0, 0, kW, kH, RED));
    EXPECT_TRUE(AreaIs(Shown(id_), 0, 0, kW - 1, kH - 1, kBlack));
    setactivepage(0);
    EXPECT_TRUE(PageAreaIs(0, 0, kW - 1, kH - 1, BLACK));
}

TEST_F(FillsTest, ClearDeviceShowsTheWholePage) {
    setbkcolor(WHITE);
    cleardevice();
    EXPECT_TRUE(AreaIs(Shown(id_), 0, 0, kW, kH, kWhite));
}

// ---- start state and setgraphmode ----

TEST_F(FillsTest, NewWindowDrawsWithAWhiteSolidPenAndBrush) {
    EXPECT_EQ(getcolor(), WHITE);
    EXPECT_EQ(getbkcolor(), BLACK);
    FillSettings f{};
    getfillsettings(&f);
    EXPECT_EQ(f.pattern, SOLID_FILL);
    EXPECT_EQ(f.color, WHITE);
    EXPECT_TRUE(PageAreaIs(0, 0, kW - 1, kH - 1, BLACK));
    line(10, 10, 60, 10);
    EXPECT_TRUE(PageAreaIs(10, 10, 60, 11, WHITE));
    EXPECT_TRUE(PageAreaIs(10, 9, 60, 10, BLACK));
    bar(10, 20, 20, 30);
    EXPECT_TRUE(PageAreaIs(10, 20, 20, 30, WHITE));
    EXPECT_EQ(TextColor(), static_cast<plat::COLORREF>(converttorgb(WHITE)));
}

TEST_F(FillsTest, SetGraphModeClearsThePageAndRestoresTheStockPen) {
    setcolor(RED);
    setlinestyle(DASHED_LINE, 0, 3);
    setfillstyle(SOLID_FILL, GREEN);
    setbkcolor(BLUE);
    setviewport(10, 10, 100, 100, 1);
    bar(0, 0, 50, 50);
    moveto(20, 20);
    setgraphmode(7);
    EXPECT_EQ(getcolor(), WHITE);
    EXPECT_EQ(getx(), 0);
    EXPECT_EQ(gety(), 0);
    EXPECT_TRUE(PageAreaIs(0, 0, kW, kH, BLACK)) << "last column and row included";
    line(0, 10, 100, 10);  // stock white pen: solid, one pixel wide
    EXPECT_TRUE(PageAreaIs(0, 10, 100, 11, WHITE));
    EXPECT_TRUE(PageAreaIs(0, 9, 100, 10, BLACK));
    bar(0, 20, 10, 30);  // stock white brush
    EXPECT_TRUE(PageAreaIs(0, 20, 10, 30, WHITE));
}

}  // namespace
