// Stepping along a width-1 line: one pixel per step of the major axis, the
// pixel nearest the ideal line, ties to the top (shallow lines) or the left
// (steep lines) pixel, so a line lights the same pixels in both directions.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "plat/types.h"

namespace plat::gdi::raster {

inline std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {  // b > 0
    std::int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

// Calls f(x, y, i) for the steps i in [first, last] of the segment from
// (x0, y0) to (x1, y1) (step 0 is the start point, step n the end point,
// n = max(|dx|, |dy|)) whose pixels lie inside `clip`. The ends are device
// points of any size; only the steps near the clip are visited.
template <class F>
inline void StepLine(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1, std::int64_t first,
                     std::int64_t last, const RECT& clip, F&& f) {
    const std::int64_t dx = x1 - x0, dy = y1 - y0;
    const std::int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    const bool xMajor = adx >= ady;
    const std::int64_t d = xMajor ? adx : ady;    // steps
    const std::int64_t minor = xMajor ? dy : dx;  // signed run of the minor axis
    const std::int64_t major0 = xMajor ? x0 : y0, minor0 = xMajor ? y0 : x0;
    const int sMajor = (xMajor ? dx : dy) >= 0 ? 1 : -1;
    const int loMaj = xMajor ? clip.left : clip.top, hiMaj = xMajor ? clip.right : clip.bottom;
    const int loMin = xMajor ? clip.top : clip.left, hiMin = xMajor ? clip.bottom : clip.right;
    if (loMaj >= hiMaj || loMin >= hiMin) return;
    // Steps whose major coordinate is inside the clip.
    std::int64_t a, b;
    if (sMajor > 0) {
        a = loMaj - major0;
        b = hiMaj - 1 - major0;
    } else {
        a = major0 - (hiMaj - 1);
        b = major0 - loMaj;
    }
    first = std::max(first, a);
    last = std::min(last, b);
    // And, roughly, whose minor coordinate is: the exact test is per pixel.
    if (d > 0 && minor != 0) {
        const double t0 = (static_cast<double>(loMin) - static_cast<double>(minor0) - 1.0) * static_cast<double>(d) /
                          static_cast<double>(minor);
        const double t1 = (static_cast<double>(hiMin) - static_cast<double>(minor0) + 1.0) * static_cast<double>(d) /
                          static_cast<double>(minor);
        const double lo = std::min(t0, t1), hi = std::max(t0, t1);
        if (lo > static_cast<double>(first)) first = static_cast<std::int64_t>(std::floor(lo));
        if (hi < static_cast<double>(last)) last = static_cast<std::int64_t>(std::ceil(hi));
    }
    if (first > last) return;
    // Minor offset at step i: floor((2 i minor + d - 1) / 2d); kept as a
    // quotient and remainder updated per step. The first product needs 128
    // bits when the ends lie far outside the int range.
    const std::int64_t den = d > 0 ? 2 * d : 1;
    const std::int64_t inc = 2 * minor;
    const __int128 num = 2 * static_cast<__int128>(first) * minor + (d > 0 ? d - 1 : 0);
    __int128 q128 = num / den;
    if (num % den != 0 && num < 0) --q128;
    std::int64_t q = static_cast<std::int64_t>(q128);
    std::int64_t r = static_cast<std::int64_t>(num - q128 * den);
    for (std::int64_t i = first; i <= last; ++i) {
        const std::int64_t mn = minor0 + q;
        if (mn >= loMin && mn < hiMin) {
            // Both inside the clip: the major coordinate by the step range.
            const int mj = static_cast<int>(major0 + sMajor * i);
            if (xMajor) {
                f(mj, static_cast<int>(mn), i);
            } else {
                f(static_cast<int>(mn), mj, i);
            }
        }
        r += inc;
        if (r >= den) {
            r -= den;
            ++q;
        } else if (r < 0) {
            r += den;
            --q;
        }
    }
}

// Narrows the steps [first, last] of the segment from (x0, y0) to (x1, y1)
// to those whose pixels lie inside `clip`, exactly: both coordinates move
// monotonically, so the pixels inside form one run of steps, found by a
// binary search on each axis. False when no pixel is inside. Lets a loop
// run without per-pixel clip tests.
inline bool ClipSteps(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1, std::int64_t& first,
                      std::int64_t& last, const RECT& clip) {
    const std::int64_t dx = x1 - x0, dy = y1 - y0;
    const std::int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    const bool xMajor = adx >= ady;
    const std::int64_t d = xMajor ? adx : ady;
    const std::int64_t minor = xMajor ? dy : dx;
    const std::int64_t major0 = xMajor ? x0 : y0, minor0 = xMajor ? y0 : x0;
    const int sMajor = (xMajor ? dx : dy) >= 0 ? 1 : -1;
    const int loMaj = xMajor ? clip.left : clip.top, hiMaj = xMajor ? clip.right : clip.bottom;
    const int loMin = xMajor ? clip.top : clip.left, hiMin = xMajor ? clip.bottom : clip.right;
    if (loMaj >= hiMaj || loMin >= hiMin) return false;
    // Both ends inside: every pixel between them is.
    if (x0 >= clip.left && x0 < clip.right && y0 >= clip.top && y0 < clip.bottom && x1 >= clip.left &&
        x1 < clip.right && y1 >= clip.top && y1 < clip.bottom) {
        return first <= last;
    }
    if (sMajor > 0) {
        first = std::max<std::int64_t>(first, loMaj - major0);
        last = std::min<std::int64_t>(last, hiMaj - 1 - major0);
    } else {
        first = std::max<std::int64_t>(first, major0 - (hiMaj - 1));
        last = std::min<std::int64_t>(last, major0 - loMaj);
    }
    if (first > last) return false;
    // Minor offset at step i, as in StepLine (128 bits: no overflow for any
    // pair of int points).
    const __int128 den = d > 0 ? 2 * static_cast<__int128>(d) : 1;
    auto off = [&](std::int64_t i) {
        // Only asked when minor != 0, so d > 0.
        if (d < (std::int64_t(1) << 30)) return FloorDiv(2 * i * minor + d - 1, 2 * d);
        const __int128 num = 2 * static_cast<__int128>(i) * minor + (d > 0 ? d - 1 : 0);
        __int128 q = num / den;
        if (num % den != 0 && num < 0) --q;
        return static_cast<std::int64_t>(q);
    };
    const std::int64_t kLo = loMin - minor0, kHi = hiMin - 1 - minor0;
    if (minor == 0) return kLo <= 0 && 0 <= kHi;
    // The first step in [lo, hi] where `pred` holds (hi + 1 when none); pred
    // false then true along the steps.
    auto search = [](std::int64_t lo, std::int64_t hi, auto pred) {
        ++hi;
        while (lo < hi) {
            const std::int64_t mid = lo + (hi - lo) / 2;
            if (pred(mid)) {
                hi = mid;
            } else {
                lo = mid + 1;
            }
        }
        return lo;
    };
    std::int64_t a, b;
    if (minor > 0) {
        a = search(first, last, [&](std::int64_t i) { return off(i) >= kLo; });
        b = search(a, last, [&](std::int64_t i) { return off(i) > kHi; }) - 1;
    } else {
        a = search(first, last, [&](std::int64_t i) { return off(i) <= kHi; });
        b = search(a, last, [&](std::int64_t i) { return off(i) < kLo; }) - 1;
    }
    first = a;
    last = b;
    return first <= last;
}

}  // namespace plat::gdi::raster
