// Arc geometry and the unfilled figures: the end points of arcs in whole
// degrees, lines and the current position, closed rectangles, polylines,
// circles, arcs and elliptic arcs as they land on the page, and the changed
// rectangle each primitive brings to the screen.
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <sstream>
#include <vector>

#include "drawing_internal.h"
#include "window_helpers.h"

namespace {

using namespace window_test;

// Window size in pixels for every test here; Page, LitBox, CountLit and the screen checks all scan
// this whole area.
constexpr int kW = 200;
constexpr int kH = 160;

// Each test gets a fresh 200 by 160 window; if initwindow returns a negative id, SetUp's ASSERT_GE
// stops the test before any drawing.
class LinesTest : public WindowTest {
  protected:
    void SetUp() override {
        id_ = initwindow(kW, kH, "lines", 0, 0, false, false);
        ASSERT_GE(id_, 0);
    }
    // Window id from SetUp, needed by Shown(id_) to read what the screen shows; stays -1 only if
    // initwindow failed.
    int id_ = -1;
};

// Snapshot of the whole page as one flat colour vector, compared with SamePage; tests build
// expected pages as want[y * kW + x].
std::vector<int> Page() {
    return window_test::Page(kW, kH);
}

::testing::AssertionResult SamePage(const std::vector<int>& got, const std::vector<int>& want) {
    // The row width kW goes along with the two flat pages.
    return window_test::SamePage(got, want, kW);
}

// Inclusive bounding box of the pixels of one colour.
struct Box {
    // Starts inverted so the first matching pixel sets all four edges; if no pixel has the colour
    // the box stays inverted and equals no real box.
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    bool operator==(const Box&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Box& b) {
    return out << "(" << b.left << ", " << b.top << ")-(" << b.right << ", " << b.bottom << ")";
}
// Reads every pixel through getpixel, so the box is in page coordinates; circle(50, 50, 10) yields
// (40, 40)-(59, 59).
Box LitBox(int color = WHITE) {
    Box b;
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            if (getpixel(x, y) != color) continue;
            b.left = std::min(b.left, x);
            b.right = std::max(b.right, x);
            b.top = std::min(b.top, y);
            b.bottom = std::max(b.bottom, y);
        }
    }
    return b;
}

// Both ends are inclusive: CountLit(16, 5, 39, 5) examines 24 pixels on row 5.
int CountLit(int left, int top, int right, int bottom, int color = WHITE) {
    int n = 0;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) n += getpixel(x, y) == color;
    return n;
}

// ---- arc geometry ----

TEST(ArcGeometry, EndPointsTruncateTowardTheCentre) {
    struct Case {
        int angle, x, y;
    };
    // Centre (100, 100), radius 50, start and end at the same angle; at 45 degrees 50 * cos 45 is
    // 35.36, truncated to 35, giving (135, 65). The table expects 30 degrees at y 76 but 390 and
    // -330 at y 75, so angles a turn apart need not land on one pixel.
    const Case cases[] = {{0, 150, 100},   {30, 143, 76},   {45, 135, 65},  {60, 125, 57},   {90, 100, 50},
                          {135, 65, 65},   {180, 50, 100},  {225, 65, 135}, {270, 100, 150}, {315, 135, 135},
                          {360, 150, 100}, {-90, 100, 150}, {450, 100, 50}, {390, 143, 75},  {-330, 143, 75}};
    for (const Case& c : cases) {
        int xs, ys, xe, ye;
        // Start and end angles are equal, so the end point must match the start point exactly.
        tulo::ArcEndPoints(100, 100, 50, 50, c.angle, c.angle, &xs, &ys, &xe, &ye);
        EXPECT_EQ(xs, c.x) << c.angle << " degrees";
        EXPECT_EQ(ys, c.y) << c.angle << " degrees";
        EXPECT_EQ(xe, xs) << c.angle << " degrees";
        EXPECT_EQ(ye, ys) << c.angle << " degrees";
    }
}

TEST(ArcGeometry, UnequalAndDegenerateRadii) {
    int xs, ys, xe, ye;
    // x radius 80 and y radius 40: at 30 degrees 80 * cos 30 is 69.28, truncated to 69, giving x =
    // 169.
    tulo::ArcEndPoints(100, 100, 80, 40, 30, 120, &xs, &ys, &xe, &ye);
    EXPECT_EQ((std::vector<int>{xs, ys, xe, ye}), (std::vector<int>{169, 81, 61, 66}));
    tulo::ArcEndPoints(100, 100, 0, 0, 30, 120, &xs, &ys, &xe, &ye);
    EXPECT_EQ((std::vector<int>{xs, ys, xe, ye}), (std::vector<int>{100, 100, 100, 100}));
    // Negative radii put the 0 degree point left of the centre, at (50, 100), and the 90 degree
    // point below it, at (100, 150).
    tulo::ArcEndPoints(100, 100, -50, -50, 0, 90, &xs, &ys, &xe, &ye);
    EXPECT_EQ((std::vector<int>{xs, ys, xe, ye}), (std::vector<int>{50, 100, 100, 150}));
    // Extreme arguments saturate instead of overflowing.
    tulo::ArcEndPoints(INT_MAX, INT_MIN, INT_MAX, INT_MAX, 0, 90, &xs, &ys, &xe, &ye);
    EXPECT_EQ((std::vector<int>{xs, ys, xe, ye}), (std::vector<int>{INT_MAX, INT_MIN, INT_MAX, INT_MIN}));

    int l, t, r, b;
    // Edges are centre minus and plus each radius as given, so a negative x radius leaves left
    // (120) right of right (80); no swap is made.
    tulo::CenterToBox(100, 100, -20, 10, &l, &t, &r, &b);
    EXPECT_EQ((std::vector<int>{l, t, r, b}), (std::vector<int>{120, 90, 80, 110}));
    // INT_MIN - 1 and INT_MAX + 1 clamp to the limits instead of wrapping.
    tulo::CenterToBox(INT_MIN, INT_MAX, 1, 1, &l, &t, &r, &b);
    EXPECT_EQ((std::vector<int>{l, t, r, b}), (std::vector<int>{INT_MIN, INT_MAX - 1, INT_MIN + 1, INT_MAX}));
}

// ---- lines and the current position ----

TEST_F(LinesTest, LineKeepsTheCurrentPositionLineToAndLineRelMoveIt) {
    // line leaves the current position at (10, 10); linerel and lineto then move it.
    moveto(10, 10);
    line(0, 0, 50, 50);
    EXPECT_EQ(getx(), 10);
    EXPECT_EQ(gety(), 10);
    linerel(5, -5);
    EXPECT_EQ(getx(), 15);
    EXPECT_EQ(gety(), 5);
    lineto(40, 5);
    EXPECT_EQ(getx(), 40);
    EXPECT_EQ(gety(), 5);
    // The checked run stops short of both ends, so the pixel (15, 5) lit by linerel is not
    // counted; the 24 pixels can only come from lineto's segment.
    EXPECT_EQ(CountLit(16, 5, 39, 5), 24) << "lineto drew from (15, 5)";
}

TEST_F(LinesTest, RectangleIsAClosedOutlineThroughItsCorners) {
    // Both corners are inclusive: each long edge lights x 10 to 20, eleven pixels.
    rectangle(10, 10, 20, 15);
    std::vector<int> want(kW * kH, BLACK);
    for (int x = 10; x <= 20; ++x) want[10 * kW + x] = want[15 * kW + x] = WHITE;
    for (int y = 10; y <= 15; ++y) want[y * kW + 10] = want[y * kW + 20] = WHITE;
    EXPECT_TRUE(SamePage(Page(), want));
}

TEST_F(LinesTest, PageFrameLightsTheOutermostRowsAndColumns) {
    // getmaxx and getmaxy are kW - 1 and kH - 1, so the outline lands on the outermost rows and
    // columns.
    rectangle(0, 0, getmaxx(), getmaxy());
    EXPECT_EQ(CountLit(0, 0, kW - 1, 0), kW);
    EXPECT_EQ(CountLit(0, kH - 1, kW - 1, kH - 1), kW);
    EXPECT_EQ(CountLit(0, 0, 0, kH - 1), kH);
    EXPECT_EQ(CountLit(kW - 1, 0, kW - 1, kH - 1), kH);
    EXPECT_EQ(CountLit(1, 1, kW - 2, kH - 2), 0);
}

TEST_F(LinesTest, DrawPolyDoesNotCloseAndNeedsTwoPoints) {
    const int open[] = {10, 10, 50, 10, 50, 40};
    // The count is in points, with two ints per point in the array.
    drawpoly(3, open);
    EXPECT_EQ(getpixel(30, 10), WHITE);
    EXPECT_EQ(getpixel(50, 25), WHITE);
    // This area excludes both drawn edges; a closing diagonal from (50, 40) to (10, 10) would
    // cross it.
    EXPECT_EQ(CountLit(11, 11, 49, 40), 0) << "no closing edge back to (10, 10)";

    const int closed[] = {100, 10, 140, 10, 140, 40, 100, 10};
    drawpoly(4, closed);
    // (120, 25) lies on the edge from (140, 40) back to (100, 10): a quarter of the way along y
    // climbs by 30 * 3 / 4, from 10 to 25... measured from the top, 10 + 15.
    EXPECT_EQ(getpixel(120, 25), WHITE) << "the repeated first point closes the figure";

    // Counts below two, negative counts and null arrays must leave the page as it was, for
    // fillpoly too.
    const std::vector<int> before = Page();
    drawpoly(1, closed);
    drawpoly(0, closed);
    drawpoly(-4, closed);
    drawpoly(4, nullptr);
    fillpoly(4, nullptr);
    EXPECT_TRUE(SamePage(Page(), before));
}

// ---- circles and arcs ----

TEST_F(LinesTest, CircleBoxExcludesItsRightColumnAndBottomRow) {
    circle(50, 50, 10);
    // Radius 10 at centre 50 lights x and y from cx - r up to cx + r - 1, one short on the right
    // and bottom.
    EXPECT_EQ(LitBox(), (Box{40, 40, 59, 59}));
}

TEST_F(LinesTest, ArcsWithCoincidentEndsDrawTheWholeCircle) {
    circle(60, 60, 30);
    const std::vector<int> full = Page();
    struct Case {
        int start, end;
    };
    // A full turn, a full turn offset by 90, and equal angles all draw the full circle.
    for (const Case& c : {Case{0, 360}, Case{90, 450}, Case{45, 45}}) {
        cleardevice();
        arc(60, 60, c.start, c.end, 30);
        EXPECT_TRUE(SamePage(Page(), full)) << "arc from " << c.start << " to " << c.end;
    }
}

TEST_F(LinesTest, ArcsADegreeLongStayThin) {
    // At small radii the end points of neighbouring angles truncate onto one
    // ray ((65, 60) and (64, 60) for 0 and 1 degree): the arc between them
    // is a pixel or none, never the whole circle, and arcs of a degree each
    // all round draw the circle, no more. Angles a whole turn apart stay
    // the whole circle.
    struct Case {
        const char* name;
        // Captureless lambdas convert to this plain function pointer, so both figures share one
        // test loop.
        void (*draw)(int start, int end, int radius);
    };
    const Case cases[] = {
        {"arc", [](int s, int e, int r) { arc(60, 60, s, e, r); }},
        {"ellipse", [](int s, int e, int r) { ellipse(60, 60, s, e, r, r); }},
    };
    for (const Case& c : cases) {
        for (int r : {3, 5, 12, 40}) {
            cleardevice();
            circle(60, 60, r);
            const std::vector<int> full = Page();
            cleardevice();
            c.draw(0, 1, r);
            // A one degree arc lights at most two pixels.
            EXPECT_LE(CountLit(0, 0, kW - 1, kH - 1), 2) << c.name << ", radius " << r;
            // Together with the 0 to 1 arc above, the one degree steps cover the whole turn and
            // must give exactly the circle's pixels.
            for (int a = 1; a < 360; ++a) c.draw(a, a + 1, r);
            EXPECT_TRUE(SamePage(Page(), full)) << c.name << " in steps of a degree, radius " << r;
            cleardevice();
            // Angles 360 degrees apart draw the whole circle, unlike equal angles that differ by a
            // small step.
            c.draw(1, 361, r);
            EXPECT_TRUE(SamePage(Page(), full)) << c.name << " from 1 to 361 degrees, radius " << r;
        }
    }
}

TEST_F(LinesTest, ArcFromNinetyToZeroDrawsThreeQuarters) {
    const int cx = 80, cy = 80, r = 40;
    // From 90 to 0 the arc runs through 180 and 270, so only the upper right quadrant stays empty.
    arc(cx, cy, 90, 0, r);
    // Quadrants, two pixels clear of the axes.
    EXPECT_EQ(CountLit(cx + 2, cy - r, cx + r, cy - 2), 0) << "upper right";
    // The two pixel margin keeps the end points on the axes out of the counts.
    EXPECT_GT(CountLit(cx - r, cy - r, cx - 2, cy - 2), 0) << "upper left";
    EXPECT_GT(CountLit(cx - r, cy + 2, cx - 2, cy + r), 0) << "lower left";
    EXPECT_GT(CountLit(cx + 2, cy + 2, cx + r, cy + r), 0) << "lower right";
}

TEST_F(LinesTest, EllipseFromZeroToOneEightyDrawsTheUpperHalf) {
    ellipse(100, 100, 0, 180, 80, 40);
    const Box b = LitBox();
    // Left is 100 - 80 and right 100 + 80 - 1, the same one-short right column as circle.
    EXPECT_EQ(b.left, 20);
    EXPECT_EQ(b.right, 179);
    EXPECT_EQ(b.top, 60);
    // Only an upper bound at the bottom: the end points at 0 and 180 degrees sit on row 100, give
    // or take one.
    EXPECT_LE(b.bottom, 101);
}

TEST_F(LinesTest, ArcCoordinatesComeOnlyFromArc) {
    // Only this call may set the arc record: 45 to 135 at radius 50 gives (135, 65) and (65, 65),
    // as in the geometry table.
    arc(100, 100, 45, 135, 50);
    ellipse(50, 50, 0, 90, 10, 20);
    pieslice(60, 60, 10, 20, 30);
    sector(60, 60, 10, 20, 30, 5);
    circle(10, 10, 5);
    ArcCoordinates a{};
    getarccoords(&a);
    EXPECT_EQ((std::vector<int>{a.centerX, a.centerY, a.startX, a.startY, a.endX, a.endY}),
              (std::vector<int>{100, 100, 135, 65, 65, 65}));
    // A null record is accepted without effect on the test.
    getarccoords(nullptr);
}

// ---- pixels ----

TEST_F(LinesTest, PutPixelSetsThePixelWhateverTheWriteMode) {
    putpixel(5, 5, RED);
    setwritemode(XOR_PUT);
    putpixel(5, 5, GREEN);
    EXPECT_EQ(getpixel(5, 5), GREEN);
    // Under XOR a second GREEN would clear the pixel; putpixel writes it unchanged instead.
    putpixel(5, 5, GREEN);
    EXPECT_EQ(getpixel(5, 5), GREEN);
}

// ---- what reaches the screen ----

// Success when the screen is white exactly inside `rect` (clipped to the
// window) and black elsewhere.
::testing::AssertionResult ShowsOnly(const Screen& s, plat::RECT rect) {
    for (int y = 0; y < s.height; ++y) {
        for (int x = 0; x < s.width; ++x) {
            // Right and bottom here are exclusive, unlike Box, so a lit box (40, 40)-(59, 59)
            // shown with a margin is written {40, 40, 61, 61}.
            const bool inside = x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
            if (s.at(x, y) != (inside ? kWhite : kBlack)) {
                return ::testing::AssertionFailure()
                       << "first differing pixel (" << x << ", " << y << ") is 0x" << std::hex << s.at(x, y);
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// Shown rectangles have exclusive right and bottom: line(50, 40, 10, 20) lights x 10 to 50, shown
// as 10 to 51; the reversed rectangle is normalised.
TEST_F(LinesTest, EachPrimitiveShowsItsChangedRectangle) {
    struct Case {
        const char* name;
        void (*draw)();
        plat::RECT shown;
    };
    const Case cases[] = {
        {"line", [] { line(50, 40, 10, 20); }, {10, 20, 51, 41}},
        {"lineto",
         [] {
             moveto(10, 10);
             lineto(5, 30);
         },
         {5, 10, 11, 31}},
        {"linerel",
         [] {
             moveto(10, 10);
             linerel(5, -5);
         },
         {10, 5, 16, 11}},
        {"reversed rectangle", [] { rectangle(120, 90, 100, 70); }, {100, 70, 121, 91}},
        {"circle", [] { circle(50, 50, 10); }, {40, 40, 61, 61}},
        {"arc", [] { arc(50, 50, 0, 90, 10); }, {40, 40, 61, 61}},
        {"ellipse", [] { ellipse(60, 50, 0, 180, 30, 10); }, {30, 40, 91, 61}},
        {"putpixel", [] { putpixel(5, 5, WHITE); }, {5, 5, 6, 6}},
        {"thick line",  // the pen's reach is shown with it: 5 * sqrt(2) / 2, rounded up, and one more
         [] {
             // Thickness 5: 5 * sqrt(2) / 2 is 3.54, rounded up to 4, plus one is 5, so x 10 to
             // 100 is shown from 5 to 106 exclusive and y from 5 to 16.
             setlinestyle(SOLID_LINE, 0, 5);
             line(10, 10, 100, 10);
         },
         {5, 5, 106, 16}},
        {"drawpoly", [] { drawpoly(0, nullptr); }, {0, 0, kW, kH}},
        {"bar", [] { bar(10, 10, 20, 20); }, {10, 10, 21, 21}},
        {"bar3d", [] { bar3d(10, 20, 50, 60, 10, 1); }, {10, 15, 61, 61}},
        {"fillellipse", [] { fillellipse(50, 50, 20, 10); }, {30, 40, 71, 61}},
        {"pieslice", [] { pieslice(50, 50, 0, 90, 20); }, {30, 30, 71, 71}},
        {"sector", [] { sector(50, 50, 0, 90, 20, 10); }, {30, 40, 71, 61}},
        {"fillpoly", [] { fillpoly(0, nullptr); }, {0, 0, kW, kH}},
        {"floodfill", [] { floodfill(5, 5, BLACK); }, {0, 0, kW, kH}},
    };
    for (const Case& c : cases) {
        // Styles are reset every case because the thick line case changes the line width.
        setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
        setcolor(WHITE);
        setfillstyle(SOLID_FILL, WHITE);
        cleardevice();  // page and screen black
        // cleardevice must black out the screen too, or later white areas would not prove
        // anything.
        ASSERT_TRUE(AreaIs(Shown(id_), 0, 0, kW, kH, kBlack));
        // Make the page white behind the screen's back; the primitive's
        // refresh then uncovers exactly its rectangle.
        setrefreshingtulo(false);
        bar(0, 0, kW, kH);
        setrefreshingtulo(true);
        c.draw();
        EXPECT_TRUE(ShowsOnly(Shown(id_), c.shown)) << c.name;
    }
}

TEST_F(LinesTest, ThickFiguresShowEveryPixelTheyLight) {
    // Random thick lines and figures at every angle: each pixel they light
    // on the page is inside the rectangle they bring to the screen, the
    // corners of square caps on diagonals too.
    std::mt19937 rng(21);
    // Uniform draw in [0, n) from a fixed seed, so failures repeat the same figures.
    auto r = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    for (int i = 0; i < 60; ++i) {
        // Thickness runs from 2 to 41.
        const int thickness = 2 + r(40);
        setlinestyle(i % 3 == 0 ? DASHED_LINE : SOLID_LINE, 0, thickness);
        cleardevice();
        // Points stay 40 pixels inside the window: x from 40 to 159, y from 40 to 119.
        const int x = 40 + r(kW - 80), y = 40 + r(kH - 80), x2 = 40 + r(kW - 80), y2 = 40 + r(kH - 80);
        switch (i % 5) {
            case 0:
            case 1:
                line(x, y, x2, y2);
                break;
            case 2:
                rectangle(x, y, x2, y2);
                break;
            case 3:
                arc(x, y, r(360), r(360), 5 + r(30));
                break;
            default:
                pieslice(x, y, r(360), r(360), 5 + r(30));
                break;
        }
        const Screen s = Shown(id_);
        for (int py = 0; py < kH; ++py) {
            for (int px = 0; px < kW; ++px) {
                // Page and screen must agree pixel by pixel: any lit page pixel outside the
                // refreshed rectangle would show black on the screen.
                ASSERT_EQ(s.at(px, py) == kWhite, getpixel(px, py) == WHITE)
                    << "figure " << i << ", thickness " << thickness << " at (" << px << ", " << py << ")";
            }
        }
    }
}

}  // namespace
