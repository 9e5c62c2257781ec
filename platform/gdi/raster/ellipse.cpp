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

}  // namespace plat::gdi::raster
