// Curves drawn with a dash table: where each pixel of an ellipse's outline
// lies along it, and the painters of dashed arcs, ellipses and pies.
//
// The width-1 outline of an ellipse (the pixels of the figure with a
// 4-neighbour outside) is walked counterclockwise on the screen, one pixel per
// step, as a dashed line is stepped, so a dash table lights one pixel per
// pattern bit along a curve too. The walk is ordered by angle about the
// ellipse's centre: the pixels on the ray of angle 0 first (nearest the
// centre first), then the upper right quarter row by row from the middle
// upwards, each row from right to left, the upper part of the centre column,
// the upper left quarter from the top down, and so on round. Its position of
// a pixel is worked out from the rows by closed sums, so that a curve of any
// radius costs time in proportion to its visible part only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "gdi/dc.h"
#include "gdi/raster/ellipse.h"
#include "gdi/raster/stroke.h"

namespace plat::gdi::raster {

struct Paint;

// Which part of an ellipse figure is drawn.
enum class Figure { Outline, Filled, Pie };

// The order of the width-1 outline of a box's ellipse.
class OutlineOrder {
  public:
    explicit OutlineOrder(const EllipseBox& box);

    // Outline pixels in all.
    i64 Total() const { return total_; }

    // How the outline pixels of one row are ranked: those right of the
    // centre column from `right` on, a step of `rightDir` per pixel from
    // column rightX; those left of it likewise; the one on the centre column
    // at `centre`.
    struct RowOrder {
        i64 right, rightX;
        int rightDir;
        i64 left, leftX;
        int leftDir;
        i64 centre;
        i64 Rank(i64 x, i64 sumX) const {
            const i64 X = 2 * x + 1 - sumX;
            if (X > 0) return right + rightDir * (x - rightX);
            if (X < 0) return left + leftDir * (x - leftX);
            return centre;
        }
    };
    // The ranks of row y (a row of the box that holds pixels of the outline).
    RowOrder Row(i64 y) const;
    // Whether upper row u is regular: below the top rows of one or two
    // pixels and above the middle.
    bool Regular(i64 u) const { return u >= wReg_ && 2 * u + 1 - box_.sumY < 0; }
    // Row(u) and Row(sumY - 1 - u) of a regular upper row u at once, from
    // its right end r = R(u) and that of the row above, rAbove = R(u - 1).
    void RowPair(i64 u, i64 r, i64 rAbove, RowOrder& upper, RowOrder& lower) const;
    i64 Rank(i64 x, i64 y) const { return Row(y).Rank(x, box_.sumX); }

    // The outline pixel of a rank in [0, Total()).
    DevPoint PixelAt(i64 rank) const;

    // The row's pixels [x0, x1), exactly; false when it holds none.
    bool Extent(i64 y, i64& x0, i64& x1) const;
    // The outline pixels of row y: the row less the pixels whose four
    // neighbours are in the ellipse, as up to two pieces.
    Intervals OutlineOfRow(i64 y) const;

    // The rank where a walk from the ray through the doubled direction
    // (dx, dy) (relative to the box centre of the wedges) enters the
    // counterclockwise side of that ray, and the last rank before a walk
    // leaves the clockwise side of it.
    i64 EntryAt(i64 dx, i64 dy) const;
    i64 ExitAt(i64 dx, i64 dy) const;

    // Works out the rows a painter of device rows [first, end) will ask
    // about once, in one pass down the curve (nothing for too many rows).
    void KeepRows(i64 first, i64 end) const;

  private:
    // Right end (exclusive) of row y, as if symmetric rows went on above the
    // top: from the rows kept by KeepRows when it holds them.
    i64 R(i64 y) const {
        if (y >= box_.t && y < box_.b) {
            const i64 u = 2 * y + 1 - box_.sumY > 0 ? box_.sumY - 1 - y : y;  // rows below mirror those above
            const std::uint64_t k = static_cast<std::uint64_t>(u - tableFrom_);
            if (k < table_.size()) return table_[static_cast<std::size_t>(k)];
        }
        return RSolved(y);
    }
    i64 RSolved(i64 y) const;
    i64 F(i64 y) const;            // outline pixels right of the centre column in the upper rows up to y
    i64 FAt(i64 y, i64 ry) const;  // F(y) given ry = R(y) (needed only for rows in [wReg_, split_))

    EllipseBox box_;
    i64 a_, b_;
    // The last few rows' right ends: a painter asks for each row and its
    // neighbours in turn.
    mutable i64 cachedRow_[4] = {INT64_MIN, INT64_MIN, INT64_MIN, INT64_MIN};
    mutable i64 cachedR_[4] = {};
    mutable i64 lastM_ = -1;  // the half-width last worked out
    mutable i64 lastY_ = 0;   // of that row
    // R of the upper rows from tableFrom_ on, kept by KeepRows.
    mutable std::vector<i64> table_;
    mutable i64 tableFrom_ = 0;
    i64 uMid_;          // last row above the middle
    bool hasMid_;       // a middle row at the centre's height
    i64 yMid_;          // that row
    i64 cR_, cLend_;    // first column right of the centre column, end of those left of it
    i64 tTop_;          // first row holding pixels
    i64 wReg_;          // first row below tTop_ wider than two pixels
    i64 split_;         // rows of [wReg_, split_) step by at least one column, the rest by at most one
    i64 rWregBefore_;   // R(wReg_ - 1)
    i64 rSplitBefore_;  // R(split_ - 1)
    i64 topRight_;      // pixels right of the centre column in row tTop_
    i64 quarter_;       // pixels right of the centre column in the upper rows
    i64 axisUp_;        // centre-column pixels above the middle
    bool midWhole_;     // the middle row is all outline
    i64 midQ_;          // where its right piece starts when it is not
    i64 n0_, n180_;     // pixels on the rays of angle 0 and 180
    i64 total_;
};

// Inline: painters ask for these row after row.
inline i64 OutlineOrder::F(i64 y) const {
    return FAt(y, y >= wReg_ && y < split_ ? R(y) : 0);
}

inline i64 OutlineOrder::FAt(i64 y, i64 ry) const {
    if (y < tTop_) return 0;
    const i64 whole = (box_.sumX & 1) == 0 ? 1 : 0;  // right of the centre in a row of one or two pixels
    i64 f = topRight_ + (std::min(y, wReg_ - 1) - tTop_) * whole;
    if (y >= wReg_) {
        if (y < split_) {
            f += ry - rWregBefore_;
        } else if (split_ - 1 >= wReg_) {
            f += rSplitBefore_ - rWregBefore_;
        }
        const i64 steep = std::max(wReg_, split_);
        if (y >= steep) f += y - steep + 1;
    }
    return f;
}

inline OutlineOrder::RowOrder OutlineOrder::Row(i64 y) const {
    const i64 sumX = box_.sumX, sumY = box_.sumY;
    const i64 b1 = n0_, b90 = b1 + quarter_, b2 = b90 + axisUp_, b180 = b2 + quarter_, b3 = b180 + n180_;
    const i64 b270 = b3 + quarter_, b4 = b270 + axisUp_;
    RowOrder o{};
    const i64 Y = 2 * y + 1 - sumY;
    if (Y == 0) {
        const i64 rm = R(y), lm = sumX - rm;
        if (midWhole_) {
            const i64 centreFirst = (sumX & 1) != 0 ? 1 : 0;
            o.right = centreFirst;
            o.rightX = std::max(lm, cR_);
            o.left = b180;
            o.leftX = cLend_ - 1;
        } else {
            o.right = 0;
            o.rightX = midQ_;
            o.left = b180;
            o.leftX = sumX - midQ_ - 1;
        }
        o.rightDir = 1;
        o.leftDir = -1;
        o.centre = 0;
        return o;
    }
    const bool upper = Y < 0;
    const i64 u = upper ? y : sumY - 1 - y;  // the row, or its mirror among the upper rows
    const i64 r = R(u), l = sumX - r;
    const bool whole = u < wReg_;
    const i64 q = whole ? 0 : std::min(r - 1, R(u - 1));
    const i64 rightFirst = whole ? std::max(l, cR_) : q;  // nearest the centre column, right of it
    const i64 leftFirst = whole ? cLend_ - 1 : sumX - q - 1;
    if (upper) {
        o.right = b1 + quarter_ - F(u);  // rows from the middle up to u, each right to left
        o.rightX = r - 1;
        o.rightDir = -1;
        o.centre = b90 + (wReg_ - 1 - u);
        o.left = b2 + F(u - 1);  // rows from the top down to u, each right to left
        o.leftX = leftFirst;
        o.leftDir = -1;
    } else {
        o.left = b3 + quarter_ - F(u);  // rows from the middle down to y, each left to right
        o.leftX = l;
        o.leftDir = 1;
        o.centre = b270 + (y - (sumY - wReg_));
        o.right = b4 + F(u - 1);  // rows from the bottom up to y, each left to right
        o.rightX = rightFirst;
        o.rightDir = 1;
    }
    return o;
}

inline void OutlineOrder::RowPair(i64 u, i64 r, i64 rAbove, RowOrder& up, RowOrder& low) const {
    const i64 sumX = box_.sumX, sumY = box_.sumY;
    const i64 b1 = n0_, b90 = b1 + quarter_, b2 = b90 + axisUp_, b180 = b2 + quarter_, b3 = b180 + n180_;
    const i64 b270 = b3 + quarter_, b4 = b270 + axisUp_;
    const i64 q = std::min(r - 1, rAbove);
    const i64 fu = FAt(u, r), fAbove = FAt(u - 1, rAbove);
    up.right = b1 + quarter_ - fu;
    up.rightX = r - 1;
    up.rightDir = -1;
    up.centre = b90 + (wReg_ - 1 - u);
    up.left = b2 + fAbove;
    up.leftX = sumX - q - 1;
    up.leftDir = -1;
    const i64 y = sumY - 1 - u;
    low.left = b3 + quarter_ - fu;
    low.leftX = sumX - r;
    low.leftDir = 1;
    low.centre = b270 + (y - (sumY - wReg_));
    low.right = b4 + fAbove;
    low.rightX = q;
    low.rightDir = 1;
}

// The end of a pie's radius along the ray from the box centre through the
// doubled direction (dx, dy): the last pixel of the line from the centre
// towards where the ray meets the ellipse that lies in the ellipse, so the
// radius ends on the outline.
DevPoint RadiusEnd(const EllipseBox& box, i64 dx, i64 dy);
// The pixel at the box centre, where the radii of pies meet.
DevPoint Centre(const EllipseBox& box);
// The point where the ray from the box centre through the doubled direction
// (dx, dy) meets the ideal ellipse, rounded to a pixel.
DevPoint RayEnd(const EllipseBox& box, i64 dx, i64 dy);

// Paints a figure whose pen has a dash table (not solid). `wedge` is the
// arc's or pie's wedge (null for a whole ellipse); `start` the direction the
// dashes start from (the start point's ray; angle 0 for a whole ellipse).
void DashedEllipseFigure(DeviceContext& dc, const EllipseBox& box, const Wedge* wedge, Figure figure, const Paint& pen,
                         const Paint& brush);

}  // namespace plat::gdi::raster
