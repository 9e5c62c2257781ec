// The geometry of the box figures: the ellipse of a device box row by row,
// and the wedge between two rays from the box's centre.
//
// Boxes are in device pixels of 64 bits: a figure whose box does not fit an
// int (a radius near the int range, or a viewport origin that moves it out of
// it) keeps its true shape and centre, and only its rows inside the clip are
// ever worked out. Row bounds handed to span code are clamped to ±kFar, far
// outside any surface.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "gdi/raster/spans.h"
#include "gdi/raster/step.h"

namespace plat::gdi::raster {

using i64 = std::int64_t;
using i128 = __int128;

constexpr int kFar = 1 << 30;

inline i64 FloorDivAny(i64 a, i64 b) {
    if (b < 0) {
        a = -a;
        b = -b;
    }
    return FloorDiv(a, b);
}
inline i64 CeilDivAny(i64 a, i64 b) {
    return -FloorDivAny(-a, b);
}
inline i128 FloorDiv128(i128 a, i128 b) {
    if (b < 0) {
        a = -a;
        b = -b;
    }
    i128 q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}
inline i128 CeilDiv128(i128 a, i128 b) {
    return -FloorDiv128(-a, b);
}
// v clamped to [-kFar, kFar], as an int.
inline int ClampFar(i128 v) {
    return static_cast<int>(v < -kFar ? -kFar : (v > kFar ? kFar : v));
}

// The largest m >= 0 with m^2 b^2 <= a^2 (b^2 - Y^2): the half-width, in
// doubled units, of the row at doubled offset Y of the ellipse with doubled
// semi-axes a and b (a, b > 0, below 2^40; |Y| <= b). Exact: 128-bit products
// for everyday sizes, 256-bit comparisons beyond.
i64 HalfWidth(i64 a, i64 b, i64 Y);
// The same, stepping from `guess` (the half-width of a nearby row) instead of
// estimating: cheap when the rows asked for follow one another.
i64 HalfWidthFrom(i64 a, i64 b, i64 Y, i64 guess);

// The ellipse of a normalised device box, in doubled coordinates: pixel x
// sits at X = 2x + 1 - (l + r), and the doubled semi-axes are r - l and b - t.
struct EllipseBox {
    i64 l, t, r, b;
    i64 sumX, sumY;

    EllipseBox(i64 l0, i64 t0, i64 r0, i64 b0)
        : l(std::min(l0, r0)), t(std::min(t0, b0)), r(std::max(l0, r0)), b(std::max(t0, b0)) {
        sumX = l + r;
        sumY = t + b;
    }
    i64 A() const { return r - l; }
    i64 B() const { return b - t; }

    // The pixels [x0, x1) of row y inside the ellipse with doubled semi-axes
    // a, bb (same centre), exactly; false when the row misses it.
    bool Extent(i64 a, i64 bb, i64 y, i64& x0, i64& x1) const {
        if (a <= 0 || bb <= 0) return false;
        const i64 Y = 2 * y + 1 - sumY;
        if (Y > bb || Y < -bb) return false;
        const i64 m = HalfWidth(a, bb, Y);
        x0 = FloorDiv(sumX - m, 2);
        x1 = FloorDiv(m + sumX - 1, 2) + 1;
        return x0 < x1;
    }
    // The same row as an interval, clamped to ±kFar.
    Intervals Row(i64 a, i64 bb, i64 y) const {
        Intervals out;
        i64 x0, x1;
        if (Extent(a, bb, y, x0, x1)) out.Add(ClampFar(x0), ClampFar(x1));
        return out;
    }
};

// Half-widths of an ellipse's rows from a row down to its middle, as running
// sums: m is the largest with m^2 b^2 <= a^2 (b^2 - Y^2) at the row's doubled
// offset Y (HalfWidth's answer), which only grows down the upper half, so no
// division or root is taken. Taken one row past the middle it mirrors the
// row above. For doubled semi-axes below 2^14 (the products fit 64 bits).
class HalfWidthSteps {
  public:
    HalfWidthSteps(i64 a, i64 b, i64 Y)
        : a2_(a * a), b2_(b * b), Y_(Y), rhs_(a2_ * (b2_ - Y * Y)), next_(b2_), step_(3 * b2_) {
        Grow();
    }
    i64 M() const { return m_; }
    // On to the row below.
    void Down() {
        rhs_ -= a2_ * (4 * Y_ + 4);
        Y_ += 2;
        Grow();
    }

  private:
    void Grow() {
        // Down the steep sides m grows by at most two a row: two steps taken
        // by masks, without a branch on the row's slope; the loop only runs
        // for flatter rows.
        for (int k = 0; k < 2; ++k) {
            const i64 more = -static_cast<i64>(next_ <= rhs_);  // all ones or zero
            next_ += step_ & more;
            step_ += (2 * b2_) & more;
            m_ -= more;
        }
        while (next_ <= rhs_) {
            next_ += step_;
            step_ += 2 * b2_;
            ++m_;
        }
    }
    i64 a2_, b2_, Y_, rhs_;
    i64 m_ = 0, next_, step_;  // next_ = (m + 1)^2 b^2, step_: what ++m adds to it
};

// The inside of an outline row: of row [l, r), the pixels [il, ir) that
// both neighbouring rows, [la, ra) above and [lb, rb) below, also cover are
// not on the outline (the ends l and r - 1 always are). il >= ir when the
// whole row is outline, as it is next to an empty row.
template <class T>
inline void OutlineInside(T l, T r, T la, T ra, T lb, T rb, T& il, T& ir) {
    il = l + 1;
    ir = r - 1;
    if (la < ra && lb < rb) {
        il = std::max({il, la, lb});
        ir = std::min({ir, ra, rb});
    } else {
        ir = il;
    }
}

// The closed wedge swept counterclockwise (on the screen) from the ray
// through S to the ray through E, both from the centre (sumX / 2, sumY / 2);
// doubled coordinates relative to that centre. A pixel x of row y sits at
// (2x - sumX, 2y - sumY).
struct Wedge {
    enum Kind { Full, Convex, Reflex, Half } kind = Full;
    i64 sx = 1, sy = 0, ex = 1, ey = 0;
    i64 sumX = 0, sumY = 0;

    // The wedge of a figure's box from the rays through the device points
    // (xs, ys) and (xe, ye); a point at the centre means direction 0.
    Wedge(const EllipseBox& box, i64 xs, i64 ys, i64 xe, i64 ye)
        : Wedge(box.sumX, box.sumY, 2 * xs - box.sumX, 2 * ys - box.sumY, 2 * xe - box.sumX, 2 * ye - box.sumY) {}
    // A wedge about any centre, from doubled direction vectors.
    Wedge(i64 sumX0, i64 sumY0, i64 sx0, i64 sy0, i64 ex0, i64 ey0)
        : sx(sx0), sy(sy0), ex(ex0), ey(ey0), sumX(sumX0), sumY(sumY0) {
        if (sx == 0 && sy == 0) sx = 1;
        if (ex == 0 && ey == 0) ex = 1;
        const i128 turn = i128(sy) * ex - i128(sx) * ey;  // > 0: E lies counterclockwise of S
        const i128 dot = i128(sx) * ex + i128(sy) * ey;
        if (turn == 0) {
            kind = dot > 0 ? Full : Half;
        } else {
            kind = turn > 0 ? Convex : Reflex;
        }
    }

    // Pixels x of a row with cx * (2x - sumX) >= c, as one interval.
    static Intervals HalfPlane(i64 cx, i128 c, i64 sumX) {
        Intervals out;
        if (cx == 0) {
            if (c <= 0) out.Add(-kFar, kFar);
            return out;
        }
        const i64 lim = i64(1) << 61;
        if (c > -lim && c < lim && sumX > -lim && sumX < lim) {
            // The same roundings in 64 bits, for everyday sizes.
            const i64 c64 = static_cast<i64>(c);
            if (cx > 0) {
                out.Add(ClampFar(CeilDivAny(CeilDivAny(c64, cx) + sumX, 2)), kFar);
            } else {
                out.Add(-kFar, ClampFar(FloorDivAny(FloorDivAny(c64, cx) + sumX, 2) + 1));
            }
            return out;
        }
        if (cx > 0) {
            const i128 k = CeilDiv128(c, cx);  // 2x - sumX >= k
            out.Add(ClampFar(CeilDiv128(k + sumX, 2)), kFar);
        } else {
            const i128 k = FloorDiv128(c, cx);  // 2x - sumX <= k
            out.Add(-kFar, ClampFar(FloorDiv128(k + sumX, 2) + 1));
        }
        return out;
    }

    // Whether the doubled point (px, py), relative to the centre, lies in
    // the wedge.
    bool Contains(i64 px, i64 py) const {
        if (kind == Full) return true;
        const bool fromS = i128(sy) * px >= i128(sx) * py;  // ccw(S, P) >= 0, as Row tests it
        if (kind == Half) return fromS;
        const bool toE = i128(ex) * py >= i128(ey) * px;  // ccw(P, E) >= 0
        return kind == Convex ? (fromS && toE) : (fromS || toE);
    }

    Intervals Row(i64 y) const {
        if (kind == Full) return Combine(Intervals{}, Intervals{});
        const i64 py = 2 * y - sumY;
        // ccw(S, P) >= 0  <=>  sy * Px >= sx * Py
        const Intervals fromS = HalfPlane(sy, i128(sx) * py, sumX);
        if (kind == Half) return fromS;
        // ccw(P, E) >= 0  <=>  -ey * Px >= -ex * Py
        const Intervals toE = HalfPlane(-ey, -i128(ex) * py, sumX);
        return Combine(fromS, toE);
    }

    // The wedge's row from the pixels of its two half-planes.
    Intervals Combine(const Intervals& fromS, const Intervals& toE) const {
        if (kind == Full) {
            Intervals all;
            all.Add(-kFar, kFar);
            return all;
        }
        if (kind == Half) return fromS;
        if (kind == Convex) return Intersect(fromS, toE);
        Intervals u = fromS;
        for (int i = 0; i < toE.n; ++i) u.Add(toE.a[i], toE.b[i]);
        return Union(u);
    }
};

// One half-plane of a wedge, Wedge::HalfPlane(cx, c(y), sumX) with c linear
// in y, stepped row by row without dividing. For cx > 0 the first pixel is
// ceil((c + sumX cx) / 2cx), for cx < 0 the end is
// floor((-c - sumX cx) / -2cx) + 1: the two roundings of HalfPlane folded
// into one. Kept as quotient and remainder.
class HalfPlaneSteps {
  public:
    // c(y) = c0 + dc (y - y0), from row y0 on.
    void Init(i64 cx, i64 c0, i64 dc, i64 sumX) {
        cx_ = cx;
        if (cx == 0) {
            q_ = c0;  // c itself: the row is whole when c <= 0
            dq_ = dc;
            return;
        }
        const i64 sign = cx > 0 ? 1 : -1;
        d_ = 2 * cx * sign;
        const i64 n = (c0 + sumX * cx) * sign;
        const i64 dn = dc * sign;
        dq_ = FloorDiv(dn, d_);
        dr_ = dn - dq_ * d_;
        if (cx > 0) {
            q_ = -FloorDiv(-n, d_);  // ceil(n / d)
            r_ = q_ * d_ - n;        // in [0, d)
        } else {
            q_ = FloorDiv(n, d_);
            r_ = n - q_ * d_;  // in [0, d)
        }
    }
    Intervals Row() const {
        Intervals out;
        if (cx_ == 0) {
            if (q_ <= 0) out.Add(-kFar, kFar);
        } else if (cx_ > 0) {
            out.Add(static_cast<int>(std::clamp<i64>(q_, -kFar, kFar)), kFar);
        } else {
            out.Add(-kFar, static_cast<int>(std::clamp<i64>(q_ + 1, -kFar, kFar)));
        }
        return out;
    }
    // Row() as plain bounds [lo, hi); lo >= hi when the row is empty.
    void Bounds(int& lo, int& hi) const {
        if (cx_ == 0) {
            lo = q_ <= 0 ? -kFar : 0;
            hi = q_ <= 0 ? kFar : 0;
        } else if (cx_ > 0) {
            lo = static_cast<int>(std::clamp<i64>(q_, -kFar, kFar));
            hi = kFar;
        } else {
            lo = -kFar;
            hi = static_cast<int>(std::clamp<i64>(q_ + 1, -kFar, kFar));
        }
    }
    void Next() {
        if (cx_ == 0) {
            q_ += dq_;
            return;
        }
        q_ += dq_;
        if (cx_ > 0) {
            r_ -= dr_;
            if (r_ < 0) {
                r_ += d_;
                ++q_;
            }
        } else {
            r_ += dr_;
            if (r_ >= d_) {
                r_ -= d_;
                ++q_;
            }
        }
    }

  private:
    i64 cx_ = 0, d_ = 1, q_ = 0, r_ = 0, dq_ = 0, dr_ = 0;
};

// A wedge's rows stepped down from row y0, one row per call, for figures
// that walk their rows in order. Only for the small coordinates that
// EllipseRows also takes.
class WedgeSteps {
  public:
    WedgeSteps(const Wedge& w, int y0) : w_(w), y_(y0) {
        const i64 py = 2 * i64(y0) - w.sumY;
        from_.Init(w.sy, w.sx * py, 2 * w.sx, w.sumX);
        to_.Init(-w.ey, -w.ex * py, -2 * w.ex, w.sumX);
    }
    static bool Fits(const Wedge& w) {
        const i64 lim = i64(1) << 30;
        return std::max({std::llabs(w.sx), std::llabs(w.sy), std::llabs(w.ex), std::llabs(w.ey), std::llabs(w.sumX),
                         std::llabs(w.sumY)}) < lim;
    }
    int NextY() const { return y_; }
    Intervals Row() {
        const Intervals r = w_.kind == Wedge::Half ? from_.Row() : w_.Combine(from_.Row(), to_.Row());
        from_.Next();
        to_.Next();
        ++y_;
        return r;
    }

    // Row() as up to two disjoint bounds [lo[k], hi[k]), their count
    // returned (an empty row may come as one empty pair).
    int Bounds(int lo[2], int hi[2]) {
        int fl, fr, n = 1;
        from_.Bounds(fl, fr);
        if (w_.kind == Wedge::Half) {
            lo[0] = fl;
            hi[0] = fr;
        } else {
            int tl, tr;
            to_.Bounds(tl, tr);
            if (w_.kind == Wedge::Convex) {
                lo[0] = std::max(fl, tl);
                hi[0] = std::min(fr, tr);
            } else if (fl >= fr || tl >= tr || std::max(fl, tl) <= std::min(fr, tr)) {
                // One of them empty, or the two overlap or touch: one interval.
                lo[0] = fl >= fr ? tl : tl >= tr ? fl : std::min(fl, tl);
                hi[0] = fl >= fr ? tr : tl >= tr ? fr : std::max(fr, tr);
            } else {
                const bool fromFirst = fl < tl;
                lo[0] = fromFirst ? fl : tl;
                hi[0] = fromFirst ? fr : tr;
                lo[1] = fromFirst ? tl : fl;
                hi[1] = fromFirst ? tr : fr;
                n = 2;
            }
        }
        from_.Next();
        to_.Next();
        ++y_;
        return n;
    }

  private:
    const Wedge& w_;
    int y_;
    HalfPlaneSteps from_, to_;
};

// Row extents [left, right) of the ellipse with doubled semi-axes a, bb for
// rows [y0, y1), two ints a row, exactly what EllipseBox::Row gives (an
// empty row as two equal ints). Solved with running sums, no division or
// square root after the first row. False when the box is too large for
// 64-bit arithmetic.
bool EllipseRows(const EllipseBox& box, i64 a, i64 bb, int y0, int y1, std::vector<int>& ext);

}  // namespace plat::gdi::raster
