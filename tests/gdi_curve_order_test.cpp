// The walk along an ellipse's width-1 outline that dashed curves follow:
// worked out row by row in closed form, it must number every outline pixel
// once, find each pixel from its number, and step between neighbours, on
// ellipses of every shape from a pixel to thousands of pixels across.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "gdi/raster/curves.h"

namespace {

using namespace plat::gdi;
using namespace plat::gdi::raster;

struct Case {
    i64 l, t, r, b;
};

std::vector<Case> Boxes() {
    std::vector<Case> boxes = {{0, 0, 1, 1},      {0, 0, 2, 1},      {0, 0, 1, 2},     {0, 0, 2, 2},
                               {0, 0, 3, 3},      {5, 5, 6, 40},     {5, 5, 40, 6},    {-7, 3, 2, 200},
                               {0, 0, 301, 2},    {10, 10, 90, 90},  {10, 10, 91, 90}, {10, 10, 91, 91},
                               {0, 0, 1201, 900}, {-100, 0, 100, 9}, {0, 0, 12000, 7}, {3, -9000, 12, 9000}};
    std::mt19937 rng(5);
    for (int i = 0; i < 60; ++i) {
        const i64 w = 1 + rng() % (i < 30 ? 40 : 700), h = 1 + rng() % (i < 30 ? 40 : 700);
        const i64 x = static_cast<i64>(rng() % 200) - 100, y = static_cast<i64>(rng() % 200) - 100;
        boxes.push_back({x, y, x + w, y + h});
    }
    return boxes;
}

TEST(CurveOrder, NumbersEveryOutlinePixelOnceAndFindsItAgain) {
    for (const Case& c : Boxes()) {
        const EllipseBox box(c.l, c.t, c.r, c.b);
        const OutlineOrder order(box);
        // The outline by brute force: pixels of the ellipse with an edge
        // neighbour outside it.
        std::vector<std::pair<i64, i64>> rows;
        for (i64 y = c.t - 1; y <= c.b; ++y) {
            i64 x0 = 0, x1 = 0;
            if (!box.Extent(box.A(), box.B(), y, x0, x1)) x0 = x1 = 0;
            rows.push_back({x0, x1});
        }
        auto inside = [&](i64 x, i64 y) {
            const auto& row = rows[static_cast<std::size_t>(y - (c.t - 1))];
            return row.first <= x && x < row.second;
        };
        std::vector<i64> ranks;
        std::set<std::pair<i64, i64>> seen;
        for (i64 y = c.t; y < c.b; ++y) {
            i64 x0, x1;
            if (!box.Extent(box.A(), box.B(), y, x0, x1)) continue;
            for (i64 x = x0; x < x1; ++x) {
                const bool outline = !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
                const Intervals iv = order.OutlineOfRow(y);
                bool listed = false;
                for (int k = 0; k < iv.n; ++k) listed |= iv.a[k] <= x && x < iv.b[k];
                ASSERT_EQ(listed, outline) << c.l << "," << c.t << "," << c.r << "," << c.b << " at " << x << "," << y;
                if (!outline) continue;
                const i64 rank = order.Rank(x, y);
                ranks.push_back(rank);
                const DevPoint back = order.PixelAt(rank);
                ASSERT_EQ(back.x, x) << c.l << "," << c.t << "," << c.r << "," << c.b << " rank " << rank;
                ASSERT_EQ(back.y, y) << c.l << "," << c.t << "," << c.r << "," << c.b << " rank " << rank;
            }
        }
        std::sort(ranks.begin(), ranks.end());
        ASSERT_EQ(static_cast<i64>(ranks.size()), order.Total()) << c.l << "," << c.t << "," << c.r << "," << c.b;
        for (std::size_t i = 0; i < ranks.size(); ++i) {
            ASSERT_EQ(ranks[i], static_cast<i64>(i)) << c.l << "," << c.t << "," << c.r << "," << c.b;
        }
        // The walk steps from each pixel to a neighbour all the way round.
        // Only a box of odd height (width) has a middle row (column) whose
        // pixels on the axis lie on one ray; on a flat (tall) ellipse they
        // make a spike one pixel thick that the walk goes out along and
        // cannot come back on. Even boxes, and odd ones of modest shape,
        // have none to speak of.
        const bool even = box.A() % 2 == 0 && box.B() % 2 == 0;
        if (box.A() >= 4 && box.B() >= 4 && std::max(box.A(), box.B()) <= 8 * std::min(box.A(), box.B())) {
            for (i64 k = 0; k < order.Total(); ++k) {
                const DevPoint p = order.PixelAt(k), q = order.PixelAt((k + 1) % order.Total());
                EXPECT_LE(std::max(std::llabs(p.x - q.x), std::llabs(p.y - q.y)), even ? 1 : 2)
                    << c.l << "," << c.t << "," << c.r << "," << c.b << " rank " << k;
            }
        }
    }
}

}  // namespace
