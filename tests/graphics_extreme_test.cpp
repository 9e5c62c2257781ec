// Coordinates at the ends of the int range: a figure whose coordinates, box
// or coordinates plus the viewport origin leave the int range shows exactly
// the part of the true figure that lies on the page, and costs time in
// proportion to that part only. Each extreme figure is compared with one of
// ordinary size that has the same visible part.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "window_helpers.h"

namespace {

using namespace window_test;

constexpr int kW = 160;
constexpr int kH = 120;

class ExtremeTest : public WindowTest {
  protected:
    void SetUp() override {
        id_ = initwindow(kW, kH, "extremes", 0, 0, false, false);
        ASSERT_GE(id_, 0);
    }
    int id_ = -1;
};

std::vector<int> Page() {
    return window_test::Page(kW, kH);
}

int Count(int color) {
    int n = 0;
    for (int p : Page()) n += p == color;
    return n;
}

struct Pair {
    const char* name;
    void (*extreme)();
    void (*ordinary)();
};

// Draws each figure on a cleared page under the current settings and
// compares the pages.
void ExpectSamePages(const Pair* pairs, std::size_t n, const char* settings) {
    for (std::size_t i = 0; i < n; ++i) {
        const Pair& p = pairs[i];
        cleardevice();
        p.ordinary();
        const std::vector<int> want = Page();
        cleardevice();
        p.extreme();
        EXPECT_TRUE(SamePage(Page(), want, kW)) << p.name << ", " << settings;
        EXPECT_NE(Count(BLACK), kW * kH) << p.name << " drew nothing, " << settings;
    }
}

TEST_F(ExtremeTest, FiguresBeyondTheIntRangeShowTheirVisiblePart) {
    static const int hugeStar[] = {INT_MIN, INT_MIN, INT_MAX, INT_MIN, INT_MAX, INT_MAX, INT_MIN, INT_MAX};
    static const int bigStar[] = {-5000, -5000, 5000, -5000, 5000, 5000, -5000, 5000};
    static const int hugeWedge[] = {5, 5, INT_MAX, 5, 5, INT_MAX};
    static const int bigWedge[] = {5, 5, 5000, 5, 5, 5000};
    const Pair pairs[] = {
        {"line to INT_MAX", [] { line(0, 5, INT_MAX, 5); }, [] { line(0, 5, 5000, 5); }},
        {"diagonal across the range", [] { line(INT_MIN, INT_MIN, INT_MAX, INT_MAX); },
         [] { line(-5000, -5000, 5000, 5000); }},
        {"steep line from INT_MIN", [] { line(20, INT_MIN, 20, 30); }, [] { line(20, -5000, 20, 30); }},
        {"bar over the range", [] { bar(INT_MIN, INT_MIN, INT_MAX, INT_MAX); }, [] { bar(-50, -50, 5000, 5000); }},
        {"rectangle to INT_MAX", [] { rectangle(5, 5, INT_MAX, INT_MAX); }, [] { rectangle(5, 5, 5000, 5000); }},
        {"fillpoly to INT_MAX", [] { fillpoly(3, hugeWedge); }, [] { fillpoly(3, bigWedge); }},
        {"square of INT_MIN and INT_MAX corners", [] { fillpoly(4, hugeStar); }, [] { fillpoly(4, bigStar); }},
        {"drawpoly of INT_MIN and INT_MAX corners", [] { drawpoly(3, hugeWedge); }, [] { drawpoly(3, bigWedge); }},
        {"quarter of radius INT_MAX", [] { pieslice(60, 50, 0, 90, INT_MAX); }, [] { pieslice(60, 50, 0, 90, 5000); }},
        {"half of radius INT_MAX", [] { sector(60, 50, 90, 270, INT_MAX, INT_MAX); },
         [] { sector(60, 50, 90, 270, 5000, 5000); }},
        {"disc of radius INT_MAX", [] { fillellipse(INT_MAX, 50, INT_MAX, INT_MAX); },
         [] { fillellipse(2000000000, 50, 2000000000, 2000000000); }},
    };
    ExpectSamePages(pairs, std::size(pairs), "no viewport");
    // The same through a viewport whose origin pushes the sums beyond the
    // int range.
    setviewport(10, 10, kW - 10, kH - 10, 1);
    ExpectSamePages(pairs, std::size(pairs), "viewport at (10, 10)");
    setlinestyle(SOLID_LINE, 0, THICK_WIDTH);
    ExpectSamePages(pairs, std::size(pairs), "thick pen");
}

TEST_F(ExtremeTest, DashedLinesFarOutsideStartTheirPatternInPhase) {
    // A dashed line from far outside the page: its pattern reaches the page
    // in the phase it has there, and only the visible part is worked on. The
    // ordinary line starts a whole number of periods plus the same remainder
    // before the page.
    struct Case {
        int style;
        std::int64_t period;  // steps of the style's dash table
    };
    for (const Case c : {Case{DASHED_LINE, 11}, Case{DOTTED_LINE, 7}, Case{CENTER_LINE, 18}}) {
        for (int thickness : {NORM_WIDTH, THICK_WIDTH}) {
            for (std::int64_t far : {std::int64_t(100000000), std::int64_t(INT_MAX), std::int64_t(INT_MAX) + 1}) {
                setlinestyle(c.style, 0, thickness);
                const int near = -static_cast<int>(far % c.period + 10 * c.period);
                cleardevice();
                line(near, 20, 5000, 20);
                line(20, near, 20, 5000);
                line(near, near, 5000, 5000);
                const std::vector<int> want = Page();
                cleardevice();
                const int start = static_cast<int>(-far);
                line(start, 20, INT_MAX, 20);
                line(20, start, 20, INT_MAX);
                line(start, start, INT_MAX, INT_MAX);
                EXPECT_TRUE(SamePage(Page(), want, kW))
                    << "style " << c.style << ", thickness " << thickness << ", from " << start;
            }
        }
    }
}

TEST_F(ExtremeTest, LineToIntMaxLightsTheWholeVisibleRow) {
    setviewport(10, 10, kW - 10, kH - 10, 1);
    line(0, 5, INT_MAX, 5);
    setviewport(0, 0, kW, kH, 0);
    EXPECT_EQ(Count(WHITE), kW - 20);
}

TEST_F(ExtremeTest, HugeCirclesKeepTheirCentre) {
    // Radius 10^9 about the middle of the page: the outline is far away, the
    // disc covers everything.
    circle(kW / 2, kH / 2, 1000000000);
    ellipse(kW / 2, kH / 2, 0, 360, INT_MAX, INT_MAX);
    EXPECT_EQ(Count(BLACK), kW * kH);
    setfillstyle(SOLID_FILL, RED);
    fillellipse(kW / 2, kH / 2, 1000000000, 1000000000);
    EXPECT_EQ(Count(RED), kW * kH);
    // A quarter of radius INT_MAX is the quarter above and right of the
    // centre, with its radii on the centre's row and column.
    cleardevice();
    pieslice(kW / 2, kH / 2, 0, 90, INT_MAX);
    EXPECT_EQ(Count(RED), (kW / 2 - 1) * (kH / 2));
    EXPECT_EQ(Count(WHITE), kW / 2 + kH / 2);
    EXPECT_EQ(getpixel(kW / 2 - 1, kH / 2 - 1), BLACK);
    EXPECT_EQ(getpixel(kW / 2 + 1, kH / 2 + 1), BLACK);
}

TEST_F(ExtremeTest, TextNearTheEndOfTheRangeLeavesThePositionThere) {
    moveto(INT_MAX - 10, 20);
    outtext("abcdef");
    EXPECT_EQ(getx(), INT_MAX);
    EXPECT_EQ(gety(), 20);
    settextjustify(RIGHT_TEXT, TOP_TEXT);
    moveto(INT_MIN + 10, 20);
    outtext("abcdef");
    EXPECT_EQ(getx(), INT_MIN);
}

}  // namespace
