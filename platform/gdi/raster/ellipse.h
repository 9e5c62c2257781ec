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

}  // namespace plat::gdi::raster
