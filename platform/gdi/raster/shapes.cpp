// Filled figures and curves: FillRect, Rectangle, Ellipse, Arc, Pie, Chord
// and Polygon.
//
// Boxes leave out their right column and bottom row. The ellipse of a box
// (l, t, r, b) covers the pixels whose centres lie inside the ellipse through
// the outer edges of pixels l .. r - 1 and t .. b - 1, so it is symmetric in
// both axes. A width-1 outline is the region's own boundary (pixels with a
// 4-neighbour outside), the brush fills the rest: no gap and no overlap
// between them. Arcs and pies run counterclockwise on the screen from the ray
// through the start point to the ray through the end point, both rays taken
// from the box's centre and included.
#include <algorithm>
#include <cmath>
#include <new>
#include <optional>

#include "gdi/dc.h"
#include "gdi/raster/curves.h"
#include "gdi/raster/ellipse.h"
#include "gdi/raster/lines.h"
#include "gdi/raster/paint.h"
#include "gdi/raster/span_ops.h"
#include "gdi/raster/spans.h"
#include "gdi/raster/step.h"
#include "gdi/raster/stroke.h"

namespace plat::gdi::raster {

namespace {

// Rows [lo, hi) of a figure cut to the clip's rows [top, bottom): the
// first and the end as ints, first >= end when none is left.
struct RowRange {
    int first, end;
};
inline RowRange RowsWithin(i64 lo, i64 hi, const RECT& c) {
    return RowRange{static_cast<int>(std::clamp<i64>(lo, c.top, c.bottom)),
                    static_cast<int>(std::clamp<i64>(hi, c.top, c.bottom))};
}

void EmitRow(std::vector<Span>& out, int y, const Intervals& iv) {
    for (int i = 0; i < iv.n; ++i) out.push_back(Span{y, iv.a[i], iv.b[i]});
}

void RunRow(const Paint& paint, const RECT& clip, int y, const Intervals& iv) {
    if (paint.nothing) return;
    for (int i = 0; i < iv.n; ++i) {
        const int x0 = std::max(iv.a[i], static_cast<int>(clip.left));
        const int x1 = std::min(iv.b[i], static_cast<int>(clip.right));
        if (x0 < x1) paint.Run(y, x0, x1);
    }
}

// Paints a figure collected as raw outline spans (dc.spans) and raw fill
// spans (dc.spans2): the outline once, the fill where the outline is not.
void PaintFigure(DeviceContext& dc, const Paint& pen, const Paint& brush) {
    if (FastPathsEnabled() && IgnoresDestination(dc.rop2)) {
        // The outline painted over the fill ends as if they were disjoint.
        PaintSpans(brush, dc.clip, dc.spans2.data(), dc.spans2.size());
        PaintSpans(pen, dc.clip, dc.spans.data(), dc.spans.size());
        return;
    }
    Normalize(dc.spans);
    Normalize(dc.spans2);
    Subtract(dc.spans2, dc.spans, dc.spans3);
    PaintSpans(brush, dc.clip, dc.spans3.data(), dc.spans3.size());
    PaintSpans(pen, dc.clip, dc.spans.data(), dc.spans.size());
}

// Outline stroked through `pts` (closed: back to the first) around raw fill
// spans already in dc.spans2: pen pixels once, the gaps of a styled cosmetic
// pen in opaque mode in the background colour, and the fill where neither is.
void StrokedFigure(DeviceContext& dc, const DevPoint* pts, int n, const Paint& pen, const Paint& brush,
                   bool closed = true) {
    const Pen& p = *dc.pen;
    dc.spans.clear();
    const bool opaqueGaps = p.style != PS_NULL && !p.extended && !p.dashes.empty() && dc.bkMode == OPAQUE;
    if (!opaqueGaps && DirectThinOutlineApplies(dc, n)) {
        // Fill first, then the outline straight onto it.
        PaintSpans(brush, dc.clip, dc.spans2.data(), dc.spans2.size());
        DirectThinOutline(dc, pts, n, closed);
        return;
    }
    std::vector<Span> gaps;
    StrokeSpans(p, pts, n, closed, dc.clip, dc.spans, opaqueGaps ? &gaps : nullptr);
    if (opaqueGaps && !gaps.empty() && FastPathsEnabled() && IgnoresDestination(dc.rop2)) {
        // Fill, then gaps, then dashes: each later layer covers the earlier.
        PaintSpans(brush, dc.clip, dc.spans2.data(), dc.spans2.size());
        PaintSpans(SolidPaint(dc, ToPixel(dc.bkColor), dc.rop2), dc.clip, gaps.data(), gaps.size());
        PaintSpans(pen, dc.clip, dc.spans.data(), dc.spans.size());
        return;
    }
    if (opaqueGaps && !gaps.empty()) {
        Normalize(dc.spans);
        Normalize(gaps);
        std::vector<Span> onlyGaps;
        Subtract(gaps, dc.spans, onlyGaps);
        PaintSpans(SolidPaint(dc, ToPixel(dc.bkColor), dc.rop2), dc.clip, onlyGaps.data(), onlyGaps.size());
        Normalize(dc.spans2);
        Subtract(dc.spans2, onlyGaps, gaps);
        dc.spans2.swap(gaps);
    }
    PaintFigure(dc, pen, brush);
}

Paint PenPaint(const DeviceContext& dc) {
    Paint p = SolidPaint(dc, ToPixel(dc.pen->color), dc.rop2);
    if (dc.pen->style == PS_NULL) p.nothing = true;
    return p;
}

bool HasPen(const DeviceContext& dc) {
    return dc.pen->style != PS_NULL;
}

// A row-by-row region: the ellipse, cut by the wedge for pies.
struct RegionRows {
    const EllipseBox& box;
    const Wedge* wedge;
    i64 a, bb;
    // Fast path: row extents precomputed by EllipseRows for rows from
    // extY0 on (null: each row solved alone).
    const int* ext = nullptr;
    int extY0 = 0;
    // Fast path: the wedge's rows stepped, for rows asked in order.
    WedgeSteps* steps = nullptr;
    Intervals At(int y) const {
        Intervals r;
        if (ext) {
            const int* e = ext + 2 * static_cast<std::ptrdiff_t>(y - extY0);
            r.Add(e[0], e[1]);
        } else {
            r = box.Row(a, bb, y);
        }
        if (wedge && steps && steps->NextY() == y) {
            const Intervals w = steps->Row();
            if (!r.Empty()) r = Intersect(r, w);
        } else if (wedge && !r.Empty()) {
            r = Intersect(r, wedge->Row(y));
        }
        return r;
    }
};

// The box's rows that lie inside the clip, [y0, y1); none when y0 >= y1.
struct ClipRows {
    int y0;
    int y1;
};
ClipRows RowsInClip(const DeviceContext& dc, const EllipseBox& box) {
    const RowRange r = RowsWithin(box.t, box.b, dc.clip);
    return {r.first, r.end};
}

// Row extents of `rows` and of the row above and below them (the outline of a
// row depends on its neighbours); ext[0] is row y0 - 1.
bool EllipseRowsAround(const EllipseBox& box, ClipRows rows, std::vector<int>& ext) {
    return EllipseRows(box, box.A(), box.B(), rows.y0 - 1, rows.y1 + 1, ext);
}

inline void RunClipped(const Paint& paint, const RECT& c, int y, int x0, int x1) {
    x0 = std::max(x0, static_cast<int>(c.left));
    x1 = std::min(x1, static_cast<int>(c.right));
    if (x0 < x1) paint.Run(y, x0, x1);
}

// The width-1 outline and fill of a whole ellipse with plain row extents: the
// fast form of ThinEllipseFigure without a wedge.
bool FastThinEllipse(DeviceContext& dc, const EllipseBox& box, bool fill, const Paint& pen, const Paint& brush) {
    const RECT& c = dc.clip;
    const ClipRows rows = RowsInClip(dc, box);
    const int y0 = rows.y0;
    const int y1 = rows.y1;
    if (y0 >= y1) return true;
    std::vector<int>& ext = dc.ints;
    if (!EllipseRowsAround(box, rows, ext)) return false;
    auto L = [&](int y) { return y < box.t || y >= box.b ? 0 : ext[2 * static_cast<std::size_t>(y - y0 + 1)]; };
    auto R = [&](int y) { return y < box.t || y >= box.b ? 0 : ext[2 * static_cast<std::size_t>(y - y0 + 1) + 1]; };
    // Outline pieces are mostly a pixel or two: a plain copy of a solid pen
    // writes them in place rather than through the span routine.
    const bool direct = pen.solid && pen.rop == R2_COPYPEN && !pen.nothing;
    auto penRun = [&](int y, int x0, int x1) {
        x0 = std::max(x0, static_cast<int>(c.left));
        x1 = std::min(x1, static_cast<int>(c.right));
        if (x0 >= x1) return;
        if (direct && x1 - x0 <= 8) {
            std::uint32_t* row = dc.Row(y);
            for (int x = x0; x < x1; ++x) row[x] = pen.color;
        } else {
            pen.Run(y, x0, x1);
        }
    };
    for (int y = y0; y < y1; ++y) {
        const int l = L(y), r = R(y);
        if (l >= r) continue;
        int il, ir;
        OutlineInside(l, r, L(y - 1), R(y - 1), L(y + 1), R(y + 1), il, ir);
        if (il >= ir) {
            penRun(y, l, r);
            continue;
        }
        penRun(y, l, il);
        penRun(y, ir, r);
        if (fill && !brush.nothing) RunClipped(brush, c, y, il, ir);
    }
    return true;
}

// The width-1 outline of a whole ellipse in a solid colour, painted straight
// into the page: the fast form of FastThinEllipse without a fill. Rows y and
// sumY - 1 - y mirror each other, and so do their neighbours, so each pair's
// outline pixels are worked out once, from the half-widths of the upper half
// kept as running sums (the same half-widths EllipseRows finds). False when
// the box is too large for 64-bit arithmetic.
// kInside: the box lies inside the clip, so no piece needs clipping.
template <bool kCopy, bool kInside>
bool SolidEllipseOutline(DeviceContext& dc, const EllipseBox& box, const Paint& pen) {
    const i64 a = box.A(), bb = box.B();
    if (a <= 0 || bb <= 0 || a >= (1 << 14) || bb >= (1 << 14)) return false;
    const RECT& c = dc.clip;
    const int cl = c.left, cr = c.right, ct = c.top, cb = c.bottom;
    const i64 sumX = box.sumX, sumY = box.sumY;
    const i64 top = box.t, mid = FloorDiv(sumY - 1, 2);
    // Nothing to do when neither the upper rows nor their mirrors meet the clip.
    if (top > cb - 1 || sumY - 1 - top < ct || (mid < ct && sumY - 1 - mid > cb - 1)) return true;
    std::uint32_t* const pixels = dc.surface.pixels;
    const std::ptrdiff_t stride = dc.surface.stride;
    const std::uint32_t color = pen.color, mixAnd = pen.mixAnd, mixXor = pen.mixXor;
    auto run = [&](i64 y, int x0, int x1) {
        if constexpr (!kInside) {
            if (y < ct || y >= cb) return;
            x0 = std::max(x0, cl);
            x1 = std::min(x1, cr);
        }
        std::uint32_t* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
        const int n = x1 - x0;
        if (kCopy && n > 0 && n <= 4) {
            // Most pieces are a pixel or two: four stores with the surplus
            // ones repeating the last pixel, so no branch depends on the
            // piece's length.
            std::uint32_t* p = row + x0;
            const int last = n - 1;
            p[0] = color;
            p[std::min(1, last)] = color;
            p[std::min(2, last)] = color;
            p[last] = color;
            return;
        }
        for (int x = x0; x < x1; ++x) {
            if constexpr (kCopy) {
                row[x] = color;
            } else {
                row[x] = (row[x] & mixAnd) ^ mixXor;
            }
        }
    };
    // The rows' half-widths, from the top row down.
    HalfWidthSteps widths(a, bb, 2 * top + 1 - sumY);
    auto left = [&] { return static_cast<int>((sumX - widths.M()) >> 1); };
    auto right = [&](int l) { return std::max(l, static_cast<int>(((widths.M() + sumX - 1) >> 1) + 1)); };
    int la = 0, ra = 0;  // the row above (none above the top row)
    int l = left(), r = right(l);
    for (i64 u = top;; ++u) {
        int lb, rb;  // the row below
        if (u < mid) {
            widths.Down();
            lb = left();
            rb = right(lb);
        } else if (sumY - 1 - u == u) {
            lb = la;  // the middle row: the row below mirrors the one above
            rb = ra;
        } else {
            lb = l;  // the lower of two middle rows mirrors this one
            rb = r;
        }
        if (l < r) {
            int il, ir;
            OutlineInside(l, r, la, ra, lb, rb, il, ir);
            const i64 mirror = sumY - 1 - u;
            // Rows are symmetric about the centre column (l + r = sumX, and
            // so for the neighbours), so the right piece mirrors the left and
            // all four pieces of a row pair have one length. When the pair
            // lies inside the clip they are written straight.
            if (kInside || (u >= ct && mirror < cb && l >= cl && r <= cr)) {
                std::uint32_t* const up = pixels + static_cast<std::ptrdiff_t>(u) * stride;
                std::uint32_t* const down = pixels + static_cast<std::ptrdiff_t>(mirror) * stride;
                const bool whole = il >= ir;
                const int n = whole ? r - l : il - l;
                const int second = whole ? l : ir;  // the whole row writes its one piece twice
                if (kCopy && n <= 4) {
                    const int k1 = std::min(1, n - 1), k2 = std::min(2, n - 1), k3 = n - 1;
                    for (std::uint32_t* p : {up + l, up + second, down + l, down + second}) {
                        p[0] = color;
                        p[k1] = color;
                        p[k2] = color;
                        p[k3] = color;
                    }
                } else if constexpr (kCopy) {
                    FillPixels(up + l, static_cast<std::size_t>(n), color);
                    FillPixels(up + second, static_cast<std::size_t>(n), color);
                    FillPixels(down + l, static_cast<std::size_t>(n), color);
                    FillPixels(down + second, static_cast<std::size_t>(n), color);
                } else {
                    auto mix = [&](std::uint32_t* p) {
                        for (int x = 0; x < n; ++x) p[x] = (p[x] & mixAnd) ^ mixXor;
                    };
                    mix(up + l);
                    if (!whole) mix(up + second);
                    if (mirror != u) {
                        mix(down + l);
                        if (!whole) mix(down + second);
                    }
                }
            } else if (il >= ir) {
                run(u, l, r);
                if (mirror != u) run(mirror, l, r);
            } else {
                run(u, l, il);
                run(u, ir, r);
                if (mirror != u) {
                    run(mirror, l, il);
                    run(mirror, ir, r);
                }
            }
        }
        if (u >= mid) break;
        la = l;
        ra = r;
        l = lb;
        r = rb;
    }
    return true;
}

// Two pieces of n pixels, p and q, each pixel `step` after the one before
// (1 along a row, the stride down a column), in one colour.
inline void WritePair(std::uint32_t* p, std::uint32_t* q, std::ptrdiff_t step, i64 n, std::uint32_t color) {
    switch (n) {
        case 3:
            p[2 * step] = q[2 * step] = color;
            [[fallthrough]];
        case 2:
            p[step] = q[step] = color;
            [[fallthrough]];
        case 1:
            p[0] = q[0] = color;
            return;
        default:
            for (i64 j = 0; j < n; ++j, p += step, q += step) *p = *q = color;
    }
}

// The eight images of one octant piece, all n pixels long, in one colour:
// in rows `up` and `low` from columns x0 and x1 rightwards, and in columns
// `left` and `right` from offsets y0 and y1 (rows times the stride)
// downwards. Short pieces, the most common, take exactly n stores each with a
// single branch on n for all eight.
struct EightPieces {
    std::uint32_t *up, *low, *left, *right;
    std::ptrdiff_t x0, x1, y0, y1, stride;

    void Write(i64 n, std::uint32_t color) const {
        auto at = [&](std::ptrdiff_t k) {
            const std::ptrdiff_t down = k * stride;
            up[x0 + k] = up[x1 + k] = low[x0 + k] = low[x1 + k] = color;
            left[y0 + down] = right[y0 + down] = left[y1 + down] = right[y1 + down] = color;
        };
        switch (n) {
            case 3:
                at(2);
                [[fallthrough]];
            case 2:
                at(1);
                [[fallthrough]];
            case 1:
                at(0);
                return;
            default:
                for (std::uint32_t* row : {up + x0, up + x1, low + x0, low + x1}) {
                    FillPixels(row, static_cast<std::size_t>(n), color);
                }
                for (std::ptrdiff_t j = 0; j < n * stride; j += stride) {
                    left[y0 + j] = right[y0 + j] = left[y1 + j] = right[y1 + j] = color;
                }
        }
    }
};

// The width-1 outline of a circle (a square box) in a plain copy of a solid
// colour, painted straight into the page. That outline is symmetric under the
// eight reflections of the square: across the centre column and row and
// across both diagonals. So only the rows of the top octant are worked out,
// from the top row until the outline passes the diagonal; each row's piece
// there is written in its row and mirror row on both sides (the top and
// bottom sides), and transposed as vertical runs in the two matching columns
// (the left and right sides). Pixels on the axes of symmetry are written more
// than once, which a copy does not mind.
//
// Down the upper half each row is at least as wide as the one above, so a
// row's outline is the whole row at the top, and otherwise runs from where
// the row above ends (at least the row's last pixel) to the row's end: the
// pixels with a 4-neighbour outside, as for every ellipse. Every image of a
// row's piece lies in the square spanned by its row and column and their
// mirrors; that square shrinks down the octant, so once it is inside the clip
// the rest needs no clipping and all eight images are written together.
// Before that each side is painted on its own, only the rows where it lies in
// the clip. False when the box is not square or too large for 64-bit
// arithmetic. kInside: the box lies inside the clip.
template <bool kInside>
bool SolidCircleOutline(DeviceContext& dc, const EllipseBox& box, std::uint32_t color) {
    const i64 a = box.A();
    if (a <= 0 || a != box.B() || a >= (1 << 14)) return false;
    const RECT& c = dc.clip;
    const i64 cl = c.left, cr = c.right, ct = c.top, cb = c.bottom;
    if (box.l >= cr || box.r <= cl || box.t >= cb || box.b <= ct) return true;
    const i64 a2 = a * a, sumX = box.sumX, sumY = box.sumY;
    const i64 top = box.t, mid = FloorDiv(sumY - 1, 2);
    const i64 d = (sumX - sumY) / 2;        // pixel (x, y) has the transposed image (y + d, x - d)
    const i64 centreX = FloorDiv(sumX, 2);  // the first column right of the centre line
    std::uint32_t* const pixels = dc.surface.pixels;
    const std::ptrdiff_t stride = dc.surface.stride;
    auto at = [&](i64 x, i64 y) { return pixels + static_cast<std::ptrdiff_t>(y) * stride + x; };

    // The octant's pieces [s, e), row top + k at pieces[2k] and [2k + 1]. Row
    // u is [sumX - r, r) with r from its half-width m: the largest m with
    // m^2 <= a^2 - Y^2 (Y the row's doubled offset), the same as
    // SolidEllipseOutline's for a square box. The square root of a double is
    // exact here: a^2 is below 2^28, so no integer's root rounds across the
    // next integer. The roots of successive rows do not depend on each other.
    std::vector<int>& pieces = dc.ints;
    const std::size_t most = 2 * static_cast<std::size_t>(mid - top + 1);
    if (pieces.size() < most) pieces.resize(most);  // kept between calls: no allocation
    int* const piece = pieces.data();
    // The top row is whole; below it a row is whole while the row above
    // ends at or left of the centre line.
    i64 rows = 0;
    i64 diagonal = (sumX + sumY) / 2 - 1 - top;     // the octant's last column in the row
    i64 Y = 2 * top + 1 - sumY, rest = a2 - Y * Y;  // rest = a^2 - Y^2
    for (i64 above = -kFar; rows <= mid - top; ++rows) {
        const i64 m = static_cast<i64>(std::sqrt(static_cast<double>(rest)));
        const i64 r = ((m + sumX - 1) >> 1) + 1;
        const i64 ir = std::min(r - 1, above);
        const bool whole = 2 * ir <= sumX;
        if ((whole ? centreX : ir) > diagonal) break;  // past the diagonal: the rest are images
        above = r;
        const i64 e = std::min(r, diagonal + 1);
        piece[2 * rows] = static_cast<int>(whole ? sumX - e : ir);
        piece[2 * rows + 1] = static_cast<int>(e);
        rest -= 4 * Y + 4;  // the next row's Y is Y + 2
        Y += 2;
        --diagonal;
    }

    // Rows before `first` have part of their square outside the clip.
    i64 first = 0;
    if constexpr (!kInside) {
        first = std::clamp<i64>(std::max({ct, sumY - cb, cl - d, sumX - d - cr}) - top, 0, rows);
        // A side's rows in the clip: [from, to) of the first rows.
        auto within = [&](i64 from, i64 to) { return std::pair{std::max<i64>(from, 0), std::min(to, first)}; };
        // The top and bottom sides: rows y = top + k and their mirrors.
        auto across = [&](i64 y, i64 k) {
            const i64 s = piece[2 * k], e = piece[2 * k + 1], n = e - s;
            if (sumX - e >= cl && e <= cr) {
                WritePair(at(s, y), at(sumX - e, y), 1, n, color);
                return;
            }
            auto cut = [&](i64 x0) {
                const i64 from = std::max(x0, cl), to = std::min(x0 + n, cr);
                if (from < to) FillPixels(at(from, y), static_cast<std::size_t>(to - from), color);
            };
            cut(s);
            cut(sumX - e);
        };
        // The left and right sides: columns x = top + k + d and their mirrors.
        auto down = [&](i64 x, i64 k) {
            const i64 s = piece[2 * k], e = piece[2 * k + 1], n = e - s;
            if (sumY - e + d >= ct && e - d <= cb) {
                WritePair(at(x, s - d), at(x, sumY - e + d), stride, n, color);
                return;
            }
            auto cut = [&](i64 y0) {
                const i64 from = std::max(y0, ct), to = std::min(y0 + n, cb);
                if (from >= to) return;
                std::uint32_t* p = at(x, from);
                for (i64 y = from; y < to; ++y, p += stride) *p = color;
            };
            cut(s - d);
            cut(sumY - e + d);
        };
        for (auto [k, to] = within(ct - top, cb - top); k < to; ++k) across(top + k, k);
        for (auto [k, to] = within(sumY - top - cb, sumY - top - ct); k < to; ++k) across(sumY - 1 - top - k, k);
        for (auto [k, to] = within(cl - top - d, cr - top - d); k < to; ++k) down(top + k + d, k);
        for (auto [k, to] = within(sumX - top - d - cr, sumX - top - d - cl); k < to; ++k) {
            down(sumX - 1 - top - k - d, k);
        }
    }

    // The rest lies inside the clip: the row, mirror row, column and mirror
    // column step one pixel towards the centre per row.
    if (first >= rows) return true;
    const i64 u = top + first;
    std::uint32_t* up = at(0, u);
    std::uint32_t* low = at(0, sumY - 1 - u);
    std::uint32_t* left = at(u + d, 0);
    std::uint32_t* right = at(sumX - 1 - u - d, 0);
    for (i64 k = first; k < rows; ++k, up += stride, low -= stride, ++left, --right) {
        const i64 s = piece[2 * k], e = piece[2 * k + 1];
        // Offsets inside one surface: they fit a pointer difference (32 bits on wasm32).
        using off = std::ptrdiff_t;
        const EightPieces pieces{
            up,         low, left, right, off(s), off(sumX - e), off((s - d) * stride), off((sumY - e + d) * stride),
            off(stride)};
        pieces.Write(e - s, color);
    }
    return true;
}

// The width-1 outline and fill of a pie whose wedge is convex or a half
// plane: the fast form of ThinEllipseFigure for them. Each row of such a pie
// is one interval, the ellipse's row extent cut by the wedge's half-planes
// stepped row by row, so the outline and the fill of a row come straight
// from the bounds of the row and its two neighbours. False when the figure
// does not qualify.
bool FastThinPie(DeviceContext& dc, const EllipseBox& box, const Wedge& w, const Paint& pen, const Paint& brush) {
    if (w.kind != Wedge::Convex && w.kind != Wedge::Half) return false;
    if (!WedgeSteps::Fits(w)) return false;
    const RECT& c = dc.clip;
    const ClipRows rows = RowsInClip(dc, box);
    const int y0 = rows.y0;
    const int y1 = rows.y1;
    if (y0 >= y1) return true;
    std::vector<int>& ext = dc.ints;
    if (!EllipseRowsAround(box, rows, ext)) return false;
    HalfPlaneSteps from, to;
    const i64 py = 2 * i64(y0 - 1) - w.sumY;
    from.Init(w.sy, w.sx * py, 2 * w.sx, w.sumX);
    to.Init(-w.ey, -w.ex * py, -2 * w.ex, w.sumX);
    const bool half = w.kind == Wedge::Half;
    const int* e = ext.data();
    // The region's row at e (the ellipse extent) cut by the current wedge row.
    auto next = [&](int& l, int& r) {
        int fl, fr;
        from.Bounds(fl, fr);
        l = std::max(e[0], fl);
        r = std::min(e[1], fr);
        if (!half) {
            int tl, tr;
            to.Bounds(tl, tr);
            l = std::max(l, tl);
            r = std::min(r, tr);
        }
        from.Next();
        to.Next();
        e += 2;
    };
    const int cl = c.left, cr = c.right;
    const bool paintPen = !pen.nothing, paintBrush = !brush.nothing;
    auto run = [&](const Paint& paint, int y, int x0, int x1) {
        x0 = std::max(x0, cl);
        x1 = std::min(x1, cr);
        if (x0 < x1) paint.Run(y, x0, x1);
    };
    int la, ra, l, r;
    next(la, ra);  // row y0 - 1
    next(l, r);
    for (int y = y0; y < y1; ++y) {
        int lb, rb;
        next(lb, rb);
        if (l < r) {
            int il, ir;
            OutlineInside(l, r, la, ra, lb, rb, il, ir);
            if (il >= ir) {
                if (paintPen) run(pen, y, l, r);
            } else {
                if (paintPen) {
                    run(pen, y, l, il);
                    run(pen, y, ir, r);
                }
                if (paintBrush) run(brush, y, il, ir);
            }
        }
        la = l;
        ra = r;
        l = lb;
        r = rb;
    }
    return true;
}

// The width-1 outline of an arc whose wedge the half-plane steps can follow:
// the fast form of ThinEllipseFigure for an outline cut by a wedge. A row's
// outline is one or two pieces from the ellipse's row extents and those of
// its neighbours, as in FastThinEllipse, and the wedge's row is one interval
// (convex, half) or the union of its two half-planes (reflex), stepped row by
// row. False when the figure does not qualify.
bool FastThinArc(DeviceContext& dc, const EllipseBox& box, const Wedge& w, const Paint& pen) {
    if (w.kind == Wedge::Full || !WedgeSteps::Fits(w)) return false;
    const RECT& c = dc.clip;
    const ClipRows rows = RowsInClip(dc, box);
    const int y0 = rows.y0;
    const int y1 = rows.y1;
    if (y0 >= y1 || pen.nothing) return true;
    std::vector<int>& ext = dc.ints;
    if (!EllipseRowsAround(box, rows, ext)) return false;
    WedgeSteps steps(w, y0);
    const int cl = c.left, cr = c.right;
    // Outline pieces are mostly a pixel or two: a plain copy of a solid pen
    // writes them in place rather than through the span routine.
    const bool direct = pen.solid && pen.rop == R2_COPYPEN;
    // Piece [x0, x1) of row y cut by the wedge's intervals and the clip.
    int wl[2], wr[2], wn = 0;
    auto piece = [&](int y, int x0, int x1) {
        for (int k = 0; k < wn; ++k) {
            const int s = std::max({x0, wl[k], cl}), e = std::min({x1, wr[k], cr});
            if (s >= e) continue;
            if (direct && e - s <= 8) {
                std::uint32_t* row = dc.Row(y);
                for (int x = s; x < e; ++x) row[x] = pen.color;
            } else {
                pen.Run(y, s, e);
            }
        }
    };
    const int* e = ext.data();  // rows y - 1, y, y + 1 at e[0 .. 5]
    for (int y = y0; y < y1; ++y, e += 2) {
        wn = steps.Bounds(wl, wr);
        const int l = e[2], r = e[3];
        if (l >= r || (wn == 1 && wl[0] >= wr[0])) continue;
        int il, ir;
        OutlineInside(l, r, e[0], e[1], e[4], e[5], il, ir);
        if (il >= ir) {
            piece(y, l, r);
        } else {
            piece(y, l, il);
            piece(y, ir, r);
        }
    }
    return true;
}

// SolidEllipseOutline with its template arguments picked from the pen and
// from whether the box lies inside the clip.
bool SolidEllipseOutlineAny(DeviceContext& dc, const EllipseBox& box, const Paint& pen) {
    const RECT& c = dc.clip;
    const bool inside = box.l >= c.left && box.r <= c.right && box.t >= c.top && box.b <= c.bottom;
    if (pen.rop == R2_COPYPEN) {
        // Circles (square boxes) have a painter of their own.
        if (inside ? SolidCircleOutline<true>(dc, box, pen.color) : SolidCircleOutline<false>(dc, box, pen.color)) {
            return true;
        }
        return inside ? SolidEllipseOutline<true, true>(dc, box, pen) : SolidEllipseOutline<true, false>(dc, box, pen);
    }
    return inside ? SolidEllipseOutline<false, true>(dc, box, pen) : SolidEllipseOutline<false, false>(dc, box, pen);
}

// Width-1 outlines and their fills, painted row by row: the outline of row
// y is the row minus the pixels whose four neighbours are all inside.
void ThinEllipseFigure(DeviceContext& dc, const EllipseBox& box, const Wedge* wedge, Figure figure, const Paint& pen,
                       const Paint& brush) {
    const RECT& c = dc.clip;
    const ClipRows rows = RowsInClip(dc, box);
    const int y0 = rows.y0;
    const int y1 = rows.y1;
    if (y0 >= y1) return;
    RegionRows region{box, figure == Figure::Pie ? wedge : nullptr, box.A(), box.B()};
    std::optional<WedgeSteps> steps;
    if (FastPathsEnabled() && EllipseRowsAround(box, rows, dc.ints)) {
        region.ext = dc.ints.data();
        region.extY0 = y0 - 1;
        if (region.wedge && region.wedge->kind != Wedge::Full && WedgeSteps::Fits(*region.wedge)) {
            steps.emplace(*region.wedge, y0 - 1);
            region.steps = &*steps;
        }
    }
    Intervals above = region.At(y0 - 1), here = region.At(y0);
    for (int y = y0; y < y1; ++y) {
        const Intervals below = region.At(y + 1);
        const Intervals inner = Intersect(Intersect(Erode(here), above), below);
        Intervals outline = Minus(here, inner);
        if (figure == Figure::Outline && wedge) outline = Intersect(outline, wedge->Row(y));
        RunRow(pen, c, y, outline);
        if (figure != Figure::Outline) RunRow(brush, c, y, inner);
        above = here;
        here = below;
    }
}

// Wide outlines: the ring between the ellipse grown by (w - 1) / 2 and the
// one shrunk by (w + 1) / 2; the inner ellipse is the fill.
void WideEllipseFigure(DeviceContext& dc, const EllipseBox& box, const Wedge* wedge, Figure figure, const Paint& pen,
                       const Paint& brush, int width) {
    const RECT& c = dc.clip;
    const i64 grow = i64(width) - 1, shrink = i64(width) + 1;
    const i64 reach = (i64(width) + 1) / 2;
    const RowRange rows = RowsWithin(box.t - reach, box.b + reach, c);
    for (int y = rows.first; y < rows.end; ++y) {
        const Intervals outer = box.Row(box.A() + grow, box.B() + grow, y);
        if (outer.Empty()) continue;
        const Intervals inner = box.Row(box.A() - shrink, box.B() - shrink, y);
        Intervals ring = Minus(outer, inner);
        if (wedge) ring = Intersect(ring, wedge->Row(y));
        if (figure == Figure::Pie) {
            EmitRow(dc.spans, y, ring);
            EmitRow(dc.spans2, y, Intersect(inner, wedge->Row(y)));
        } else {
            RunRow(pen, c, y, ring);
            if (figure == Figure::Filled) RunRow(brush, c, y, inner);
        }
    }
}

// Whether a wedge is thinner than a pixel where it meets the ellipse: its
// radii end on the same or neighbouring pixels. (Rays whose ends on the ideal
// ellipse lie further apart are not.)
bool ThinWedge(const EllipseBox& box, const Wedge& w) {
    const DevPoint s0 = RayEnd(box, w.sx, w.sy), e0 = RayEnd(box, w.ex, w.ey);
    if (std::max(std::llabs(e0.x - s0.x), std::llabs(e0.y - s0.y)) > 3) return false;
    const DevPoint s = RadiusEnd(box, w.sx, w.sy), e = RadiusEnd(box, w.ex, w.ey);
    return std::max(std::llabs(e.x - s.x), std::llabs(e.y - s.y)) <= 1;
}

void EllipseFamily(DeviceContext& dc, const EllipseBox& box, const DevPoint* start, const DevPoint* end,
                   Figure figure) {
    if (box.A() == 0 || box.B() == 0 || dc.ClipEmpty()) return;
    {
        // Nothing of a figure whose box, grown by the pen's reach, misses the
        // clip can show; past this point the box lies near the surface.
        const i64 reach = HasPen(dc) ? i64(dc.pen->width) + 2 : 0;
        const RECT& c = dc.clip;
        if (box.l - reach >= c.right || box.r + reach <= c.left || box.t - reach >= c.bottom ||
            box.b + reach <= c.top) {
            return;
        }
    }
    const Paint pen = PenPaint(dc);
    const Paint brush = figure == Figure::Outline ? Paint{} : BrushPaint(dc, *dc.brush, dc.rop2);
    std::optional<Wedge> wedge;
    if (start && end) {
        wedge.emplace(box, start->x, start->y, end->x, end->y);
    }
    const Wedge* w = wedge ? &*wedge : nullptr;
    const Pen& p = *dc.pen;

    if (HasPen(dc)) {
        if (figure == Figure::Pie && w && w->kind == Wedge::Convex && ThinPen(p) && ThinWedge(box, *w)) {
            // A wedge thinner than a pixel where it meets the ellipse holds
            // hardly a pixel of its own: it is drawn as its radii, from the
            // end of the arc in to the centre and out to its start, so that
            // it shows as a line, over its region filled by the brush, so
            // that pies side by side leave no pixel of the ellipse out.
            dc.spans2.clear();
            const RegionRows region{box, w, box.A(), box.B()};
            const RowRange rows = RowsWithin(box.t, box.b, dc.clip);
            for (int y = rows.first; y < rows.end; ++y) EmitRow(dc.spans2, y, region.At(y));
            const DevPoint path[3] = {RadiusEnd(box, w->ex, w->ey), Centre(box), RadiusEnd(box, w->sx, w->sy)};
            StrokedFigure(dc, path, 3, pen, brush, false);
            return;
        }
        if (HasGaps(p, p.geometric && p.endCap != PS_ENDCAP_FLAT)) {
            DashedEllipseFigure(dc, box, w, figure, pen, brush);
            return;
        }
    }

    if (figure == Figure::Pie && w && w->kind == Wedge::Full) {
        // The whole ellipse, and the one radius to the common point, ending
        // on the outline.
        dc.spans.clear();
        dc.spans2.clear();
        const DevPoint from[2] = {Centre(box), RadiusEnd(box, w->sx, w->sy)};
        if (HasPen(dc)) StrokeSpans(p, from, 2, false, dc.clip, dc.spans, nullptr);
        const RECT& c = dc.clip;
        if (ThinPen(p) || !HasPen(dc)) {
            const RegionRows region{box, nullptr, box.A(), box.B()};
            const RowRange rows = RowsWithin(box.t, box.b, c);
            for (int y = rows.first; y < rows.end; ++y) {
                const Intervals here = region.At(y);
                const Intervals inner =
                    HasPen(dc) ? Intersect(Intersect(Erode(here), region.At(y - 1)), region.At(y + 1)) : here;
                EmitRow(dc.spans, y, Minus(here, inner));
                EmitRow(dc.spans2, y, inner);
            }
        } else {
            const i64 grow = i64(p.width) - 1, shrink = i64(p.width) + 1;
            const i64 reach = (i64(p.width) + 1) / 2;
            const RowRange rows = RowsWithin(box.t - reach, box.b + reach, c);
            for (int y = rows.first; y < rows.end; ++y) {
                const Intervals outer = box.Row(box.A() + grow, box.B() + grow, y);
                const Intervals inner = box.Row(box.A() - shrink, box.B() - shrink, y);
                EmitRow(dc.spans, y, Minus(outer, inner));
                EmitRow(dc.spans2, y, inner);
            }
        }
        PaintFigure(dc, pen, brush);
        return;
    }

    if (!HasPen(dc)) {
        if (figure == Figure::Outline) return;
        // No outline: the brush fills the whole region.
        const RegionRows region{box, figure == Figure::Pie ? w : nullptr, box.A(), box.B()};
        const RECT& c = dc.clip;
        const RowRange rows = RowsWithin(box.t, box.b, c);
        for (int y = rows.first; y < rows.end; ++y) RunRow(brush, c, y, region.At(y));
        return;
    }
    if (ThinPen(p)) {
        if (FastPathsEnabled() && figure == Figure::Outline && (!w || w->kind == Wedge::Full) && pen.solid &&
            !pen.nothing && SolidEllipseOutlineAny(dc, box, pen)) {
            return;
        }
        if (FastPathsEnabled() && figure != Figure::Pie && (!w || w->kind == Wedge::Full) &&
            FastThinEllipse(dc, box, figure == Figure::Filled, pen, brush)) {
            return;
        }
        if (FastPathsEnabled() && figure == Figure::Pie && w && FastThinPie(dc, box, *w, pen, brush)) return;
        if (FastPathsEnabled() && figure == Figure::Outline && w && FastThinArc(dc, box, *w, pen)) return;
        ThinEllipseFigure(dc, box, w, figure, pen, brush);
        return;
    }
    if (figure != Figure::Pie) {
        WideEllipseFigure(dc, box, w, figure, pen, brush, p.width);
        return;
    }
    // Wide pie: the ring of the arc and the two wide radii, then the fill.
    dc.spans.clear();
    dc.spans2.clear();
    WideEllipseFigure(dc, box, w, figure, pen, brush, p.width);
    const DevPoint centre = Centre(box);
    const DevPoint radii[3] = {RadiusEnd(box, w->sx, w->sy), centre, RadiusEnd(box, w->ex, w->ey)};
    StrokeSpans(p, radii, 3, false, dc.clip, dc.spans, nullptr);
    PaintFigure(dc, pen, brush);
}

// Polygon interiors by the fill mode: pixel centres inside (left and top
// edges in, right and bottom edges out). Each edge keeps the first pixel
// centre at or right of its crossing, ceil(x), as a quotient and remainder
// stepped row by row, so no row divides.
struct PolyEdge {
    int yTop, yBot;
    i64 q, r, dq, dr, den;
    bool down;
};

void PolygonFill(DeviceContext& dc, const DevPoint* p, int n, int mode, std::vector<Span>& out) {
    const RECT& c = dc.clip;
    thread_local std::vector<PolyEdge> edges;
    edges.clear();
    i64 ymin = p[0].y, ymax = p[0].y;
    for (int i = 0; i < n; ++i) {
        ymin = std::min(ymin, p[i].y);
        ymax = std::max(ymax, p[i].y);
    }
    const RowRange rows = RowsWithin(ymin, ymax, c);
    const int y0 = rows.first;
    const int y1 = rows.end;
    if (y0 >= y1) return;
    for (int i = 0; i < n; ++i) {
        const DevPoint& a = p[i];
        const DevPoint& b = p[(i + 1) % n];
        if (a.y == b.y) continue;
        const bool down = a.y < b.y;
        const DevPoint& top = down ? a : b;
        const DevPoint& bot = down ? b : a;
        if (bot.y <= y0 || top.y >= y1) continue;
        PolyEdge e;
        e.yTop = static_cast<int>(std::max<i64>(top.y, y0));
        e.yBot = static_cast<int>(std::min<i64>(bot.y, y1));
        e.den = bot.y - top.y;
        const i64 step = bot.x - top.x;
        // ceil(num / den) = floor((num + den - 1) / den); the products need
        // 128 bits for corners far outside the int range.
        const i128 num = i128(top.x) * e.den + i128(e.yTop - top.y) * step + e.den - 1;
        e.q = static_cast<i64>(FloorDiv128(num, e.den));
        e.r = static_cast<i64>(num - i128(e.q) * e.den);
        e.dq = FloorDiv(step, e.den);
        e.dr = step - e.dq * e.den;
        e.down = down;
        edges.push_back(e);
    }
    std::vector<int>& xs = dc.ints;
    for (int y = y0; y < y1; ++y) {
        xs.clear();
        for (PolyEdge& e : edges) {
            if (y < e.yTop || y >= e.yBot) continue;
            // Crossing in the high bits, direction in the low bit.
            // (Clamped to half of kFar so that the doubling stays an int.)
            xs.push_back(static_cast<int>(std::clamp<i64>(e.q, -kFar / 2, kFar / 2)) * 2 + (e.down ? 1 : 0));
            e.q += e.dq;
            e.r += e.dr;
            if (e.r >= e.den) {
                e.r -= e.den;
                ++e.q;
            }
        }
        if (xs.size() == 2) {
            if (xs[0] > xs[1]) std::swap(xs[0], xs[1]);
        } else {
            std::sort(xs.begin(), xs.end());
        }
        if (mode == WINDING) {
            int wind = 0, startX = 0;
            for (int v : xs) {
                const int x = v >> 1;
                const int before = wind;
                wind += (v & 1) ? 1 : -1;
                if (before == 0 && wind != 0) startX = x;
                if (before != 0 && wind == 0 && startX < x) out.push_back(Span{y, startX, x});
            }
        } else {
            for (std::size_t k = 0; k + 1 < xs.size(); k += 2) {
                const int xa = xs[k] >> 1, xb = xs[k + 1] >> 1;
                if (xa < xb) out.push_back(Span{y, xa, xb});
            }
        }
    }
}

}  // namespace

}  // namespace plat::gdi::raster

namespace plat {

using namespace gdi;
using namespace gdi::raster;

int FillRect(HDC handle, const RECT* rect, HBRUSH brushHandle) {
    DeviceContext* dc = ToDC(handle);
    GdiObject* o = LookupObject(brushHandle);
    if (!dc || !rect || !o || o->kind != ObjectKind::Brush) return 0;
    const RECT& c = dc->clip;
    const DevPoint lt = dc->ToDev(rect->left, rect->top), rb = dc->ToDev(rect->right, rect->bottom);
    if (std::max<i64>(lt.x, c.left) >= std::min<i64>(rb.x, c.right) ||
        std::max<i64>(lt.y, c.top) >= std::min<i64>(rb.y, c.bottom)) {
        return 1;
    }
    const int x0 = static_cast<int>(std::max<i64>(lt.x, c.left)), x1 = static_cast<int>(std::min<i64>(rb.x, c.right));
    const int y0 = static_cast<int>(std::max<i64>(lt.y, c.top)), y1 = static_cast<int>(std::min<i64>(rb.y, c.bottom));
    const Brush& brush = *static_cast<Brush*>(o);
    if (FastPathsEnabled() && brush.style == BS_SOLID) {
        // Solid bars: whole rows of a packed surface are one run, other bars
        // fill each row straight, without the per-span dispatch.
        const std::uint32_t color = ToPixel(brush.color);
        if (x0 == 0 && x1 == dc->surface.stride) {
            FillPixels(dc->Row(y0), static_cast<std::size_t>(y1 - y0) * static_cast<std::size_t>(x1), color);
            return 1;
        }
        const std::size_t n = static_cast<std::size_t>(x1 - x0);
        for (int y = y0; y < y1; ++y) FillPixels(dc->Row(y) + x0, n, color);
        return 1;
    }
    const Paint paint = BrushPaint(*dc, brush, R2_COPYPEN);
    if (paint.nothing) return 1;
    for (int y = y0; y < y1; ++y) paint.Run(y, x0, x1);
    return 1;
}

BOOL Rectangle(HDC handle, int left, int top, int right, int bottom) {
    DeviceContext* dc = ToDC(handle);
    if (!dc) return FALSE;
    const DevPoint p0 = dc->ToDev(left, top), p1 = dc->ToDev(right, bottom);
    const i64 l = std::min(p0.x, p1.x), r = std::max(p0.x, p1.x);
    const i64 t = std::min(p0.y, p1.y), b = std::max(p0.y, p1.y);
    if (l == r || t == b || dc->ClipEmpty()) return TRUE;
    const Paint pen = PenPaint(*dc);
    const Paint brush = BrushPaint(*dc, *dc->brush, dc->rop2);
    const RECT& c = dc->clip;
    const Pen& p = *dc->pen;
    // Columns as ints: clamped far outside the surface, where they only cut.
    const int cl = ClampFar(l), cr = ClampFar(r);
    if (!HasPen(*dc)) {
        // Without an outline the figure is one pixel smaller.
        const RowRange rows = RowsWithin(t, b - 1, c);
        for (int y = rows.first; y < rows.end; ++y) {
            Intervals iv;
            iv.Add(cl, ClampFar(r - 1));
            RunRow(brush, c, y, iv);
        }
        return TRUE;
    }
    if (FastPathsEnabled() && ThinPen(p) && p.dashes.empty()) {
        // Solid width-1 outline on the box boundary, fill strictly inside.
        const RowRange rows = RowsWithin(t, b, c);
        for (int y = rows.first; y < rows.end; ++y) {
            Intervals edge, inner;
            if (y == t || y == b - 1) {
                edge.Add(cl, cr);
            } else {
                edge.Add(cl, ClampFar(l + 1));
                if (r - 1 > l) edge.Add(ClampFar(r - 1), cr);
                inner.Add(ClampFar(l + 1), ClampFar(r - 1));
            }
            RunRow(pen, c, y, edge);
            RunRow(brush, c, y, inner);
        }
        return TRUE;
    }
    dc->spans2.clear();
    const RowRange rows = RowsWithin(t + 1, b - 1, c);
    for (int y = rows.first; y < rows.end; ++y) {
        if (l + 1 < r - 1) dc->spans2.push_back(Span{y, ClampFar(l + 1), ClampFar(r - 1)});
    }
    const DevPoint corners[4] = {{l, t}, {r - 1, t}, {r - 1, b - 1}, {l, b - 1}};
    StrokedFigure(*dc, corners, 4, pen, brush);
    return TRUE;
}

BOOL Ellipse64(HDC handle, const Box64& box) {
    DeviceContext* dc = ToDC(handle);
    if (!dc) return FALSE;
    const DevPoint lt = dc->ToDev(box.left, box.top), rb = dc->ToDev(box.right, box.bottom);
    EllipseFamily(*dc, EllipseBox(lt.x, lt.y, rb.x, rb.y), nullptr, nullptr, Figure::Filled);
    return TRUE;
}

BOOL Arc64(HDC handle, const Box64& box, Point64 start, Point64 end) {
    DeviceContext* dc = ToDC(handle);
    if (!dc) return FALSE;
    const DevPoint lt = dc->ToDev(box.left, box.top), rb = dc->ToDev(box.right, box.bottom);
    const DevPoint s = dc->ToDev(start.x, start.y), e = dc->ToDev(end.x, end.y);
    EllipseFamily(*dc, EllipseBox(lt.x, lt.y, rb.x, rb.y), &s, &e, Figure::Outline);
    return TRUE;
}

BOOL Pie64(HDC handle, const Box64& box, Point64 start, Point64 end) {
    DeviceContext* dc = ToDC(handle);
    if (!dc) return FALSE;
    const DevPoint lt = dc->ToDev(box.left, box.top), rb = dc->ToDev(box.right, box.bottom);
    const DevPoint s = dc->ToDev(start.x, start.y), e = dc->ToDev(end.x, end.y);
    EllipseFamily(*dc, EllipseBox(lt.x, lt.y, rb.x, rb.y), &s, &e, Figure::Pie);
    return TRUE;
}

BOOL Ellipse(HDC handle, int left, int top, int right, int bottom) {
    return Ellipse64(handle, Box64{left, top, right, bottom});
}

BOOL Arc(HDC handle, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye) {
    return Arc64(handle, Box64{left, top, right, bottom}, Point64{xs, ys}, Point64{xe, ye});
}

BOOL Pie(HDC handle, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye) {
    return Pie64(handle, Box64{left, top, right, bottom}, Point64{xs, ys}, Point64{xe, ye});
}

BOOL Chord(HDC handle, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye) {
    DeviceContext* dc = ToDC(handle);
    if (!dc) return FALSE;
    // The region cut off by the chord: the ellipse ∩ the half-plane left of
    // the chord from the start point to the end point (counterclockwise
    // side), drawn as a polygon-free row walk over the rows and columns near
    // the clip.
    const DevPoint lt = dc->ToDev(left, top), rb = dc->ToDev(right, bottom);
    const EllipseBox box(lt.x, lt.y, rb.x, rb.y);
    if (box.A() == 0 || box.B() == 0 || dc->ClipEmpty()) return TRUE;
    const DevPoint s = dc->ToDev(xs, ys), e = dc->ToDev(xe, ye);
    const Wedge probe(box, s.x, s.y, e.x, e.y);
    const DevPoint ps = RayEnd(box, probe.sx, probe.sy), pe = RayEnd(box, probe.ex, probe.ey);
    dc->spans.clear();
    dc->spans2.clear();
    const RECT& c = dc->clip;
    // One pixel beyond the clip on every side, so that the boundary pixels
    // inside it see their true neighbours.
    const RECT near{c.left - 1, c.top - 1, c.right + 1, c.bottom + 1};
    const i64 dx = pe.x - ps.x, dy = pe.y - ps.y;
    const RowRange rows = RowsWithin(box.t, box.b, near);
    for (int y = rows.first; y < rows.end; ++y) {
        Intervals row = box.Row(box.A(), box.B(), y);
        if (row.Empty()) continue;
        row.a[0] = std::max(row.a[0], static_cast<int>(near.left));
        row.b[0] = std::min(row.b[0], static_cast<int>(near.right));
        if (row.a[0] >= row.b[0]) continue;
        if (probe.kind != Wedge::Full) {
            // Pixels on the arc's side of the chord line: ccw(ps->pe, ps->P) <= 0 on the screen.
            Intervals keep;
            for (int x = row.a[0]; x < row.b[0]; ++x) {
                const i128 cr = i128(dx) * (y - ps.y) - i128(dy) * (x - ps.x);
                if (cr <= 0) {
                    if (keep.n > 0 && keep.b[keep.n - 1] == x) {
                        ++keep.b[keep.n - 1];
                    } else {
                        keep.Add(x, x + 1);
                    }
                }
            }
            row = keep;
        }
        EmitRow(dc->spans2, y, row);
    }
    Normalize(dc->spans2);
    // Outline: the region's boundary (width 1) or the chord and arc strokes.
    const Paint pen = PenPaint(*dc);
    const Paint brush = BrushPaint(*dc, *dc->brush, dc->rop2);
    if (HasPen(*dc)) {
        std::vector<Span>& reg = dc->spans2;
        // Boundary pixels: a 4-neighbour outside the region.
        auto inside = [&](int x, int y) {
            auto it = std::lower_bound(reg.begin(), reg.end(), Span{y, x, x}, [](const Span& a, const Span& b) {
                return a.y != b.y ? a.y < b.y : a.x1 <= b.x0;
            });
            return it != reg.end() && it->y == y && it->x0 <= x && x < it->x1;
        };
        for (const Span& sp : reg) {
            for (int x = sp.x0; x < sp.x1; ++x) {
                if (x == sp.x0 || x == sp.x1 - 1 || !inside(x, sp.y - 1) || !inside(x, sp.y + 1)) {
                    dc->spans.push_back(Span{sp.y, x, x + 1});
                }
            }
        }
        if (!ThinPen(*dc->pen)) {
            const DevPoint chord[2] = {ps, pe};
            StrokeSpans(*dc->pen, chord, 2, false, c, dc->spans, nullptr);
        }
    }
    PaintFigure(*dc, pen, brush);
    return TRUE;
}

BOOL Polygon(HDC handle, const POINT* points, int count) {
    DeviceContext* dc = ToDC(handle);
    if (!dc || !points || count < 2) return FALSE;
    if (dc->ClipEmpty()) return TRUE;
    const DevPoint* dev = ToDevice(*dc, points, count);
    if (!dev) return FALSE;
    const Paint pen = PenPaint(*dc);
    const Paint brush = BrushPaint(*dc, *dc->brush, dc->rop2);
    dc->spans2.clear();
    try {
        PolygonFill(*dc, dev, count, dc->polyFillMode, dc->spans2);
    } catch (const std::bad_alloc&) {
        return FALSE;  // too many edges to hold: nothing drawn
    }
    StrokedFigure(*dc, dev, count, pen, brush);
    return TRUE;
}

}  // namespace plat
