// Lines: LineTo and Polyline, and the stroke painter shared with the
// outlines of the filled shapes.
#include "gdi/raster/lines.h"

#include <algorithm>
#include <new>

#include "gdi/raster/paint.h"
#include "gdi/raster/spans.h"
#include "gdi/raster/step.h"
#include "gdi/raster/stroke.h"

namespace plat::gdi::raster {

namespace {

// Points below this size keep the stepping sums of SolidSegment within 64
// bits.
constexpr std::int64_t kSmall = std::int64_t(1) << 28;

// The pixel loop of SolidSegment, kept out of line so its state stays in
// registers. The remainder r and the next one, r + inc - den, are both
// formed from r, and the minor-axis move is taken by a conditional move:
// line slopes make that choice unpredictable for a branch.
template <bool kCopy>
__attribute__((noinline)) void SegmentLoop(std::uint32_t* px, std::ptrdiff_t at, std::int64_t n, std::int64_t r,
                                           std::int64_t inc, std::int64_t den, std::ptrdiff_t majStep,
                                           std::ptrdiff_t minStep, const Paint& paint) {
    const std::uint32_t color = paint.color, a = paint.mixAnd, b = paint.mixXor;
    const std::int64_t incOver = inc - den;
    const std::ptrdiff_t bothSteps = majStep + minStep;
    for (; n > 0; --n) {
        if constexpr (kCopy) {
            px[at] = color;
        } else {
            px[at] = (px[at] & a) ^ b;
        }
        const std::int64_t t = r + inc, u = r + incOver;
        const bool over = __builtin_expect_with_probability(u >= 0, 1, 0.5);
        r = over ? u : t;
        at += over ? bothSteps : majStep;
    }
}

// A solid width-1 segment, steps [0, last]: clipped once, then a loop that
// steps an offset into the page. Lights exactly the pixels StepLine gives.
template <bool kCopy>
void SolidSegment(const DeviceContext& dc, const Paint& paint, const DevPoint& p, const DevPoint& q,
                  std::int64_t last) {
    std::int64_t first = 0;
    if (last < 0 || !ClipSteps(p.x, p.y, q.x, q.y, first, last, dc.clip)) return;
    const std::int64_t dx = q.x - p.x, dy = q.y - p.y;
    const std::int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    const bool xMajor = adx >= ady;
    const std::int64_t d = xMajor ? adx : ady;
    const std::int64_t minor = xMajor ? dy : dx;
    const std::ptrdiff_t stride = dc.surface.stride;
    const std::ptrdiff_t majStep = ((xMajor ? dx : dy) >= 0 ? 1 : -1) * (xMajor ? 1 : stride);
    std::ptrdiff_t minStep = xMajor ? stride : 1;
    const std::int64_t den = d > 0 ? 2 * d : 1;
    std::int64_t inc = 2 * minor;
    const std::int64_t num = 2 * first * minor + (d > 0 ? d - 1 : 0);
    const std::int64_t q0 = FloorDiv(num, den);
    std::int64_t r = num - q0 * den;
    if (minor < 0) {
        // Mirrored remainder: the same test (r >= den) then moves backwards.
        r = den - 1 - r;
        inc = -inc;
        minStep = -minStep;
    }
    const std::int64_t mj = (xMajor ? p.x : p.y) + ((xMajor ? dx : dy) >= 0 ? first : -first);
    const std::int64_t mn = (xMajor ? p.y : p.x) + q0;
    std::ptrdiff_t at = xMajor ? mn * stride + mj : mj * stride + mn;
    SegmentLoop<kCopy>(dc.surface.pixels, at, last - first + 1, r, inc, den, majStep, minStep, paint);
}

// One width-1 segment painted straight from the stepping loop: a single
// segment never covers a pixel twice, so it needs no span list.
template <bool kCopy>
void DirectSegment(const DeviceContext& dc, const Pen& pen, const Paint& paint, const DevPoint& p, const DevPoint& q) {
    const bool cosmetic = !pen.geometric;
    DashPattern dash;
    dash.Init(pen, !cosmetic && pen.endCap != PS_ENDCAP_FLAT);
    const std::int64_t steps = std::max(std::llabs(q.x - p.x), std::llabs(q.y - p.y));
    const std::int64_t last = (cosmetic || pen.endCap == PS_ENDCAP_FLAT) ? steps - 1 : steps;
    std::uint32_t* const pixels = dc.surface.pixels;
    const std::ptrdiff_t stride = dc.surface.stride;
    const std::uint32_t color = paint.color, a = paint.mixAnd, b = paint.mixXor;
    auto plot = [&](int x, int y) {
        std::uint32_t* px = pixels + y * stride + x;
        if constexpr (kCopy) {
            *px = color;
        } else {
            *px = (*px & a) ^ b;
        }
    };
    if (dash.Solid()) {
        if (std::max(std::llabs(p.x), std::llabs(p.y)) < kSmall &&
            std::max(std::llabs(q.x), std::llabs(q.y)) < kSmall) {
            SolidSegment<kCopy>(dc, paint, p, q, last);
            return;
        }
        StepLine(p.x, p.y, q.x, q.y, 0, last, dc.clip, [&](int x, int y, std::int64_t) { plot(x, y); });
    } else {
        StepLine(p.x, p.y, q.x, q.y, 0, last, dc.clip, [&](int x, int y, std::int64_t i) {
            if (dash.Lit(i)) plot(x, y);
        });
    }
}

}  // namespace

void DrawStroke(DeviceContext& dc, const DevPoint* dev, int n, bool closed) {
    const Pen& pen = *dc.pen;
    if (pen.style == PS_NULL || dc.ClipEmpty() || n < 1) return;
    const Paint paint = SolidPaint(dc, ToPixel(pen.color), dc.rop2);
    const bool opaqueGaps = !pen.extended && !pen.dashes.empty() && dc.bkMode == OPAQUE;
    if (FastPathsEnabled() && n == 2 && !closed && ThinPen(pen) && !opaqueGaps) {
        if (dc.rop2 == R2_COPYPEN) {
            DirectSegment<true>(dc, pen, paint, dev[0], dev[1]);
        } else if (dc.rop2 != R2_NOP) {
            DirectSegment<false>(dc, pen, paint, dev[0], dev[1]);
        }
        return;
    }
    if (FastPathsEnabled() && n == 2 && !closed && !ThinPen(pen) &&
        PaintSimpleWideSegment(pen, dev[0], dev[1], dc.clip, paint)) {
        return;
    }
    dc.spans.clear();
    dc.spans2.clear();
    StrokeSpans(pen, dev, n, closed, dc.clip, dc.spans, opaqueGaps ? &dc.spans2 : nullptr);
    if (FastPathsEnabled() && IgnoresDestination(dc.rop2)) {
        // Overlaps repaint the same colour: no merge needed; dashes last.
        if (opaqueGaps) {
            PaintSpans(SolidPaint(dc, ToPixel(dc.bkColor), dc.rop2), dc.clip, dc.spans2.data(), dc.spans2.size());
        }
        PaintSpans(paint, dc.clip, dc.spans.data(), dc.spans.size());
        return;
    }
    Normalize(dc.spans);
    PaintSpans(paint, dc.clip, dc.spans.data(), dc.spans.size());
    if (opaqueGaps && !dc.spans2.empty()) {
        Normalize(dc.spans2);
        Subtract(dc.spans2, dc.spans, dc.spans3);
        const Paint gap = SolidPaint(dc, ToPixel(dc.bkColor), dc.rop2);
        PaintSpans(gap, dc.clip, dc.spans3.data(), dc.spans3.size());
    }
}

bool DirectThinOutlineApplies(const DeviceContext& dc, int n) {
    const Pen& pen = *dc.pen;
    if (!FastPathsEnabled() || pen.style == PS_NULL || n < 2 || !ThinPen(pen) || !IgnoresDestination(dc.rop2)) {
        return false;
    }
    DashPattern dash;
    dash.Init(pen, pen.geometric && pen.endCap != PS_ENDCAP_FLAT);
    return dash.Solid();
}

void DirectThinOutline(DeviceContext& dc, const DevPoint* dev, int n, bool closed) {
    if (dc.ClipEmpty()) return;
    const Pen& pen = *dc.pen;
    const Paint paint = SolidPaint(dc, ToPixel(pen.color), dc.rop2);
    const int segments = closed ? n : n - 1;
    for (int s = 0; s < segments; ++s) {
        if (dc.rop2 == R2_COPYPEN) {
            DirectSegment<true>(dc, pen, paint, dev[s], dev[(s + 1) % n]);
        } else {
            DirectSegment<false>(dc, pen, paint, dev[s], dev[(s + 1) % n]);
        }
    }
}

const DevPoint* ToDevice(DeviceContext& dc, const POINT* pts, int n) {
    try {
        dc.points.resize(static_cast<std::size_t>(n));
    } catch (const std::bad_alloc&) {
        return nullptr;  // a point list too long to copy: drawn not at all
    }
    for (int i = 0; i < n; ++i) dc.points[static_cast<std::size_t>(i)] = dc.ToDev(pts[i].x, pts[i].y);
    return dc.points.data();
}

}  // namespace plat::gdi::raster

namespace plat {

using namespace gdi;
using namespace gdi::raster;

BOOL LineTo(HDC handle, int x, int y) {
    DeviceContext* dc = ToDC(handle);
    if (!dc) return FALSE;
    const DevPoint dev[2] = {dc->ToDev(dc->position.x, dc->position.y), dc->ToDev(x, y)};
    DrawStroke(*dc, dev, 2, false);
    dc->position = POINT{x, y};
    return TRUE;
}

BOOL Polyline(HDC handle, const POINT* points, int count) {
    DeviceContext* dc = ToDC(handle);
    if (!dc || !points || count < 2) return FALSE;
    const DevPoint* dev = ToDevice(*dc, points, count);
    if (!dev) return FALSE;
    DrawStroke(*dc, dev, count, false);
    return TRUE;
}

}  // namespace plat
