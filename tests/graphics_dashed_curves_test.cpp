// Curves drawn with the line styles: circles, arcs, elliptic arcs and the
// outlines of filled ellipses, pie slices and sectors follow the dash table
// like straight lines, one pixel per pattern bit along the outline, starting
// at the start point and running counterclockwise, on across a pie's radii;
// wide ones have the caps of straight dashes; gaps are left as they were.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "window_helpers.h"

namespace {

using namespace window_test;

constexpr int kW = 320;
constexpr int kH = 240;

class DashedCurvesTest : public WindowTest {
  protected:
    void SetUp() override { ASSERT_GE(initwindow(kW, kH, "dashed curves", 0, 0, false, false), 0); }
};

struct Px {
    int x, y;
};

// Pixels of one colour on the active page.
std::vector<bool> PixelsOf(int color) {
    std::vector<bool> on(static_cast<std::size_t>(kW) * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) on[static_cast<std::size_t>(y) * kW + x] = getpixel(x, y) == color;
    return on;
}

bool At(const std::vector<bool>& on, int x, int y) {
    return x >= 0 && y >= 0 && x < kW && y < kH && on[static_cast<std::size_t>(y) * kW + x];
}

// The pixels of a width-1 curve `on`, from `start` to `end` (or, for a
// closed curve, end {-1, -1}, all round), walked counterclockwise (on the
// screen) about (cx, cy): each step goes to the neighbour not yet visited
// that turns least counterclockwise.
std::vector<Px> Walk(const std::vector<bool>& on, Px start, Px end, double cx, double cy) {
    auto angle = [&](int x, int y) { return std::atan2(-(y - cy), x - cx); };
    std::vector<bool> seen(on.size());
    std::vector<Px> path{start};
    seen[static_cast<std::size_t>(start.y) * kW + start.x] = true;
    Px p = start;
    while (!(p.x == end.x && p.y == end.y) && path.size() < on.size()) {
        double best = 10;
        Px next{-1, -1};
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const int x = p.x + dx, y = p.y + dy;
                if ((dx == 0 && dy == 0) || !At(on, x, y) || seen[static_cast<std::size_t>(y) * kW + x]) continue;
                double turn = angle(x, y) - angle(p.x, p.y);
                if (turn <= -M_PI) turn += 2 * M_PI;
                if (turn > M_PI) turn -= 2 * M_PI;
                if (turn <= 0) continue;
                const double key = turn + (dx != 0 && dy != 0 ? 1e-9 : 0);  // edge neighbours first on a tie
                if (key < best) best = key, next = Px{x, y};
            }
        }
        if (next.x < 0) break;
        seen[static_cast<std::size_t>(next.y) * kW + next.x] = true;
        path.push_back(next);
        p = next;
    }
    return path;
}

// '1' where the pixel is lit, '0' where not.
std::string Bits(const std::vector<bool>& lit, const std::vector<Px>& path) {
    std::string s;
    for (const Px& p : path) s += At(lit, p.x, p.y) ? '1' : '0';
    return s;
}

// The first n bits of a pattern repeated from its start.
std::string Repeat(const std::string& period, std::size_t n) {
    std::string s;
    while (s.size() < n) s += period;
    return s.substr(0, n);
}

struct Style {
    int style;
    unsigned pattern;
    const char* period;  // lit pixels of one period along a line, from its start
};
const Style kStyles[] = {
    {DOTTED_LINE, 0, "1111000"},
    {DASHED_LINE, 0, "11111111000"},
    {CENTER_LINE, 0, "111100011111111000"},
    {USERBIT_LINE, 0x3333, "1100"},
    {USERBIT_LINE, 0x0F0E, "1110000111100000"},  // lead zero bit moved to the end
    {USERBIT_LINE, 0x8001, "1000000000000001"},  // a dash joined across the period's end
};

TEST_F(DashedCurvesTest, CurvesLightOnePixelPerPatternBitCounterclockwiseFromTheStart) {
    // Centres at pixels, boxes of even size: the pixel on each axis ray is
    // (x + rx - 1, y) at 0 degrees, (x, y - ry) at 90, (x - rx, y) at 180,
    // (x, y + ry - 1) at 270. The ellipse's own centre lies half a pixel up
    // and left of (x, y).
    struct Curve {
        const char* name;
        int x, y, rx, ry;
        void (*draw)(int x, int y, int rx, int ry);
        int from, to;  // axis angles of the start and end, degrees
    };
    const Curve curves[] = {
        {"circle", 80, 80, 50, 50, [](int x, int y, int r, int) { circle(x, y, r); }, 0, 360},
        {"arc", 200, 80, 45, 45, [](int x, int y, int r, int) { arc(x, y, 90, 360, r); }, 90, 360},
        {"ellipse", 100, 180, 70, 40, [](int x, int y, int rx, int ry) { ellipse(x, y, 180, 90, rx, ry); }, 180, 450},
        {"fillellipse", 240, 180, 60, 35, [](int x, int y, int rx, int ry) { fillellipse(x, y, rx, ry); }, 0, 360},
    };
    auto axisPixel = [](const Curve& c, int degrees) {
        switch ((degrees % 360 + 360) % 360) {
            case 0:
                return Px{c.x + c.rx - 1, c.y};
            case 90:
                return Px{c.x, c.y - c.ry};
            case 180:
                return Px{c.x - c.rx, c.y};
            default:
                return Px{c.x, c.y + c.ry - 1};
        }
    };
    setfillstyle(SOLID_FILL, BLUE);
    for (const Curve& c : curves) {
        setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
        cleardevice();
        c.draw(c.x, c.y, c.rx, c.ry);
        const std::vector<bool> solid = PixelsOf(WHITE);
        const Px start = axisPixel(c, c.from);
        const bool closed = c.to - c.from == 360;
        const Px end = closed ? Px{-1, -1} : axisPixel(c, c.to);
        const std::vector<Px> path = Walk(solid, start, end, c.x - 0.5, c.y - 0.5);
        ASSERT_GT(path.size(), 100u) << c.name;
        if (closed) {
            int outline = 0;
            for (bool b : solid) outline += b;
            ASSERT_EQ(path.size(), static_cast<std::size_t>(outline)) << c.name << " walked off its outline";
        } else {
            ASSERT_EQ(path.back().x, end.x) << c.name << " walked off its outline";
            ASSERT_EQ(path.back().y, end.y) << c.name << " walked off its outline";
        }
        for (const Style& s : kStyles) {
            setlinestyle(s.style, s.pattern, NORM_WIDTH);
            setbkcolor(GREEN);
            cleardevice();
            c.draw(c.x, c.y, c.rx, c.ry);
            const std::vector<bool> lit = PixelsOf(WHITE);
            EXPECT_EQ(Bits(lit, path), Repeat(s.period, path.size())) << c.name << ", style " << s.style;
            // Nothing lit off the solid outline; the gaps keep the page's colour.
            for (int y = 0; y < kH; ++y) {
                for (int x = 0; x < kW; ++x) {
                    if (!At(solid, x, y)) continue;
                    const int got = getpixel(x, y);
                    ASSERT_TRUE(got == WHITE || got == GREEN) << c.name << " at " << x << "," << y;
                }
            }
        }
    }
}

TEST_F(DashedCurvesTest, APiesPatternRunsOnAcrossItsRadii) {
    // The quarter up and right of (x, y): the arc from (x + r - 1, y) to
    // (x, y - r), then down the column to the centre and out along the row.
    struct Pie {
        const char* name;
        int x, y, rx, ry;
        void (*draw)(int x, int y, int rx, int ry);
    };
    const Pie pies[] = {
        {"pieslice", 90, 110, 60, 60, [](int x, int y, int r, int) { pieslice(x, y, 0, 90, r); }},
        {"sector", 230, 110, 70, 45, [](int x, int y, int rx, int ry) { sector(x, y, 0, 90, rx, ry); }},
    };
    setfillstyle(SOLID_FILL, BLUE);
    for (const Pie& p : pies) {
        setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
        cleardevice();
        p.draw(p.x, p.y, p.rx, p.ry);
        const std::vector<bool> solid = PixelsOf(WHITE);
        // The arc alone: the outline less the two radii.
        std::vector<bool> arcOnly = solid;
        for (int y = p.y - p.ry + 1; y <= p.y; ++y) arcOnly[static_cast<std::size_t>(y) * kW + p.x] = false;
        for (int x = p.x; x < p.x + p.rx - 1; ++x) arcOnly[static_cast<std::size_t>(p.y) * kW + x] = false;
        std::vector<Px> path = Walk(arcOnly, Px{p.x + p.rx - 1, p.y}, Px{p.x, p.y - p.ry}, p.x - 0.5, p.y - 0.5);
        ASSERT_EQ(path.back().y, p.y - p.ry) << p.name;
        for (int y = p.y - p.ry + 1; y <= p.y; ++y) path.push_back(Px{p.x, y});
        for (int x = p.x + 1; x < p.x + p.rx - 1; ++x) path.push_back(Px{x, p.y});
        for (const Px& q : path) ASSERT_TRUE(At(solid, q.x, q.y)) << p.name << " at " << q.x << "," << q.y;
        for (const Style& s : kStyles) {
            setlinestyle(s.style, s.pattern, NORM_WIDTH);
            cleardevice();
            p.draw(p.x, p.y, p.rx, p.ry);
            EXPECT_EQ(Bits(PixelsOf(WHITE), path), Repeat(s.period, path.size())) << p.name << ", style " << s.style;
        }
    }
}

// The lit pixels of one row from x0 to x1, as a string.
std::string RowBits(int y, int x0, int x1) {
    std::string s;
    for (int x = x0; x <= x1; ++x) s += getpixel(x, y) == WHITE ? '1' : '0';
    return s;
}

TEST_F(DashedCurvesTest, WideDashesOfCurvesHaveTheCapsOfStraightOnes) {
    // Near the top of a circle of radius 3000 the outline runs flat for
    // dozens of pixels: there a thick dashed curve shows the runs of a thick
    // dashed line, dash pixels plus a cap at each end, one-pixel gaps.
    setlinestyle(DASHED_LINE, 0, THICK_WIDTH);
    line(0, 20, kW - 1, 20);
    const std::string straight = RowBits(20, 40, 120);
    ASSERT_NE(straight.find("01111111111011111111110"), std::string::npos) << straight;
    cleardevice();
    circle(kW / 2, 100 + 3000, 3000);
    const std::string curved = RowBits(100, kW / 2 - 40, kW / 2 + 40);
    EXPECT_NE(curved.find("01111111111011111111110"), std::string::npos) << curved;
    EXPECT_EQ(curved.find("00"), std::string::npos) << curved;
}

TEST_F(DashedCurvesTest, WidePiesDashTheirArcAndRadiiAlike) {
    setbkcolor(GREEN);
    setfillstyle(SOLID_FILL, BLUE);
    for (int style : {DOTTED_LINE, DASHED_LINE, CENTER_LINE}) {
        setlinestyle(style, 0, THICK_WIDTH);
        cleardevice();
        pieslice(150, 150, 0, 90, 100);
        // Along each radius, on its outer side, and along the middle of the
        // arc some pixels are gaps: they keep the page's colour. (On the
        // radii's inner side the brush fills the gaps, as inside a polygon.)
        int radiusGaps = 0, rowGaps = 0, arcGaps = 0;
        for (int y = 60; y < 145; ++y) radiusGaps += getpixel(149, y) == GREEN;
        for (int x = 155; x < 240; ++x) rowGaps += getpixel(x, 151) == GREEN;
        for (int a = 10; a < 80; ++a) {
            const double t = a * M_PI / 180;
            arcGaps += getpixel(150 + static_cast<int>(std::lround(99.5 * std::cos(t))),
                                150 - static_cast<int>(std::lround(99.5 * std::sin(t)))) == GREEN;
        }
        EXPECT_GT(radiusGaps, 3) << "style " << style;
        EXPECT_GT(rowGaps, 3) << "style " << style;
        EXPECT_GT(arcGaps, 3) << "style " << style;
        // Gaps are gaps: nothing but pen, fill and page colours.
        for (int y = 40; y < 160; ++y) {
            for (int x = 140; x < 260; ++x) {
                const int c = getpixel(x, y);
                ASSERT_TRUE(c == WHITE || c == BLUE || c == GREEN) << x << "," << y;
            }
        }
    }
}

TEST_F(DashedCurvesTest, HugeDashedCurvesDrawOnlyWhatShows) {
    // The part of a huge dashed circle on the page, at every width, against
    // the same circle moved by whole pixels: what shows of the outline is
    // lit in the same places wherever the page cuts it.
    for (int thickness : {int(NORM_WIDTH), int(THICK_WIDTH), 25}) {
        setlinestyle(DASHED_LINE, 0, thickness);
        cleardevice();
        circle(kW / 2, 1000000000 + 50, 1000000000);
        const std::vector<bool> whole = PixelsOf(WHITE);
        cleardevice();
        setviewport(kW / 2, 0, kW, kH, 1);
        circle(0, 1000000000 + 50, 1000000000);
        setviewport(0, 0, kW, kH, 0);
        const std::vector<bool> right = PixelsOf(WHITE);
        int lit = 0;
        for (int y = 0; y < kH; ++y) {
            for (int x = kW / 2; x < kW; ++x) {
                ASSERT_EQ(At(right, x, y), At(whole, x, y)) << "thickness " << thickness << " at " << x << "," << y;
                lit += At(whole, x, y);
            }
        }
        EXPECT_GT(lit, kW / 4) << "thickness " << thickness;
    }
}

}  // namespace
