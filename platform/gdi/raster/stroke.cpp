// Strokes: dash patterns, width-1 strokes, wide strokes with caps and joins,
// and the convex polygon and disc samplers they are built from.
#include "gdi/raster/stroke.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "gdi/raster/fast_paths.h"
#include "gdi/raster/paint.h"
#include "gdi/raster/span_ops.h"
#include "gdi/raster/spans.h"
#include "gdi/raster/step.h"

namespace plat::gdi::raster {

namespace {

constexpr double kMiterLimit = 10.0;

// ceil(x) as an int: a truncation and a compare within ±2^30; beyond, a
// value far outside every surface (±2^30 itself), which only ever cuts.
inline int CeilInt(double x) {
    if (x > -1073741824.0 && x < 1073741824.0) {
        const int t = static_cast<int>(x);
        return t + (static_cast<double>(t) < x ? 1 : 0);
    }
    return x < 0 ? -1073741824 : 1073741824;
}

std::int64_t StepsOf(const DevPoint& p, const DevPoint& q) {
    return std::max(std::llabs(q.x - p.x), std::llabs(q.y - p.y));
}

void ThinStroke(const Pen& pen, const DevPoint* pts, int n, bool closed, const RECT& clip, std::vector<Span>& out,
                std::vector<Span>* gaps, std::int64_t dashStart) {
    const bool cosmetic = !pen.geometric;
    DashPattern dash;
    dash.Init(pen, !cosmetic && pen.endCap != PS_ENDCAP_FLAT);
    const bool solid = dash.Solid();
    RunWriter lit(out);
    std::vector<Span> unused;
    RunWriter gap(gaps ? *gaps : unused);
    const int segments = closed ? n : n - 1;
    std::int64_t pos = dashStart;
    for (int s = 0; s < segments; ++s) {
        const DevPoint& p = pts[s];
        const DevPoint& q = pts[(s + 1) % n];
        const std::int64_t steps = StepsOf(p, q);
        // Cosmetic pens and flat caps leave out each segment's last point; a
        // closed figure reaches every vertex as the first point of the next.
        const std::int64_t last = (cosmetic || pen.endCap == PS_ENDCAP_FLAT) ? steps - 1 : steps;
        StepLine(p.x, p.y, q.x, q.y, 0, last, clip, [&](int x, int y, std::int64_t i) {
            if (solid || dash.Lit(pos + i)) {
                lit.Pixel(x, y);
            } else if (gaps) {
                gap.Pixel(x, y);
            }
        });
        pos += steps;
    }
    // A single point (every point equal) still shows one pixel with caps.
    if (segments <= 0 && n >= 1 && !cosmetic && dash.Lit(dashStart)) {
        if (clip.left <= pts[0].x && pts[0].x < clip.right && clip.top <= pts[0].y && pts[0].y < clip.bottom) {
            lit.Pixel(static_cast<int>(pts[0].x), static_cast<int>(pts[0].y));
        }
    }
}

struct Vec {
    double x, y;
};

// The quadrilateral of a straight piece from a to b, half-width hw, extended
// by `ea` before a and `eb` beyond b along the piece; false for a piece of no
// length.
bool PieceQuad(Vec a, Vec b, double hw, double ea, double eb, double xs[4], double ys[4]) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len = std::hypot(dx, dy);
    if (len == 0) return false;
    const double ux = dx / len, uy = dy / len;
    const double nx = -uy * hw, ny = ux * hw;
    const Vec a2{a.x - ux * ea, a.y - uy * ea}, b2{b.x + ux * eb, b.y + uy * eb};
    xs[0] = a2.x + nx, xs[1] = b2.x + nx, xs[2] = b2.x - nx, xs[3] = a2.x - nx;
    ys[0] = a2.y + ny, ys[1] = b2.y + ny, ys[2] = b2.y - ny, ys[3] = a2.y - ny;
    return true;
}

void PieceSpans(Vec a, Vec b, double hw, double ea, double eb, const RECT& clip, std::vector<Span>& out) {
    double xs[4], ys[4];
    if (PieceQuad(a, b, hw, ea, eb, xs, ys)) ConvexSpans(xs, ys, 4, clip, out);
}

void CapSpansAt(Vec p, Vec dir, double hw, DWORD cap, const RECT& clip, std::vector<Span>& out) {
    if (cap == PS_ENDCAP_ROUND) {
        DiscSpans(p.x, p.y, hw, clip, out);
    } else if (cap == PS_ENDCAP_SQUARE) {
        // A square of side 2 hw centred on the point, turned with the stroke.
        const double ux = dir.x * hw, uy = dir.y * hw;
        const double xs[4] = {p.x - ux - uy, p.x + ux - uy, p.x + ux + uy, p.x - ux + uy};
        const double ys[4] = {p.y - uy + ux, p.y + uy + ux, p.y + uy - ux, p.y - uy - ux};
        ConvexSpans(xs, ys, 4, clip, out);
    }
}

void JoinSpans(Vec v, Vec d1, Vec d2, double hw, DWORD join, const RECT& clip, std::vector<Span>& out) {
    if (join == PS_JOIN_ROUND) {
        DiscSpans(v.x, v.y, hw, clip, out);
        return;
    }
    const double cross = d1.x * d2.y - d1.y * d2.x;
    if (std::fabs(cross) < 1e-12) return;  // straight on (or reversing): nothing sticks out
    // The outer side is left of the turn for a right turn, and so on.
    const double side = cross > 0 ? -1.0 : 1.0;
    const Vec n1{-d1.y * hw * side, d1.x * hw * side};
    const Vec n2{-d2.y * hw * side, d2.x * hw * side};
    const Vec p1{v.x + n1.x, v.y + n1.y}, p2{v.x + n2.x, v.y + n2.y};
    if (join == PS_JOIN_MITER) {
        // The miter point lies hw / cos(turn / 2) from the vertex; the limit
        // bounds that ratio.
        const double cosTurn = d1.x * d2.x + d1.y * d2.y;
        const double half = std::sqrt(std::max(0.0, (1.0 + cosTurn) / 2.0));
        const double ratio = half > 1e-12 ? 1.0 / half : 1e12;
        if (ratio <= kMiterLimit) {
            const Vec bis{n1.x + n2.x, n1.y + n2.y};
            const double bl = std::hypot(bis.x, bis.y);
            if (bl > 1e-12) {
                const double m = hw * ratio;
                const Vec mp{v.x + bis.x / bl * m, v.y + bis.y / bl * m};
                const double xs[4] = {v.x, p1.x, mp.x, p2.x};
                const double ys[4] = {v.y, p1.y, mp.y, p2.y};
                ConvexSpans(xs, ys, 4, clip, out);
                return;
            }
        }
    }
    const double xs[3] = {v.x, p1.x, p2.x};
    const double ys[3] = {v.y, p1.y, p2.y};
    ConvexSpans(xs, ys, 3, clip, out);
}

// The steps [lo, hi] of a segment from a to b (`steps` steps) whose points
// lie within `reach` of the clip, widened by one step each way; false when
// none do. Liang-Barsky on the segment's parameter.
bool StepsNearClip(Vec a, Vec b, std::int64_t steps, const RECT& clip, double reach, std::int64_t& lo,
                   std::int64_t& hi) {
    double t0 = 0, t1 = 1;
    const double d[2] = {b.x - a.x, b.y - a.y};
    const double p0[2] = {a.x, a.y};
    const double lows[2] = {clip.left - reach, clip.top - reach};
    const double highs[2] = {clip.right + reach, clip.bottom + reach};
    for (int k = 0; k < 2; ++k) {
        if (d[k] == 0) {
            if (p0[k] < lows[k] || p0[k] > highs[k]) return false;
            continue;
        }
        double ta = (lows[k] - p0[k]) / d[k], tb = (highs[k] - p0[k]) / d[k];
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 > t1) return false;
    }
    const double n = static_cast<double>(steps);
    lo = std::max<std::int64_t>(0, static_cast<std::int64_t>(std::floor(t0 * n)) - 1);
    hi = std::min<std::int64_t>(steps, static_cast<std::int64_t>(std::ceil(t1 * n)) + 1);
    return lo <= hi;
}

// Narrows the steps [lo, hi] of a segment from a to b to those whose
// position along the segment lies within `ext` of the clip's own extent
// along it: the only ones whose pieces (which reach across the segment but
// only `ext` along it) can touch the clip. False when none are left.
bool StepsAlongClip(Vec a, Vec b, std::int64_t steps, const RECT& clip, double ext, std::int64_t& lo,
                    std::int64_t& hi) {
    const double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
    if (len == 0) return lo <= hi;
    double tmin = 1e300, tmax = -1e300;
    for (double x : {double(clip.left), double(clip.right)}) {
        for (double y : {double(clip.top), double(clip.bottom)}) {
            const double t = ((x - a.x) * dx + (y - a.y) * dy) / len;
            tmin = std::min(tmin, t);
            tmax = std::max(tmax, t);
        }
    }
    const double perStep = len / double(steps);  // pixels along the segment per step
    const double from = std::floor((tmin - ext) / perStep), to = std::ceil((tmax + ext) / perStep);
    if (from > double(hi) || to < double(lo)) return false;
    lo = std::max<std::int64_t>(lo, static_cast<std::int64_t>(std::max(from, double(lo))));
    hi = std::min<std::int64_t>(hi, static_cast<std::int64_t>(std::min(to, double(hi))));
    return lo <= hi;
}

void WideStroke(const Pen& pen, const DevPoint* pts, int n, bool closed, const RECT& clip, std::vector<Span>& out,
                std::int64_t dashStart) {
    const double hw = pen.width / 2.0;
    DashPattern dash;
    dash.Init(pen, true);
    const bool solid = dash.Solid();
    const DWORD cap = pen.endCap;
    // How far a piece, cap or join reaches from the path: the corner of a
    // square cap, and a pixel to spare.
    const double reach = hw * 1.5 + 2;
    const bool joined = cap == PS_ENDCAP_SQUARE && !solid && double(pen.width) > double(dash.LongestGap()) + 1;

    // Drop repeated points: they carry no direction. The list is kept
    // between calls, so only a longer polyline than ever before allocates.
    thread_local std::vector<DevPoint> p;
    p.clear();
    for (int i = 0; i < n; ++i) {
        if (p.empty() || !(p.back() == pts[i])) p.push_back(pts[i]);
    }
    if (closed && p.size() > 1 && p.front() == p.back()) p.pop_back();
    if (p.size() == 1) {
        if (dash.Lit(dashStart)) CapSpansAt(Vec{double(p[0].x), double(p[0].y)}, Vec{1, 0}, hw, cap, clip, out);
        return;
    }
    const int m = static_cast<int>(p.size());
    if (m < 2) return;
    const int segments = closed ? m : m - 1;
    auto dirOf = [&](int s) {
        const DevPoint& a = p[static_cast<std::size_t>(s)];
        const DevPoint& b = p[static_cast<std::size_t>((s + 1) % m)];
        const double dx = double(b.x - a.x), dy = double(b.y - a.y), l = std::hypot(dx, dy);
        return Vec{dx / l, dy / l};
    };

    std::int64_t pos = dashStart;
    for (int s = 0; s < segments; ++s) {
        const DevPoint& a = p[static_cast<std::size_t>(s)];
        const DevPoint& b = p[static_cast<std::size_t>((s + 1) % m)];
        const std::int64_t steps = StepsOf(a, b);
        const Vec va{double(a.x), double(a.y)}, vb{double(b.x), double(b.y)};
        const Vec d = dirOf(s);
        auto at = [&](std::int64_t i) {
            const double f = double(i) / double(steps);
            return Vec{va.x + (vb.x - va.x) * f, va.y + (vb.y - va.y) * f};
        };
        const bool firstOpen = !closed && s == 0;
        const bool lastOpen = !closed && s == segments - 1;
        std::int64_t lo = 0, hi = 0;
        if (solid) {
            PieceSpans(va, vb, hw, 0, 0, clip, out);
            if (firstOpen) CapSpansAt(va, d, hw, cap, clip, out);
            if (lastOpen) CapSpansAt(vb, d, hw, cap, clip, out);
        } else if (StepsNearClip(va, vb, steps, clip, reach, lo, hi) &&
                   StepsAlongClip(va, vb, steps, clip, cap == PS_ENDCAP_FLAT ? 2 : hw + 2, lo, hi)) {
            // Dash pieces of this segment: runs of lit positions, only those
            // among the steps near the clip. A run cut off there goes on
            // beyond it: no cap where it was cut (that end lies further from
            // the clip than anything the pen reaches).
            auto piece = [&](std::int64_t i, std::int64_t j, bool joinedStart, bool joinedEnd) {
                // A run of lit steps [i, j] came from a dash whose ideal ends
                // lie half a step inside: with caps the ends are back out.
                const Vec A = at(i), B = at(j);
                if (i == j) {
                    if (!joinedStart && !joinedEnd) CapSpansAt(A, d, hw, cap, clip, out);
                } else {
                    PieceSpans(A, B, hw, 0, 0, clip, out);
                    if (!joinedStart) CapSpansAt(A, d, hw, cap, clip, out);
                    if (!joinedEnd) CapSpansAt(B, d, hw, cap, clip, out);
                }
            };
            if (joined) {
                // Square caps wider than every gap close the gaps: the
                // segment's dashes make one band from its first lit step to
                // its last, whatever their number.
                const std::int64_t first = dash.NextLit(pos) - pos, last = dash.PrevLit(pos + steps) - pos;
                if (first <= last && first <= hi && last >= lo) {
                    const std::int64_t i = std::max(first, lo), j = std::min(last, hi);
                    piece(i, j, (i == 0 && !firstOpen) || i > first, (j == steps && !lastOpen) || j < last);
                }
            } else {
                for (std::int64_t i = dash.NextLit(pos + lo) - pos; i <= hi;) {
                    const std::int64_t j = std::min(dash.RunEnd(pos + i) - pos, hi);
                    // Runs that end at a vertex continue into the next
                    // segment through the join; elsewhere they end with a cap.
                    const bool joinedStart = (i == 0 && !firstOpen) || (i == lo && lo > 0 && dash.Lit(pos + lo - 1));
                    const bool joinedEnd =
                        (j == steps && !lastOpen) || (j == hi && hi < steps && dash.Lit(pos + hi + 1));
                    piece(i, j, joinedStart, joinedEnd);
                    i = dash.NextLit(pos + j + 1) - pos;
                }
            }
        }
        pos += steps;
    }
    // Joins at the vertices the stroke passes through while lit.
    std::int64_t vpos = dashStart;
    for (int v = 0; v < m; ++v) {
        if (v > 0) vpos += StepsOf(p[static_cast<std::size_t>(v - 1)], p[static_cast<std::size_t>(v)]);
        const bool interior = closed || (v > 0 && v < m - 1);
        if (!interior) continue;
        if (!solid && !dash.Lit(vpos)) continue;
        const int prev = (v - 1 + m) % m;
        JoinSpans(Vec{double(p[static_cast<std::size_t>(v)].x), double(p[static_cast<std::size_t>(v)].y)}, dirOf(prev),
                  dirOf(v), hw, pen.join, clip, out);
    }
}

}  // namespace

void DashPattern::Init(const Pen& pen, bool closedCaps) {
    closedCaps_ = closedCaps;
    solid_ = pen.dashes.empty();
    table_ = false;
    dashCount_ = 0;
    if (solid_) return;
    std::uint64_t at = 0;
    bool allLit = true;
    for (std::size_t k = 0; k < pen.dashes.size(); ++k) {
        if (k % 2 == 0) {
            starts_[dashCount_] = at;
            lengths_[dashCount_] = pen.dashes[k];
            ++dashCount_;
        } else if (pen.dashes[k] > (closedCaps ? 1u : 0u)) {
            allLit = false;
        }
        at += pen.dashes[k];
    }
    period_ = at;
    if (period_ == 0 || allLit) {
        solid_ = true;
        return;
    }
    // The runs of lit positions within one period: each dash lights
    // [start, start + length (+ 1 with caps)), the part beyond the period's
    // end from 0 on.
    std::uint64_t from[2 * kMaxDashes], to[2 * kMaxDashes];
    std::size_t pieces = 0;
    for (std::size_t k = 0; k < dashCount_; ++k) {
        const std::uint64_t a = starts_[k], b = starts_[k] + lengths_[k] + (closedCaps ? 1 : 0);
        from[pieces] = a;
        to[pieces++] = std::min(b, period_);
        if (b > period_) {
            from[pieces] = 0;
            to[pieces++] = std::min(b - period_, period_);
        }
    }
    // Sorted by start (a handful: insertion sort), then merged.
    for (std::size_t i = 1; i < pieces; ++i) {
        for (std::size_t j = i; j > 0 && from[j - 1] > from[j]; --j) {
            std::swap(from[j - 1], from[j]);
            std::swap(to[j - 1], to[j]);
        }
    }
    runCount_ = 0;
    for (std::size_t i = 0; i < pieces; ++i) {
        if (from[i] >= to[i]) continue;
        if (runCount_ > 0 && from[i] <= runTo_[runCount_ - 1]) {
            runTo_[runCount_ - 1] = std::max(runTo_[runCount_ - 1], to[i]);
        } else if (runCount_ < kMaxDashes + 1) {
            runFrom_[runCount_] = from[i];
            runTo_[runCount_++] = to[i];
        }
    }
    if (runCount_ == 0) {  // every dash of length 0 without caps: nothing lit
        runFrom_[0] = runTo_[0] = 0;
    }
    wraps_ = runCount_ > 0 && runFrom_[0] == 0 && runTo_[runCount_ - 1] == period_;
    longestGap_ = 0;
    for (std::size_t i = 0; i < runCount_; ++i) {
        const std::uint64_t next = i + 1 < runCount_ ? runFrom_[i + 1] : period_ + runFrom_[0];
        longestGap_ = std::max(longestGap_, next - runTo_[i]);
    }
    if (runCount_ == 0) longestGap_ = period_;
    if (period_ <= kLitBits) {
        table_ = true;
        std::fill(litBits_, litBits_ + (period_ + 63) / 64, std::uint64_t(0));
        for (std::size_t k = 0; k < dashCount_; ++k) {
            const std::uint64_t end = lengths_[k] + (closedCaps ? 1 : 0);
            for (std::uint64_t j = 0; j < end; ++j) {
                const std::uint64_t s = (starts_[k] + j) % period_;
                litBits_[s / 64] |= std::uint64_t(1) << (s % 64);
            }
        }
    }
}

bool DashPattern::Lit(std::int64_t position) const {
    if (solid_) return true;
    const std::uint64_t s = static_cast<std::uint64_t>(position) % period_;
    if (table_) return (litBits_[s / 64] >> (s % 64)) & 1u;
    for (std::size_t k = 0; k < dashCount_; ++k) {
        const std::uint64_t end = starts_[k] + lengths_[k] + (closedCaps_ ? 1 : 0);
        if (s >= starts_[k] && s < end) return true;
        // A dash reaching the end of the period lights step 0 of the next.
        if (end > period_ && s < end - period_) return true;
    }
    return false;
}

void DashPattern::LitMasks(std::int64_t count, std::uint32_t* out) const {
    if (solid_ || !table_) {
        for (std::int64_t p = 0; p < count; ++p) out[p] = Lit(p) ? ~0u : 0u;
        return;
    }
    // Short periods: one period from the table, then copies of what is
    // done, doubling.
    const std::int64_t period = static_cast<std::int64_t>(period_);
    const std::int64_t once = std::min(count, period);
    for (std::int64_t s = 0; s < once; ++s)
        out[s] = 0u - static_cast<std::uint32_t>((litBits_[s / 64] >> (s % 64)) & 1u);
    for (std::int64_t done = once; done < count;) {
        const std::int64_t n = std::min(done, count - done);  // done is whole periods
        std::copy_n(out, n, out + done);
        done += n;
    }
}

std::int64_t DashPattern::NextLit(std::int64_t p) const {
    if (solid_) return p;
    const std::uint64_t s = static_cast<std::uint64_t>(p) % period_;
    const std::int64_t base = p - static_cast<std::int64_t>(s);
    for (std::size_t k = 0; k < runCount_; ++k) {
        if (runTo_[k] > s) return base + static_cast<std::int64_t>(std::max(s, runFrom_[k]));
    }
    if (runCount_ == 0) return INT64_MAX;  // nothing is ever lit
    return base + static_cast<std::int64_t>(period_ + runFrom_[0]);
}

std::int64_t DashPattern::PrevLit(std::int64_t p) const {
    if (solid_) return p;
    const std::uint64_t s = static_cast<std::uint64_t>(p) % period_;
    const std::int64_t base = p - static_cast<std::int64_t>(s);
    for (std::size_t k = runCount_; k-- > 0;) {
        if (runFrom_[k] <= s) return base + static_cast<std::int64_t>(std::min(s, runTo_[k] - 1));
    }
    if (runCount_ == 0) return -1;
    return base - static_cast<std::int64_t>(period_) + static_cast<std::int64_t>(runTo_[runCount_ - 1] - 1);
}

std::int64_t DashPattern::RunEnd(std::int64_t p) const {
    if (solid_) return INT64_MAX;
    const std::uint64_t s = static_cast<std::uint64_t>(p) % period_;
    const std::int64_t base = p - static_cast<std::int64_t>(s);
    for (std::size_t k = 0; k < runCount_; ++k) {
        if (runFrom_[k] <= s && s < runTo_[k]) {
            if (k + 1 == runCount_ && wraps_) {
                return base + static_cast<std::int64_t>(period_ + runTo_[0]) - 1;
            }
            return base + static_cast<std::int64_t>(runTo_[k]) - 1;
        }
    }
    return p - 1;  // p is not lit
}

namespace {

// The rows of ConvexSpans cut into bands where the same edges are met. Each
// edge meets the rows [ceil(lo), floor(hi)], so the band ends are those row
// numbers; a band met by exactly two edges (most rows of a convex figure)
// runs without per-edge range tests, with the same sums per edge and the
// same minimum and maximum as the general loop. False (nothing emitted) when
// the figure has a flat row or a band needs the general loop.
template <class Emit>
bool BandedConvexSpans(const double* x0s, const double* y0s, const double* slope, const double* lo, const double* hi,
                       int m, int flatY, int y0, int y1, const RECT& clip, Emit& emit) {
    if (flatY != INT32_MIN || m > 8) return false;
    int rlo[8], rhi[8];
    int cuts[18];
    int nc = 0;
    cuts[nc++] = y0;
    cuts[nc++] = y1;
    for (int k = 0; k < m; ++k) {
        const double dl = std::ceil(lo[k]), dh = std::floor(hi[k]);
        rlo[k] = dl <= y0 ? y0 : (dl >= y1 ? y1 : static_cast<int>(dl));
        rhi[k] = dh >= y1 - 1 ? y1 - 1 : (dh < y0 ? y0 - 1 : static_cast<int>(dh));
        cuts[nc++] = rlo[k];
        cuts[nc++] = rhi[k] + 1;
    }
    // A handful of cuts: sorted by insertion, cheaper here than a general sort.
    for (int i = 1; i < nc; ++i) {
        const int v = cuts[i];
        int j = i;
        for (; j > 0 && cuts[j - 1] > v; --j) cuts[j] = cuts[j - 1];
        cuts[j] = v;
    }
    // Every band must be met by two edges; check before emitting anything.
    int bandEdges[18][2];
    for (int c = 0; c + 1 < nc; ++c) {
        const int p = cuts[c], q = cuts[c + 1];
        if (p >= q || p < y0 || q > y1) continue;
        int found = 0;
        for (int k = 0; k < m; ++k) {
            if (rlo[k] <= p && rhi[k] >= q - 1) {
                if (found == 2) return false;
                bandEdges[c][found++] = k;
            }
        }
        if (found != 2) return false;
    }
    const int cl = clip.left, cr = clip.right;
    for (int c = 0; c + 1 < nc; ++c) {
        const int p = cuts[c], q = cuts[c + 1];
        if (p >= q || p < y0 || q > y1) continue;
        const int i = bandEdges[c][0], j = bandEdges[c][1];
        const double xi = x0s[i], yi = y0s[i], si = slope[i];
        const double xj = x0s[j], yj = y0s[j], sj = slope[j];
        for (int y = p; y < q; ++y) {
            const double a = xi + (y - yi) * si;
            const double b = xj + (y - yj) * sj;
            // std::min / std::max in edge order, as the general loop takes them.
            const double xl = b < a ? b : a;
            const double xr = a < b ? b : a;
            const int x0 = std::max(CeilInt(xl), cl);
            const int x1 = std::min(CeilInt(xr), cr);
            if (x0 < x1) emit(y, x0, x1);
        }
    }
    return true;
}

// The rows of ConvexSpans, each handed to emit(y, x0, x1) inside the clip.
template <class Emit>
void ConvexRows(const double* xs, const double* ys, int n, const RECT& clip, Emit emit) {
    double ymin = ys[0], ymax = ys[0];
    for (int i = 1; i < n; ++i) {
        ymin = std::min(ymin, ys[i]);
        ymax = std::max(ymax, ys[i]);
    }
    const int y0 = std::max(CeilInt(ymin), static_cast<int>(clip.top));
    const int y1 = std::min(CeilInt(ymax), static_cast<int>(clip.bottom));
    if (y0 >= y1) return;
    // Edge slopes once; each row then costs a multiply per edge.
    double lo[8], hi[8], x0s[8], y0s[8], slope[8];
    int m = 0;
    double flatL = 1e300, flatR = -1e300;
    int flatY = INT32_MIN;
    for (int i = 0; i < n && m < 8; ++i) {
        const int j = (i + 1) % n;
        if (ys[i] == ys[j]) {
            // (A flat edge far outside the int range lies on no row drawn.)
            if (ys[i] == std::floor(ys[i]) && std::fabs(ys[i]) < 1073741824.0) {
                flatY = static_cast<int>(ys[i]);
                flatL = std::min({flatL, xs[i], xs[j]});
                flatR = std::max({flatR, xs[i], xs[j]});
            }
            continue;
        }
        lo[m] = std::min(ys[i], ys[j]);
        hi[m] = std::max(ys[i], ys[j]);
        x0s[m] = xs[i];
        y0s[m] = ys[i];
        slope[m] = (xs[j] - xs[i]) / (ys[j] - ys[i]);
        ++m;
    }
    // Bands pay off over many rows; a few rows (a wide pen's cap) are quicker
    // to take each against every edge.
    if (FastPathsEnabled() && y1 - y0 > 6 && BandedConvexSpans(x0s, y0s, slope, lo, hi, m, flatY, y0, y1, clip, emit)) {
        return;
    }
    for (int y = y0; y < y1; ++y) {
        double xl = 1e300, xr = -1e300;
        if (y == flatY) {
            xl = flatL;
            xr = flatR;
        }
        for (int k = 0; k < m; ++k) {
            if (y < lo[k] || y > hi[k]) continue;
            const double x = x0s[k] + (y - y0s[k]) * slope[k];
            xl = std::min(xl, x);
            xr = std::max(xr, x);
        }
        if (xl > xr) continue;
        const int a = std::max(CeilInt(xl), static_cast<int>(clip.left));
        const int b = std::min(CeilInt(xr), static_cast<int>(clip.right));
        if (a < b) emit(y, a, b);
    }
}

}  // namespace

void ConvexSpans(const double* xs, const double* ys, int n, const RECT& clip, std::vector<Span>& out) {
    ConvexRows(xs, ys, n, clip, [&](int y, int x0, int x1) { out.push_back(Span{y, x0, x1}); });
}

bool HasGaps(const Pen& pen, bool closedCaps) {
    // What DashPattern::Init finds: some gap leaves a step unlit.
    std::uint64_t period = 0;
    bool allLit = true;
    for (std::size_t k = 0; k < pen.dashes.size(); ++k) {
        if (k % 2 == 1 && pen.dashes[k] > (closedCaps ? 1u : 0u)) allLit = false;
        period += pen.dashes[k];
    }
    return period != 0 && !allLit;
}

bool SolidWithCaps(const Pen& pen) {
    return !HasGaps(pen, true);
}

bool PaintSimpleWideSegment(const Pen& pen, const DevPoint& a, const DevPoint& b, const RECT& clip,
                            const Paint& paint) {
    if (!SolidWithCaps(pen) || pen.endCap == PS_ENDCAP_ROUND || (a.x == b.x && a.y == b.y)) return false;
    const double hw = pen.width / 2.0;
    const double ext = pen.endCap == PS_ENDCAP_SQUARE ? hw : 0.0;
    double xs[4], ys[4];
    if (paint.nothing ||
        !PieceQuad(Vec{double(a.x), double(a.y)}, Vec{double(b.x), double(b.y)}, hw, ext, ext, xs, ys)) {
        return true;
    }
    // One convex piece has one run per row and covers no pixel twice: each
    // row is painted as it is found.
    if (paint.solid && paint.rop == R2_COPYPEN) {
        ConvexRows(xs, ys, 4, clip, [&](int y, int x0, int x1) {
            FillPixels(paint.Row(y) + x0, static_cast<std::size_t>(x1 - x0), paint.color);
        });
    } else {
        ConvexRows(xs, ys, 4, clip, [&](int y, int x0, int x1) { paint.Run(y, x0, x1); });
    }
    return true;
}

void DiscSpans(double cx, double cy, double r, const RECT& clip, std::vector<Span>& out) {
    const int y0 = std::max(CeilInt(cy - r), static_cast<int>(clip.top));
    const int y1 = std::min(CeilInt(cy + r), static_cast<int>(clip.bottom));
    for (int y = y0; y < y1; ++y) {
        const double dy = y - cy;
        const double h2 = r * r - dy * dy;
        if (h2 < 0) continue;
        const double h = std::sqrt(h2);
        const int a = std::max(CeilInt(cx - h), static_cast<int>(clip.left));
        const int b = std::min(CeilInt(cx + h), static_cast<int>(clip.right));
        if (a < b) out.push_back(Span{y, a, b});
    }
}

void StrokeSpans(const Pen& pen, const DevPoint* pts, int n, bool closed, const RECT& clip, std::vector<Span>& out,
                 std::vector<Span>* gaps, std::int64_t dashStart) {
    if (pen.style == PS_NULL || n < 1 || clip.left >= clip.right || clip.top >= clip.bottom) return;
    if (ThinPen(pen)) {
        ThinStroke(pen, pts, n, closed, clip, out, gaps, dashStart);
    } else {
        WideStroke(pen, pts, n, closed, clip, out, dashStart);
    }
}

void CapSpans(double x, double y, double dx, double dy, double hw, DWORD cap, const RECT& clip,
              std::vector<Span>& out) {
    CapSpansAt(Vec{x, y}, Vec{dx, dy}, hw, cap, clip, out);
}

}  // namespace plat::gdi::raster
