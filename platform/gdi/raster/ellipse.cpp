// Exact row half-widths of ellipses of any size the device handles.
#include "gdi/raster/ellipse.h"

namespace plat::gdi::raster {

namespace {

using u64 = std::uint64_t;
using u128 = unsigned __int128;

// A 256-bit product, as a high and a low half.
struct U256 {
    u128 hi, lo;
};

U256 Mul(u128 x, u128 y) {
    const u64 x0 = static_cast<u64>(x), x1 = static_cast<u64>(x >> 64);
    const u64 y0 = static_cast<u64>(y), y1 = static_cast<u64>(y >> 64);
    const u128 p00 = static_cast<u128>(x0) * y0, p01 = static_cast<u128>(x0) * y1;
    const u128 p10 = static_cast<u128>(x1) * y0, p11 = static_cast<u128>(x1) * y1;
    const u128 mid = (p00 >> 64) + static_cast<u64>(p01) + static_cast<u64>(p10);
    return U256{p11 + (p01 >> 64) + (p10 >> 64) + (mid >> 64), (mid << 64) | static_cast<u64>(p00)};
}

bool LessEqual(const U256& p, const U256& q) {
    return p.hi < q.hi || (p.hi == q.hi && p.lo <= q.lo);
}

}  // namespace

i64 HalfWidth(i64 a, i64 b, i64 Y) {
    if (Y < 0) Y = -Y;
    if (Y >= b) return 0;
    if (a < (i64(1) << 15) && b < (i64(1) << 15)) {
        // Every figure on a page: a^2 b^2 stays below 2^60.
        const i64 rhs = a * a * (b * b - Y * Y);
        const i64 b2 = b * b;
        const double f = double(Y) / double(b);
        i64 m = static_cast<i64>(double(a) * std::sqrt(std::max(0.0, 1.0 - f * f)));
        while (m > 0 && m * m * b2 > rhs) --m;
        while ((m + 1) * (m + 1) * b2 <= rhs) ++m;
        return m;
    }
    if (a < (i64(1) << 31) && b < (i64(1) << 31)) {
        // a^2 b^2 stays below 2^124.
        const i128 rhs = i128(a) * a * (i128(b) * b - i128(Y) * Y);
        const i128 b2 = i128(b) * b;
        const double f = double(Y) / double(b);
        i64 m = static_cast<i64>(double(a) * std::sqrt(std::max(0.0, 1.0 - f * f)));
        while (m > 0 && i128(m) * m * b2 > rhs) --m;
        while (i128(m + 1) * (m + 1) * b2 <= rhs) ++m;
        return m;
    }
    // m^2 b^2 <= a^2 (b - Y)(b + Y), both sides up to about 2^160.
    const U256 rhs = Mul(u128(a) * u128(a), u128(b - Y) * u128(b + Y));
    auto fits = [&](i64 m) {
        const u128 mb = u128(m) * u128(b);
        return LessEqual(Mul(mb, mb), rhs);
    };
    const long double g = static_cast<long double>(a) *
                          std::sqrt(static_cast<long double>(b - Y) * static_cast<long double>(b + Y)) /
                          static_cast<long double>(b);
    i64 m = static_cast<i64>(g);
    while (m > 0 && !fits(m)) --m;
    while (fits(m + 1)) ++m;
    return m;
}

i64 HalfWidthFrom(i64 a, i64 b, i64 Y, i64 guess) {
    if (Y < 0) Y = -Y;
    if (Y >= b) return 0;
    if (a >= (i64(1) << 15) || b >= (i64(1) << 15) || guess < 0 || guess > a) return HalfWidth(a, b, Y);
    const i64 rhs = a * a * (b * b - Y * Y);
    const i64 b2 = b * b;
    i64 m = guess;
    while (m > 0 && m * m * b2 > rhs) --m;
    while ((m + 1) * (m + 1) * b2 <= rhs) ++m;
    return m;
}

// Row extents [left, right) of the ellipse with doubled semi-axes a, bb for
// rows [y0, y1), exactly what EllipseBox::Row gives. Rows y and
// sumY - 1 - y mirror each other, so only the upper half is solved: going
// down it the half-width m only grows, and the test (m + 1)^2 b^2 <= rhs is
// kept as running sums, so no row multiplies or takes a square root after
// the first. False when the box is too large for 64-bit arithmetic.
bool EllipseRows(const EllipseBox& box, i64 a, i64 bb, int y0, int y1, std::vector<int>& ext) {
    if (a <= 0 || bb <= 0 || a >= (1 << 14) || bb >= (1 << 14)) return false;
    ext.resize(2 * static_cast<std::size_t>(y1 - y0));
    const i64 a2 = a * a, b2 = bb * bb;
    // Rows of the ellipse: Y = 2y + 1 - sumY within [-bb, bb].
    const i64 top = CeilDivAny(box.sumY - 1 - bb, 2), bottom = FloorDivAny(box.sumY - 1 + bb, 2);
    const i64 mid = FloorDivAny(box.sumY - 1, 2);  // last row of the upper half
    auto mirror = [&](i64 y) { return y <= mid ? y : box.sumY - 1 - y; };
    // Upper-half rows needed, [ua, ub].
    i64 ua = mid + 1, ub = mid;
    for (i64 y : {i64(y0), i64(y1) - 1}) {
        const i64 u = std::clamp<i64>(mirror(std::clamp<i64>(y, top, bottom)), top, mid);
        ua = std::min(ua, u);
        ub = std::max(ub, u);
    }
    if (y0 <= mid && mid < y1) ub = mid;
    ub = std::min(ub, mid);
    thread_local std::vector<int> half;
    half.resize(ub >= ua ? static_cast<std::size_t>(ub - ua + 1) : 0);
    if (ub >= ua) {
        i64 Y = 2 * ua + 1 - box.sumY;
        i64 rhs = a2 * (b2 - Y * Y);
        i64 m = static_cast<i64>(double(a) * std::sqrt(std::max(0.0, 1.0 - (double(Y) / bb) * (double(Y) / bb))));
        while (m > 0 && m * m * b2 > rhs) --m;
        while ((m + 1) * (m + 1) * b2 <= rhs) ++m;
        i64 next = (m + 1) * (m + 1) * b2;  // (m + 1)^2 b^2
        i64 step = (2 * m + 3) * b2;        // what the next ++m adds to it
        for (i64 u = ua;; ++u) {
            while (next <= rhs) {
                next += step;
                step += 2 * b2;
                ++m;
            }
            half[static_cast<std::size_t>(u - ua)] = static_cast<int>(m);
            if (u == ub) break;
            rhs -= a2 * (4 * Y + 4);
            Y += 2;
        }
    }
    for (int y = y0; y < y1; ++y) {
        int* e = &ext[2 * static_cast<std::size_t>(y - y0)];
        if (y < top || y > bottom) {
            e[0] = e[1] = 0;
            continue;
        }
        const i64 m = half[static_cast<std::size_t>(mirror(y) - ua)];
        const i64 x0 = FloorDiv(box.sumX - m, 2);
        const i64 x1 = FloorDiv(m + box.sumX - 1, 2) + 1;
        e[0] = static_cast<int>(x0);
        e[1] = static_cast<int>(std::max(x0, x1));
    }
    return true;
}

}  // namespace plat::gdi::raster
