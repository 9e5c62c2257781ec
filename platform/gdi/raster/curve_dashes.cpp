// Dashed curves: the walk along an ellipse's width-1 outline, and arcs,
// ellipses and pies drawn with a pen that has a dash table.
//
// A dashed curve lights the outline pixels whose walk position, counted from
// where the walk enters the arc at its start ray, the dash table lights. A
// pie's pattern runs on from the end of its arc down the end radius to the
// centre and out along the start radius. Wide pens: each run of lit positions
// is the band of the ring between the rays through its first and last pixel,
// with the pen's caps at ends that are not joined on (the same rule as a
// straight dash), cut by the arc's wedge; the ends of an arc stay flat, as
// they are without dashes. Gaps are never painted (a cosmetic styled pen in
// opaque mode paints them in the background colour), and the brush fills
// what it fills without dashes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <vector>

#include "gdi/raster/curves.h"
#include "gdi/raster/paint.h"
#include "gdi/raster/spans.h"
#include "gdi/raster/step.h"

namespace plat::gdi::raster {

namespace {

i64 Mod(i64 a, i64 m) {
    const i64 r = a % m;
    return r < 0 ? r + m : r;
}

}  // namespace

DevPoint Centre(const EllipseBox& box) {
    return DevPoint{FloorDiv(box.sumX, 2), FloorDiv(box.sumY, 2)};
}

DevPoint RayEnd(const EllipseBox& box, i64 dx, i64 dy) {
    const double cx = double(box.sumX) / 2.0, cy = double(box.sumY) / 2.0;
    const double ra = double(box.A()) / 2.0, rb = double(box.B()) / 2.0;
    const double fx = ra > 0 ? double(dx) / ra : 0, fy = rb > 0 ? double(dy) / rb : 0;
    const double n = std::sqrt(fx * fx + fy * fy);
    const double t = n > 0 ? 1.0 / n : 0;
    return DevPoint{std::llround(cx + double(dx) * t), std::llround(cy + double(dy) * t)};
}

DevPoint RadiusEnd(const EllipseBox& box, i64 dx, i64 dy) {
    const DevPoint c = Centre(box), e = RayEnd(box, dx, dy);
    const i64 ddx = e.x - c.x, ddy = e.y - c.y;
    const bool xMajor = std::llabs(ddx) >= std::llabs(ddy);
    const i64 d = xMajor ? std::llabs(ddx) : std::llabs(ddy);
    const i64 minor = xMajor ? ddy : ddx;
    const i64 sMajor = (xMajor ? ddx : ddy) >= 0 ? 1 : -1;
    // Step k of the line from the centre, as StepLine places it; the steps
    // inside the ellipse come first.
    for (i64 k = d; k >= 0; --k) {
        const i128 num = 2 * i128(k) * minor + (d > 0 ? d - 1 : 0);
        const i64 off = d > 0 ? static_cast<i64>(FloorDiv128(num, 2 * i128(d))) : 0;
        const DevPoint p = xMajor ? DevPoint{c.x + sMajor * k, c.y + off} : DevPoint{c.x + off, c.y + sMajor * k};
        i64 x0, x1;
        if (box.Extent(box.A(), box.B(), p.y, x0, x1) && x0 <= p.x && p.x < x1) return p;
        if (d - k > 4) break;  // the line leaves the ellipse once, within a pixel or two of the ray's end
    }
    return c;
}

// ---- the walk ----

OutlineOrder::OutlineOrder(const EllipseBox& box) : box_(box), a_(box.A()), b_(box.B()) {
    const i64 sumX = box.sumX, sumY = box.sumY;
    uMid_ = FloorDiv(sumY - 2, 2);
    hasMid_ = (sumY & 1) != 0;
    yMid_ = FloorDiv(sumY - 1, 2);
    cR_ = FloorDiv(sumX + 1, 2);
    cLend_ = FloorDiv(sumX, 2);
    auto width = [&](i64 y) { return 2 * R(y) - sumX; };
    // The first row holding pixels, and the first below it wider than two:
    // widths only grow down the upper rows.
    auto firstRow = [&](i64 lo, i64 hi, auto pred) {  // first in [lo, hi] with pred, else hi + 1
        ++hi;
        // Galloping down from lo first: the row sought is mostly within a
        // row or two of it, and rows near one another are solved cheaply.
        for (i64 step = 1; lo < hi; step *= 2) {
            const i64 probe = std::min(hi - 1, lo + step - 1);
            if (pred(probe)) {
                hi = probe;
                break;
            }
            lo = probe + 1;
        }
        while (lo < hi) {
            const i64 mid = lo + (hi - lo) / 2;
            if (pred(mid)) {
                hi = mid;
            } else {
                lo = mid + 1;
            }
        }
        return lo;
    };
    tTop_ = firstRow(box.t, uMid_, [&](i64 y) { return width(y) > 0; });
    wReg_ = tTop_ > uMid_ ? uMid_ + 1 : firstRow(tTop_ + 1, uMid_, [&](i64 y) { return width(y) >= 3; });
    rWregBefore_ = wReg_ - 1 >= tTop_ ? R(wReg_ - 1) : 0;
    // The regular rows step right by at least one column while the ideal
    // curve is flatter than 45 degrees and by at most one beyond. The turn
    // lies where the slope is 1, Y = -B^2 / sqrt(A^2 + B^2); rows more than a
    // row or two from it are on their side for sure, and the few between are
    // looked at.
    split_ = wReg_;
    if (wReg_ <= uMid_) {
        const long double A = static_cast<long double>(a_), B = static_cast<long double>(b_);
        const long double yc = -B * B / std::sqrt(A * A + B * B);
        const long double at = (yc + static_cast<long double>(sumY) - 1) / 2;
        const i64 ya = at < static_cast<long double>(box.t)   ? box.t
                       : at > static_cast<long double>(uMid_) ? uMid_
                                                              : static_cast<i64>(std::ceil(at));
        const i64 from = std::max(wReg_, ya - 2), to = std::min(uMid_, ya + 3);
        if (from > to) {
            split_ = ya + 3 < wReg_ ? wReg_ : uMid_ + 1;
        } else {
            i64 s = to + 1;
            while (s - 1 >= from && R(s - 1) - R(s - 2) <= 1) --s;
            split_ = s;
        }
    }
    rSplitBefore_ = split_ - 1 >= wReg_ ? R(split_ - 1) : 0;
    topRight_ = tTop_ <= uMid_ ? R(tTop_) - cR_ : 0;
    quarter_ = F(uMid_);
    axisUp_ = (sumX & 1) != 0 && tTop_ <= uMid_ ? wReg_ - tTop_ : 0;
    n0_ = n180_ = 0;
    midWhole_ = true;
    midQ_ = 0;
    if (hasMid_) {
        const i64 rm = R(yMid_), lm = sumX - rm;
        if (tTop_ <= uMid_) {
            const i64 q = std::min(rm - 1, R(uMid_));
            midWhole_ = 2 * q <= sumX;
            midQ_ = q;
        }
        if (midWhole_) {
            n0_ = ((sumX & 1) != 0 ? 1 : 0) + rm - std::max(lm, cR_);
            n180_ = cLend_ - lm;
        } else {
            n0_ = rm - midQ_;
            n180_ = rm - midQ_;
        }
    }
    total_ = n0_ + n180_ + 4 * quarter_ + 2 * axisUp_;
}

i64 OutlineOrder::RSolved(i64 y) const {
    if (y < box_.t || y >= box_.b) return cLend_;          // no pixels
    if (2 * y + 1 - box_.sumY > 0) y = box_.sumY - 1 - y;  // rows below the middle mirror those above
    const std::size_t slot = static_cast<std::size_t>(y & 3);
    if (cachedRow_[slot] == y) return cachedR_[slot];
    // Rows are mostly asked for near one another: step from the last one
    // when it is near.
    const i64 m = lastM_ < 0 || y - lastY_ > 4 || lastY_ - y > 4 ? HalfWidth(a_, b_, 2 * y + 1 - box_.sumY)
                                                                 : HalfWidthFrom(a_, b_, 2 * y + 1 - box_.sumY, lastM_);
    lastM_ = m;
    lastY_ = y;
    cachedRow_[slot] = y;
    cachedR_[slot] = FloorDiv(m + box_.sumX - 1, 2) + 1;
    return cachedR_[slot];
}

void OutlineOrder::KeepRows(i64 first, i64 end) const {
    first = std::max(first - 2, box_.t);
    end = std::min(end + 2, box_.b);
    if (first >= end) return;
    const auto upper = [&](i64 y) { return 2 * y + 1 - box_.sumY > 0 ? box_.sumY - 1 - y : y; };
    i64 lo = std::min(upper(first), upper(end - 1)), hi = std::max(upper(first), upper(end - 1));
    const i64 middle = FloorDiv(box_.sumY - 1, 2);
    if (first <= middle && middle < end) hi = std::max(hi, upper(middle));
    lo = std::max(lo - 2, box_.t);
    if (hi < lo || hi - lo > (i64(1) << 16)) return;
    std::vector<i64> rows(static_cast<std::size_t>(hi - lo + 1));
    thread_local std::vector<int> ext;
    if (hi < (i64(1) << 30) && lo > -(i64(1) << 30) &&
        EllipseRows(box_, a_, b_, static_cast<int>(lo), static_cast<int>(hi + 1), ext)) {
        // The same exact right ends, solved with running sums.
        for (i64 y = lo; y <= hi; ++y)
            rows[static_cast<std::size_t>(y - lo)] = ext[2 * static_cast<std::size_t>(y - lo) + 1];
    } else {
        for (i64 y = lo; y <= hi; ++y) rows[static_cast<std::size_t>(y - lo)] = R(y);
    }
    table_ = std::move(rows);
    tableFrom_ = lo;
}

bool OutlineOrder::Extent(i64 y, i64& x0, i64& x1) const {
    if (y < box_.t || y >= box_.b) return false;
    x1 = R(y);
    x0 = box_.sumX - x1;
    return x0 < x1;
}

Intervals OutlineOrder::OutlineOfRow(i64 y) const {
    Intervals out;
    i64 l, r;
    if (!Extent(y, l, r)) return out;
    i64 lu = 0, ru = 0, ld = 0, rd = 0;
    if (!Extent(y - 1, lu, ru) || !Extent(y + 1, ld, rd)) ru = lu;  // no row there: an empty neighbour
    i64 il, ir;
    OutlineInside(l, r, lu, ru, ld, rd, il, ir);
    if (il >= ir) {
        out.Add(ClampFar(l), ClampFar(r));
    } else {
        out.Add(ClampFar(l), ClampFar(il));
        out.Add(ClampFar(ir), ClampFar(r));
    }
    return out;
}

DevPoint OutlineOrder::PixelAt(i64 rank) const {
    const i64 sumX = box_.sumX, sumY = box_.sumY;
    const i64 b1 = n0_, b90 = b1 + quarter_, b2 = b90 + axisUp_, b180 = b2 + quarter_, b3 = b180 + n180_;
    const i64 b270 = b3 + quarter_, b4 = b270 + axisUp_;
    // The first upper row u with F(u) >= n (F only grows down the rows).
    auto rowWhere = [&](i64 n) {
        i64 lo = tTop_, hi = uMid_;
        while (lo < hi) {
            const i64 mid = lo + (hi - lo) / 2;
            if (F(mid) >= n) {
                hi = mid;
            } else {
                lo = mid + 1;
            }
        }
        return lo;
    };
    if (rank < b1) {  // the middle row, right of the centre
        const RowOrder o = Row(yMid_);
        if (rank == 0 && midWhole_ && (sumX & 1) != 0) return DevPoint{(sumX - 1) / 2, yMid_};
        return DevPoint{o.rightX + (rank - o.right), yMid_};
    }
    if (rank < b90) {  // upper right: rows from the middle up, right to left
        const i64 k = rank - b1;
        const i64 u = rowWhere(quarter_ - k);
        return DevPoint{R(u) - 1 - (k - (quarter_ - F(u))), u};
    }
    if (rank < b2) return DevPoint{(sumX - 1) / 2, wReg_ - 1 - (rank - b90)};
    if (rank < b180) {  // upper left: rows from the top down, right to left
        const i64 k = rank - b2;
        const i64 u = rowWhere(k + 1);
        return DevPoint{Row(u).leftX - (k - F(u - 1)), u};
    }
    if (rank < b3) return DevPoint{Row(yMid_).leftX - (rank - b180), yMid_};
    if (rank < b270) {  // lower left: rows from the middle down, left to right
        const i64 k = rank - b3;
        const i64 u = rowWhere(quarter_ - k);
        return DevPoint{sumX - R(u) + (k - (quarter_ - F(u))), sumY - 1 - u};
    }
    if (rank < b4) return DevPoint{(sumX - 1) / 2, sumY - wReg_ + (rank - b270)};
    const i64 k = rank - b4;  // lower right: rows from the bottom up, left to right
    const i64 u = rowWhere(k + 1);
    return DevPoint{Row(sumY - 1 - u).rightX + (k - F(u - 1)), sumY - 1 - u};
}

namespace {

// Outline pixels near where the ray through the doubled direction (dx, dy)
// from the wedges' centre meets the ellipse, with their ranks and distances
// from that point: the few rows around it, ranked once.
struct NearRay {
    struct Pixel {
        i64 x, y, rank, dist;
    };
    Pixel at[5 * 2 * 7];
    int n = 0;

    NearRay(const OutlineOrder& order, const EllipseBox& box, i64 dx, i64 dy) {
        const DevPoint p = RayEnd(box, dx, dy);
        for (i64 y = p.y - 2; y <= p.y + 2; ++y) {
            const Intervals iv = order.OutlineOfRow(y);
            if (iv.Empty()) continue;
            const OutlineOrder::RowOrder row = order.Row(y);
            for (int k = 0; k < iv.n; ++k) {
                for (i64 x = std::max<i64>(iv.a[k], p.x - 3); x < std::min<i64>(iv.b[k], p.x + 4); ++x) {
                    at[n++] = Pixel{x, y, row.Rank(x, box.sumX), std::llabs(x - p.x) + std::llabs(y - p.y)};
                }
            }
        }
    }
    // The rank of the pixel nearest the point (the first of equals), or -1.
    i64 Nearest() const {
        i64 nearest = -1, best = INT64_MAX;
        for (int k = 0; k < n; ++k) {
            if (at[k].dist < best) best = at[k].dist, nearest = at[k].rank;
        }
        return nearest;
    }
};

}  // namespace

i64 OutlineOrder::EntryAt(i64 dx, i64 dy) const {
    if (total_ == 0) return 0;
    const NearRay near(*this, box_, dx, dy);
    const i64 nearest = near.Nearest();
    if (nearest < 0) return 0;
    const i64 from = nearest - std::min<i64>(8, total_ / 4);
    i64 entry = nearest, first = INT64_MAX;
    for (int k = 0; k < near.n; ++k) {
        const NearRay::Pixel& q = near.at[k];
        const i64 px = 2 * q.x - box_.sumX, py = 2 * q.y - box_.sumY;
        if (i128(dy) * px < i128(dx) * py) continue;  // not yet counterclockwise of the ray
        const i64 after = Mod(q.rank - from, total_);
        if (after < first) first = after, entry = q.rank;
    }
    return entry;
}

i64 OutlineOrder::ExitAt(i64 dx, i64 dy) const {
    if (total_ == 0) return 0;
    const NearRay near(*this, box_, dx, dy);
    const i64 nearest = near.Nearest();
    if (nearest < 0) return 0;
    const i64 until = nearest + std::min<i64>(8, total_ / 4);
    i64 exit = nearest, last = INT64_MAX;
    for (int k = 0; k < near.n; ++k) {
        const NearRay::Pixel& q = near.at[k];
        const i64 px = 2 * q.x - box_.sumX, py = 2 * q.y - box_.sumY;
        if (i128(dx) * py < i128(dy) * px) continue;  // already past the ray
        const i64 before = Mod(until - q.rank, total_);
        if (before < last) last = before, exit = q.rank;
    }
    return exit;
}

namespace {

void EmitRow(std::vector<Span>& out, int y, const Intervals& iv) {
    for (int i = 0; i < iv.n; ++i) out.push_back(Span{y, iv.a[i], iv.b[i]});
}

// Everything a dashed figure needs to know about where its pattern runs.
struct Pattern {
    const OutlineOrder& order;
    const DashPattern& dash;
    i64 start;    // rank where the arc begins
    i64 arcLen;   // positions of the arc (the whole outline for a full one)
    bool closed;  // a whole ellipse: the walk goes round onto its start
    i64 total() const { return order.Total(); }
    // Position along the arc of an outline pixel.
    i64 At(i64 x, i64 y) const { return Mod(order.Rank(x, y) - start, total()); }
    i64 AtRank(i64 rank) const { return Mod(rank - start, total()); }
    bool LitAt(i64 pos) const {
        if (closed) return dash.Lit(Mod(pos, total()));
        return pos >= 0 && dash.Lit(pos);
    }
};

// The radii of a pie: where a pixel that lies on one of them falls in the
// pattern. The end radius runs from the arc's end in to the centre, the start
// radius from the centre out.
struct Radii {
    DevPoint centre;
    i64 sx, sy, ex, ey;  // doubled directions from the wedges' centre
    i64 sumX, sumY;
    i64 arcLen, endLength;

    i64 Along(i64 x, i64 y, i64 dx, i64 dy) const {
        return std::llabs(dx) >= std::llabs(dy) ? std::llabs(x - centre.x) : std::llabs(y - centre.y);
    }
    // Squared distance of the doubled point (px, py) from the ray (dx, dy).
    static long double Distance(i64 px, i64 py, i64 dx, i64 dy) {
        const long double X = px, Y = py, DX = dx, DY = dy;
        const long double dot = X * DX + Y * DY;
        if (dot <= 0) return X * X + Y * Y;
        const long double cross = X * DY - Y * DX;
        return cross * cross / (DX * DX + DY * DY);
    }
    i64 Position(i64 x, i64 y) const {
        const i64 px = 2 * x - sumX, py = 2 * y - sumY;
        const i64 centrePos = arcLen + std::max<i64>(endLength - 1, 0);
        if (Distance(px, py, ex, ey) < Distance(px, py, sx, sy)) {
            return std::max(arcLen, centrePos - Along(x, y, ex, ey));
        }
        return centrePos + Along(x, y, sx, sy);
    }
};

// Which positions [0, total) along the outline the dash table lights, one bit
// each, worked out run by run; empty when the outline is too long to hold
// (then each pixel asks the table).
void LitPositions(const Pattern& pat, std::vector<std::uint64_t>& bits) {
    bits.clear();
    const i64 total = pat.total();
    if (total > (i64(1) << 20)) return;
    bits.assign(static_cast<std::size_t>(total / 64 + 1), 0);
    for (i64 p = pat.dash.NextLit(0); p < total;) {
        const i64 end = std::min(pat.dash.RunEnd(p), total - 1) + 1;  // [p, end) lit
        for (i64 q = p; q < end;) {
            const i64 word = q / 64, bit = q % 64, n = std::min<i64>(64 - bit, end - q);
            const std::uint64_t ones = n == 64 ? ~std::uint64_t(0) : ((std::uint64_t(1) << n) - 1) << bit;
            bits[static_cast<std::size_t>(word)] |= ones;
            q += n;
        }
        if (end >= total) break;
        p = pat.dash.NextLit(end);
    }
}

void ThinDashedRows(DeviceContext& dc, const EllipseBox& box, const Wedge* wedge, Figure figure, const Pattern& pat,
                    const Radii* radii, std::vector<Span>& lit, std::vector<Span>* gaps) {
    const RECT& c = dc.clip;
    const OutlineOrder& order = pat.order;
    RunWriter on(lit);
    RunWriter off(gaps ? *gaps : lit);  // (used only with gaps)
    const bool arcWedge = wedge && wedge->kind != Wedge::Full;
    const i64 first = std::clamp<i64>(box.t, c.top, c.bottom), end = std::clamp<i64>(box.b, c.top, c.bottom);
    const i64 total = pat.total();
    order.KeepRows(first, end);
    thread_local std::vector<std::uint64_t> litBits;
    LitPositions(pat, litBits);
    // Whether the outline pixel of a rank is lit.
    auto litRank = [&](i64 rank) {
        i64 pos = rank - pat.start;
        if (pos < 0) pos += total;
        if (pos < 0 || pos >= total) pos = Mod(pos, total);
        if (litBits.empty()) return pat.LitAt(pos);
        return ((litBits[static_cast<std::size_t>(pos / 64)] >> (pos % 64)) & 1) != 0;
    };
    // The region's rows: the ellipse, cut by the wedge for pies. An outline
    // alone needs only the curve's rows.
    const bool region = figure != Figure::Outline;
    auto regionRow = [&](i64 y) {
        i64 x0, x1;
        Intervals r;
        if (!region || !order.Extent(y, x0, x1)) return r;
        r.Add(ClampFar(x0), ClampFar(x1));
        if (figure == Figure::Pie && arcWedge) r = Intersect(r, wedge->Row(y));
        return r;
    };
    Intervals above = regionRow(first - 1), here = regionRow(first);
    for (i64 y = first; y < end; ++y) {
        const Intervals curve = order.OutlineOfRow(y);
        Intervals below, inner, outline;
        if (region) {
            below = regionRow(y + 1);
            inner = Intersect(Intersect(Erode(here), above), below);
            outline = Minus(here, inner);
        } else {
            outline = arcWedge ? Intersect(curve, wedge->Row(y)) : curve;
        }
        if (!outline.Empty()) {
            const OutlineOrder::RowOrder ranks = order.Row(y);
            for (int k = 0; k < outline.n; ++k) {
                const int x0 = std::max(outline.a[k], static_cast<int>(c.left));
                const int x1 = std::min(outline.b[k], static_cast<int>(c.right));
                for (int x = x0; x < x1; ++x) {
                    bool onCurve = !radii;
                    for (int j = 0; j < curve.n && !onCurve; ++j) onCurve = curve.a[j] <= x && x < curve.b[j];
                    const bool lit = onCurve ? litRank(ranks.Rank(x, box.sumX)) : pat.LitAt(radii->Position(x, y));
                    if (lit) {
                        on.Pixel(x, static_cast<int>(y));
                    } else if (gaps) {
                        off.Pixel(x, static_cast<int>(y));
                    }
                }
            }
        }
        if (region) {
            EmitRow(dc.spans2, static_cast<int>(y), inner);
            above = here;
            here = below;
        }
    }
}

// Writes `color` to p where the mask m is all ones and to `sink` where it is
// zero: the address is chosen by the mask, not by a branch, for the pattern
// changes too often along a walk to be guessed.
inline void CopyUnder(std::uint32_t* p, std::uint32_t m, std::uint32_t color, std::uint32_t* sink) {
    const auto pick = static_cast<std::uintptr_t>(static_cast<std::intptr_t>(static_cast<std::int32_t>(m)));
    *reinterpret_cast<std::uint32_t*>((reinterpret_cast<std::uintptr_t>(p) & pick) |
                                      (reinterpret_cast<std::uintptr_t>(sink) & ~pick)) = color;
}

// The masks of the walk's positions (all ones where the pattern lights one),
// `copies` times over, so that a rank shifted by up to copies - 1 walks
// indexes it without wrapping. Kept between calls: only a longer walk
// allocates.
const std::uint32_t* LitMaskTable(const Pattern& pat, int copies) {
    thread_local std::vector<std::uint32_t> masks;
    const i64 total = pat.total();
    const std::size_t size = static_cast<std::size_t>(copies) * static_cast<std::size_t>(total);
    if (masks.size() < size) masks.resize(size);
    pat.dash.LitMasks(total, masks.data());
    for (int k = 1; k < copies; ++k) std::copy_n(masks.data(), total, masks.data() + k * total);
    return masks.data();
}

// A regular row pair of a whole ellipse's width-1 outline: upper row u and
// its mirror, both [l, r) with the inside [il, ir), so each has the pieces
// [l, il) and [ir, r) of n = r - ir pixels. Each piece's ranks grow by one a
// pixel away from its base: the upper left one from il - 1 leftwards (ul),
// the upper right one from r - 1 leftwards (ur), the lower ones from l (ll)
// and ir (lr) rightwards.
struct OutlinePair {
    i64 u, mirror, l, il, ir, r, n;
    i64 ul, ur, ll, lr;
};

// Walks the width-1 outline of a whole ellipse over the upper rows, for the
// device rows [first, end): `pair` is given each regular row pair with a row
// there, `single` each other row there (the top rows, rows that are all
// outline, the middle row), to be ranked on its own. The rows' ends come
// from running half-widths; down the upper rows the bases of the upper
// right and lower left pieces fall by the row's n (the walk reaches them
// from the middle) and the others rise by the n of the row above, so no row
// pair is ranked on its own either. A `pair` that returns false ends the walk
// there. False when the box is too large for the running sums (nothing done).
template <class Pair, class Single>
bool WalkWholeOutline(const EllipseBox& box, const OutlineOrder& order, i64 first, i64 end, Pair&& pair,
                      Single&& single) {
    const i64 a = box.A(), b = box.B();
    if (a <= 0 || b <= 0 || a >= (1 << 14) || b >= (1 << 14)) return false;
    const i64 sumX = box.sumX, sumY = box.sumY;
    auto inRows = [&](i64 y) { return y >= first && y < end; };
    auto singles = [&](i64 u) {
        if (inRows(u)) single(u);
        if (inRows(sumY - 1 - u)) single(sumY - 1 - u);
    };
    // The upper rows from the top to the middle; the rows past the last
    // upper one mirror those above.
    const i64 top = box.t, lastUpper = FloorDiv(sumY - 2, 2);
    HalfWidthSteps widths(a, b, 2 * top + 1 - sumY);
    auto right = [&] { return std::max((sumX - widths.M()) >> 1, ((widths.M() + sumX - 1) >> 1) + 1); };
    // The top rows, each ranked on its own.
    i64 u = top, ra = 0, r = right();
    for (; u <= lastUpper && !order.Regular(u); ++u, ra = r, widths.Down(), r = right()) singles(u);
    // The regular rows: every row is at least as wide as the one above (and
    // the mirrors of the last two match), so of the rows around u only the
    // one above cuts into its inside: ir = min(r - 1, ra) and il = sumX - ir
    // (rows are symmetric about the centre column).
    bool ranked = false;  // the bases hold for the row above
    OutlinePair p{};
    for (; u <= lastUpper; ++u, ra = r, widths.Down(), r = right()) {
        const i64 ir = std::min(r - 1, ra), il = sumX - ir, mirror = sumY - 1 - u;
        if (il >= ir) {  // a row all outline (not met below a row reaching past the centre)
            ranked = false;
            singles(u);
            continue;
        }
        const i64 n = r - ir;
        if (ranked) {
            p.ul += p.n;
            p.ur -= n;
            p.ll -= n;
            p.lr += p.n;
        } else {
            OutlineOrder::RowOrder upper, lower;
            order.RowPair(u, r, ra, upper, lower);
            p.ul = upper.left + upper.leftDir * (il - 1 - upper.leftX);
            p.ur = upper.right + upper.rightDir * (r - 1 - upper.rightX);
            p.ll = lower.left + lower.leftDir * (sumX - r - lower.leftX);
            p.lr = lower.right + lower.rightDir * (ir - lower.rightX);
            ranked = true;
        }
        p.u = u, p.mirror = mirror, p.l = sumX - r, p.il = il, p.ir = ir, p.r = r, p.n = n;
        if (inRows(u) || inRows(mirror)) {
            // A pair that answers whether to go on may end the walk.
            if constexpr (std::is_same_v<std::invoke_result_t<Pair&, const OutlinePair&>, bool>) {
                if (!pair(static_cast<const OutlinePair&>(p))) return true;
            } else {
                pair(static_cast<const OutlinePair&>(p));
            }
        }
    }
    // The middle row, which has no mirror.
    if ((sumY & 1) != 0 && inRows((sumY - 1) / 2)) single((sumY - 1) / 2);
    return true;
}

// The outline pixels of row y, each with its rank, clipped to columns
// [x0, x1): f(x, rank).
template <class F>
void RankedRow(const OutlineOrder& order, i64 sumX, i64 y, i64 x0, i64 x1, F&& f) {
    const Intervals outline = order.OutlineOfRow(y);
    const OutlineOrder::RowOrder ranks = order.Row(y);
    for (int k = 0; k < outline.n; ++k) {
        for (i64 x = std::max<i64>(outline.a[k], x0); x < std::min<i64>(outline.b[k], x1); ++x) {
            f(x, ranks.Rank(x, sumX));
        }
    }
}

// DashedOutlineInPlace for a circle (a square box) whose pen copies its
// colour. The walk is symmetric under the reflection across the diagonal
// through the centre, (x, y) -> (s - y, s - x) with s = (sumX + sumY) / 2 - 1:
// it numbers a pixel and its image c - rank (mod the walk's length) for one
// c. So only the rows down to the diagonal are walked; each pixel of their
// octant is written with its three reflections across the centre lines, and
// the images of those four across the diagonal take the ranks c - rank.
// Pixels on the diagonal, and the middle row (the image of the top rows'
// centre column), may be written twice, with the same rank each time.
// kInside: the box lies inside the clip.
template <bool kInside>
bool DashedCircleInPlace(DeviceContext& dc, const EllipseBox& box, const Pattern& pat, std::uint32_t color) {
    const i64 total = pat.total();
    const OutlineOrder& order = pat.order;
    const i64 sumX = box.sumX, sumY = box.sumY, s = (sumX + sumY) / 2 - 1;
    // c from the first pixel of the walk and its image.
    const DevPoint p0 = order.PixelAt(0);
    const i64 c = Mod(order.Rank(s - p0.y, s - p0.x), total);
    const std::uint32_t* const masks = LitMaskTable(pat, 3);
    // lit[rank]: whether the pixel of that rank is lit; image[-rank]: whether
    // the image across the diagonal of the pixel of that rank is.
    const std::uint32_t* const lit = masks + (total - pat.start);
    const std::uint32_t* const image = masks + (2 * total - pat.start + c);
    std::uint32_t* const pixels = dc.surface.pixels;
    const std::ptrdiff_t stride = dc.surface.stride;
    // The clip held apart from the context: the page's pixels are written
    // through plain pointers, which the compiler must assume may reach it.
    const i64 cl = dc.clip.left, cr = dc.clip.right, ct = dc.clip.top, cb = dc.clip.bottom;
    std::uint32_t unlit[1];  // where the pixels the pattern leaves alone are written
    // Copies held by the painters (not references), so that they stay in
    // registers across the stores into the page; the pixel or the sink is
    // chosen by the mask without a branch.
    auto put = [=, sink = &unlit[0]](auto checked, i64 x, i64 y, std::uint32_t m) {
        if constexpr (decltype(checked)::value) {
            if (x < cl || x >= cr || y < ct || y >= cb) return;
        }
        CopyUnder(pixels + static_cast<std::ptrdiff_t>(y) * stride + x, m, color, sink);
    };
    // A pixel and its image across the diagonal.
    auto both = [=](auto checked, i64 x, i64 y, i64 rank) {
        put(checked, x, y, lit[rank]);
        put(checked, s - y, s - x, image[-rank]);
    };
    using Checked = std::bool_constant<!kInside>;
    using Unchecked = std::false_type;
    auto pair = [&](const OutlinePair& p) {
        // The octant: the upper right piece's pixels at or left of the diagonal.
        const i64 e = std::min(p.r, s - p.u + 1);
        if (p.ir >= e) return false;  // past the diagonal: the rest are images
        const i64 j0 = p.r - e, n = p.n;
        // Row y's octant pixels and their images: x = r - 1 - j ranked
        // aR + dR j, and x = l + j ranked aL + dL j, for j in [j0, n).
        auto row = [&](auto checked, i64 y, i64 aR, i64 dR, i64 aL, i64 dL) {
            for (i64 j = j0; j < n; ++j) {
                put(checked, p.r - 1 - j, y, lit[aR + dR * j]);
                put(checked, p.l + j, y, lit[aL + dL * j]);
            }
        };
        // Their images across the diagonal, in column s - y.
        auto column = [&](auto checked, i64 y, i64 aR, i64 dR, i64 aL, i64 dL) {
            for (i64 j = j0; j < n; ++j) {
                put(checked, s - y, s - (p.r - 1 - j), image[-(aR + dR * j)]);
                put(checked, s - y, s - (p.l + j), image[-(aL + dL * j)]);
            }
        };
        // Each of the four runs inside the clip, outside it, or looked at
        // pixel by pixel: the rows' pieces lie in columns [l, r), their
        // images in rows (s - r, s - l].
        const bool across = kInside || (p.l >= cl && p.r <= cr), down = kInside || (s - p.r + 1 >= ct && s - p.l < cb);
        auto inRows = [&](i64 y) { return kInside || (y >= ct && y < cb); };
        auto inColumns = [&](i64 x) { return kInside || (x >= cl && x < cr); };
        auto each = [&](bool whole, auto draw) {
            if (whole) {
                draw(Unchecked{});
            } else {
                draw(Checked{});
            }
        };
        const i64 upR = p.ur, upL = p.ul + n - 1, lowR = p.lr + n - 1, lowL = p.ll;
        if (inRows(p.u)) each(across, [&](auto c) { row(c, p.u, upR, 1, upL, -1); });
        if (inRows(p.mirror)) each(across, [&](auto c) { row(c, p.mirror, lowR, -1, lowL, 1); });
        if (inColumns(s - p.u)) each(down, [&](auto c) { column(c, p.u, upR, 1, upL, -1); });
        if (inColumns(s - p.mirror)) each(down, [&](auto c) { column(c, p.mirror, lowR, -1, lowL, 1); });
        return true;
    };
    auto single = [&](i64 y) {
        RankedRow(order, sumX, y, INT64_MIN / 4, INT64_MAX / 4, [&](i64 x, i64 rank) { both(Checked{}, x, y, rank); });
    };
    return WalkWholeOutline(box, order, box.t, box.b, pair, single);
}

// The width-1 outline of a whole dashed ellipse in a solid colour without
// painted gaps, written straight into the page: the pixels ThinDashedRows
// lights, for the figure most often asked for. The pattern is read from a
// table of masks, one a walk position, doubled so that a rank less the start
// indexes it without wrapping, and every pixel is mixed under its mask,
// without a branch on the pattern. Each outline pixel is written once.
// False when the figure does not qualify (nothing done). kCopy: the pen
// copies its colour, so only lit pixels are touched (a gap's pixel is not
// even read).
template <bool kCopy>
bool DashedOutlineInPlace(DeviceContext& dc, const EllipseBox& box, const Pattern& pat, const Paint& pen) {
    const i64 total = pat.total();
    if (total > (i64(1) << 20)) return false;
    const RECT& c = dc.clip;
    const i64 first = std::clamp<i64>(box.t, c.top, c.bottom), end = std::clamp<i64>(box.b, c.top, c.bottom);
    if (first >= end) return true;
    if (kCopy && box.A() == box.B() && box.A() > 0 && box.A() < (1 << 14)) {
        const bool inside = box.l >= c.left && box.r <= c.right && box.t >= c.top && box.b <= c.bottom;
        return inside ? DashedCircleInPlace<true>(dc, box, pat, pen.color)
                      : DashedCircleInPlace<false>(dc, box, pat, pen.color);
    }
    const i64 cl = c.left, cr = c.right;
    const std::uint32_t* const masks = LitMaskTable(pat, 2);
    // lit[rank]: whether the pixel of that rank is lit.
    const std::uint32_t* const lit = masks + (total - pat.start);
    std::uint32_t* const pixels = dc.surface.pixels;
    const std::ptrdiff_t stride = dc.surface.stride;
    const std::uint32_t mixAnd = pen.mixAnd, mixXor = pen.mixXor, color = pen.color;
    std::uint32_t unlit[1];  // where a copy writes the pixels the pattern leaves alone
    // Copies held by the painter (not references), so that they stay in
    // registers across the stores into the page.
    auto mix = [=, sink = &unlit[0]](std::uint32_t* p, std::uint32_t m) {
        if constexpr (kCopy) {
            CopyUnder(p, m, color, sink);
        } else {
            const std::uint32_t d = *p;
            *p = d ^ (((d & mixAnd) ^ mixXor ^ d) & m);
        }
    };
    auto rowAt = [&](i64 y) { return pixels + static_cast<std::ptrdiff_t>(y) * stride; };
    auto inClip = [&](i64 y) { return y >= first && y < end; };
    // Pixels [x0, x1) of row y, ranked from rank0 at x0 with `dir` per pixel.
    auto piece = [&](i64 y, i64 x0, i64 x1, i64 rank0, i64 dir) {
        if (!inClip(y)) return;
        const i64 from = std::max(x0, cl), to = std::min(x1, cr);
        std::uint32_t* const row = rowAt(y);
        const std::uint32_t* m = lit + rank0 + dir * (from - x0);
        for (i64 x = from; x < to; ++x, m += dir) mix(row + x, *m);
    };
    auto pair = [&](const OutlinePair& p) {
        const i64 n = p.n;
        if (p.l < cl || p.r > cr) {
            piece(p.u, p.l, p.il, p.ul + n - 1, -1);
            piece(p.u, p.ir, p.r, p.ur + n - 1, -1);
            piece(p.mirror, p.l, p.il, p.ll, 1);
            piece(p.mirror, p.ir, p.r, p.lr, 1);
            return;
        }
        // The row pair lies across the clip: each of its rows there whole.
        std::uint32_t* const up = rowAt(p.u);
        std::uint32_t* const down = rowAt(p.mirror);
        if (inClip(p.u) && inClip(p.mirror)) {
            for (i64 j = 0; j < n; ++j) {
                mix(up + p.il - 1 - j, lit[p.ul + j]);
                mix(up + p.r - 1 - j, lit[p.ur + j]);
                mix(down + p.l + j, lit[p.ll + j]);
                mix(down + p.ir + j, lit[p.lr + j]);
            }
        } else if (inClip(p.u)) {
            for (i64 j = 0; j < n; ++j) {
                mix(up + p.il - 1 - j, lit[p.ul + j]);
                mix(up + p.r - 1 - j, lit[p.ur + j]);
            }
        } else {
            for (i64 j = 0; j < n; ++j) {
                mix(down + p.l + j, lit[p.ll + j]);
                mix(down + p.ir + j, lit[p.lr + j]);
            }
        }
    };
    auto single = [&](i64 y) {
        std::uint32_t* const row = rowAt(y);
        RankedRow(pat.order, box.sumX, y, cl, cr, [&](i64 x, i64 rank) {
            mix(row + x, masks[static_cast<std::size_t>(Mod(rank - pat.start, total))]);
        });
    };
    return WalkWholeOutline(box, pat.order, first, end, pair, single);
}

// ThinDashedRows for a width-1 outline (no fill, no radii) of a figure whose
// rows fit the plain row extents and whose walk fits the lit-position bits:
// the same pixels. The rows' extents are solved once with running sums; an
// upper row and its mirror below share their outline and are ranked together;
// each outline piece is stepped along the walk one position per pixel rather
// than ranked and reduced pixel by pixel. False when the figure does not
// qualify (nothing done).
bool FastThinDashedOutline(DeviceContext& dc, const EllipseBox& box, const Wedge* wedge, const Pattern& pat,
                           const Paint& pen, std::vector<Span>& lit, std::vector<Span>* gaps) {
    const i64 total = pat.total();
    if (total > (i64(1) << 20)) return false;
    const bool arcWedge = wedge && wedge->kind != Wedge::Full;
    if (arcWedge && !WedgeSteps::Fits(*wedge)) return false;
    if (box.A() >= (1 << 14) || box.B() >= (1 << 14)) return false;
    const RECT& c = dc.clip;
    const int first = static_cast<int>(std::clamp<i64>(box.t, c.top, c.bottom));
    const int end = static_cast<int>(std::clamp<i64>(box.b, c.top, c.bottom));
    if (first >= end) return true;
    const i64 sumX = box.sumX, sumY = box.sumY, start = pat.start;
    // The upper rows (above the middle) whose row or mirror is in [first, end).
    const i64 lastUpper = FloorDiv(sumY - 2, 2);
    i64 uLo = INT64_MAX, uHi = INT64_MIN;
    if (first <= lastUpper) uLo = first, uHi = std::min<i64>(end - 1, lastUpper);
    const i64 lowFrom = std::max<i64>(first, sumY - 1 - lastUpper);  // first lower row in the clip
    if (lowFrom < end) uLo = std::min(uLo, sumY - end), uHi = std::max(uHi, sumY - 1 - lowFrom);
    const OutlineOrder& order = pat.order;
    thread_local std::vector<int> ext;
    if (uLo <= uHi && !EllipseRows(box, box.A(), box.B(), static_cast<int>(uLo - 1), static_cast<int>(uHi + 2), ext)) {
        return false;
    }
    thread_local std::vector<std::uint64_t> litBits;
    LitPositions(pat, litBits);
    const std::uint64_t* bits = litBits.data();
    // The wedge's rows [first, end), stepped once.
    struct Cut {
        int n, lo[2], hi[2];
    };
    thread_local std::vector<Cut> cuts;
    if (arcWedge) {
        cuts.resize(static_cast<std::size_t>(end - first));
        WedgeSteps steps(*wedge, first);
        for (Cut& cut : cuts) cut.n = steps.Bounds(cut.lo, cut.hi);
    }
    RunWriter on(lit);
    RunWriter off(gaps ? *gaps : lit);  // (used only with gaps)
    const int cl = c.left, cr = c.right;
    // A plain copy of a solid colour without gaps writes the lit pixels in
    // place: each lies on the outline once.
    const bool direct = !gaps && pen.solid && pen.rop == R2_COPYPEN && !pen.nothing;
    // Pixels [x0, x1) of row y, ranked from rank0 at x0 with `dir` per pixel.
    auto part = [&](int y, i64 x0, i64 x1, i64 rank0, int dir) {
        i64 pos = rank0 - start;
        if (pos < 0) pos += total;
        if (pos < 0 || pos >= total) pos = Mod(pos, total);
        if (direct) {
            std::uint32_t* const row = dc.Row(y);
            const std::uint32_t color = pen.color;
            for (i64 x = x0; x < x1; ++x) {
                if ((bits[pos >> 6] >> (pos & 63)) & 1) row[x] = color;
                pos += dir;
                if (pos == total) pos = 0;
                if (pos < 0) pos = total - 1;
            }
            return;
        }
        for (i64 x = x0; x < x1; ++x) {
            const bool isLit = ((bits[pos >> 6] >> (pos & 63)) & 1) != 0;
            if (isLit) {
                on.Pixel(static_cast<int>(x), y);
            } else if (gaps) {
                off.Pixel(static_cast<int>(x), y);
            }
            pos += dir;
            if (pos == total) pos = 0;
            if (pos < 0) pos = total - 1;
        }
    };
    // Pixels on the centre column (X = 0) rank by `centre`, those left of
    // it by `left`, those right of it by `right`.
    const bool centreColumn = (sumX & 1) != 0;
    const i64 centreX = FloorDiv(sumX - 1, 2);  // last column with X <= 0
    // The outline pieces of row y (in the clip's rows), ranked by `ranks`.
    const Cut all{1, {cl, 0}, {cr, 0}};
    auto row = [&](int y, const Intervals& outline, const OutlineOrder::RowOrder& ranks) {
        const Cut& cut = arcWedge ? cuts[static_cast<std::size_t>(y - first)] : all;
        for (int k = 0, side = 0; k < outline.n; side = side + 1 < cut.n ? side + 1 : (++k, 0)) {
            const i64 x0 = std::max({outline.a[k], cut.lo[side], cl});
            const i64 x1 = std::min({outline.b[k], cut.hi[side], cr});
            if (x0 >= x1) continue;
            const i64 leftEnd = std::min(x1, centreX + (centreColumn ? 0 : 1));
            if (x0 < leftEnd) part(y, x0, leftEnd, ranks.left + ranks.leftDir * (x0 - ranks.leftX), ranks.leftDir);
            if (centreColumn && x0 <= centreX && centreX < x1) part(y, centreX, centreX + 1, ranks.centre, 1);
            const i64 rightFrom = std::max(x0, centreX + 1);
            if (rightFrom < x1) {
                part(y, rightFrom, x1, ranks.right + ranks.rightDir * (rightFrom - ranks.rightX), ranks.rightDir);
            }
        }
    };
    auto inClip = [&](i64 y) { return y >= first && y < end; };
    // Rows ranked one by one: the top rows, and the middle row.
    auto single = [&](i64 y) {
        if (!inClip(y)) return;
        const Intervals outline = order.OutlineOfRow(y);
        if (!outline.Empty()) row(static_cast<int>(y), outline, order.Row(y));
    };
    for (i64 u = uLo; u <= uHi; ++u) {
        const i64 mirror = sumY - 1 - u;
        if (!order.Regular(u)) {
            single(u);
            single(mirror);
            continue;
        }
        const int* e = &ext[2 * static_cast<std::size_t>(u - uLo)];  // rows u - 1, u, u + 1 at e[0 .. 5]
        const int l = e[2], r = e[3];
        if (l >= r) continue;
        int il, ir;
        OutlineInside(l, r, e[0], e[1], e[4], e[5], il, ir);
        Intervals outline;
        if (il >= ir) {
            outline.Add(l, r);
        } else {
            outline.Add(l, il);
            outline.Add(ir, r);
        }
        OutlineOrder::RowOrder upper, lower;
        order.RowPair(u, r, e[1], upper, lower);
        if (inClip(u)) row(static_cast<int>(u), outline, upper);
        if (inClip(mirror)) row(static_cast<int>(mirror), outline, lower);
    }
    // The middle row, which has no mirror.
    if ((sumY & 1) != 0) single((sumY - 1) / 2);
    return true;
}

struct Item {
    i64 pos, x, y;
};

// The runs of lit positions of a wide dashed curve near the clip, each the
// ring between the rays through its ends with caps at its open ends.
void WideDashedRuns(DeviceContext& dc, const EllipseBox& box, const Wedge* wedge, const Pattern& pat,
                    std::vector<Span>& out) {
    const Pen& pen = *dc.pen;
    const RECT& c = dc.clip;
    const double hw = pen.width / 2.0;
    const i64 reach = static_cast<i64>(std::ceil(hw * 1.5)) + 2;
    const i64 grow = i64(pen.width) - 1, shrink = i64(pen.width) + 1;
    const bool arcWedge = wedge && wedge->kind != Wedge::Full;
    const OutlineOrder& order = pat.order;
    // The ring's rows [top, bottom] (clipped) cut by `band` (when given) and
    // the arc's wedge.
    // The ring's outer and inner rows near the clip, solved once when they
    // fit the plain row extents.
    const i64 margin = static_cast<i64>(std::ceil(hw)) + 1;
    const int rowLo = static_cast<int>(std::clamp<i64>(box.t - margin, c.top, c.bottom));
    const int rowHi = static_cast<int>(std::clamp<i64>(box.b + margin + 1, c.top, c.bottom));
    thread_local std::vector<int> outerRows, innerRows;
    const bool noInner = box.A() - shrink <= 0 || box.B() - shrink <= 0;
    const bool rowsKept = FastPathsEnabled() && rowLo < rowHi &&
                          EllipseRows(box, box.A() + grow, box.B() + grow, rowLo, rowHi, outerRows) &&
                          (noInner || EllipseRows(box, box.A() - shrink, box.B() - shrink, rowLo, rowHi, innerRows));
    auto kept = [](const std::vector<int>& rows, i64 at) {
        Intervals out;
        out.Add(rows[2 * static_cast<std::size_t>(at)], rows[2 * static_cast<std::size_t>(at) + 1]);
        return out;
    };
    // The arc's wedge over those rows, stepped once.
    thread_local std::vector<int> arcCuts;  // n, lo0, hi0, lo1, hi1 a row
    const bool cutsKept = rowsKept && (!arcWedge || WedgeSteps::Fits(*wedge));
    if (cutsKept && arcWedge) {
        arcCuts.resize(5 * static_cast<std::size_t>(rowHi - rowLo));
        WedgeSteps steps(*wedge, rowLo);
        for (std::size_t k = 0; k < arcCuts.size(); k += 5) {
            int* cut = &arcCuts[k];
            int lo[2] = {}, hi[2] = {};
            cut[0] = steps.Bounds(lo, hi);
            cut[1] = lo[0], cut[2] = hi[0], cut[3] = lo[1], cut[4] = hi[1];
        }
    }
    // The ring's rows [y0, y1), all kept, cut by `band` (stepped, when
    // given) and the arc's wedge, straight from the bounds.
    auto keptRing = [&](i64 y0, i64 y1, const Wedge* band) {
        std::optional<WedgeSteps> steps;
        if (band) steps.emplace(*band, static_cast<int>(y0));
        for (i64 y = y0; y < y1; ++y) {
            int bl[2] = {-kFar, 0}, bh[2] = {kFar, 0}, bn = 1;
            if (steps) bn = steps->Bounds(bl, bh);
            const std::size_t at = static_cast<std::size_t>(y - rowLo);
            const int ol = outerRows[2 * at], oh = outerRows[2 * at + 1];
            if (ol >= oh) continue;
            // The outer row less the inner one: up to two pieces.
            int pl[2] = {ol, 0}, ph[2] = {oh, 0}, pn = 1;
            if (!noInner && innerRows[2 * at] < innerRows[2 * at + 1]) {
                const int il = innerRows[2 * at], ih = innerRows[2 * at + 1];
                pn = 0;
                if (ol < std::min(oh, il)) pl[pn] = ol, ph[pn] = std::min(oh, il), ++pn;
                if (std::max(ol, ih) < oh) pl[pn] = std::max(ol, ih), ph[pn] = oh, ++pn;
            }
            const int* cut = arcWedge ? &arcCuts[5 * at] : nullptr;
            const int cn = cut ? cut[0] : 1;
            for (int p = 0; p < pn; ++p) {
                for (int b = 0; b < bn; ++b) {
                    const int s0 = std::max(pl[p], bl[b]), e0 = std::min(ph[p], bh[b]);
                    if (s0 >= e0) continue;
                    for (int k = 0; k < cn; ++k) {
                        const int s1 = cut ? std::max(s0, cut[1 + 2 * k]) : s0;
                        const int e1 = cut ? std::min(e0, cut[2 + 2 * k]) : e0;
                        if (s1 < e1) out.push_back(Span{static_cast<int>(y), s1, e1});
                    }
                }
            }
        }
    };
    auto ring = [&](i64 top, i64 bottom, const Wedge* band) {
        const i64 y0 = std::clamp<i64>(top, c.top, c.bottom), y1 = std::clamp<i64>(bottom + 1, c.top, c.bottom);
        if (cutsKept && y0 >= rowLo && y1 <= rowHi &&
            (!band || (band->kind != Wedge::Full && WedgeSteps::Fits(*band)))) {
            keptRing(y0, y1, band);
            return;
        }
        for (i64 y = y0; y < y1; ++y) {
            const bool fromKept = rowsKept && y >= rowLo && y < rowHi;
            const Intervals outer = fromKept ? kept(outerRows, y - rowLo) : box.Row(box.A() + grow, box.B() + grow, y);
            if (outer.Empty()) continue;
            const Intervals inner = !fromKept ? box.Row(box.A() - shrink, box.B() - shrink, y)
                                    : noInner ? Intervals{}
                                              : kept(innerRows, y - rowLo);
            Intervals r = Minus(outer, inner);
            if (band) r = Intersect(r, band->Row(y));
            if (arcWedge) r = Intersect(r, wedge->Row(y));
            EmitRow(out, static_cast<int>(y), r);
        }
    };
    const i64 sumX = box.sumX, sumY = box.sumY;
    const long double a2 = static_cast<long double>(box.A()) * box.A(),
                      b2 = static_cast<long double>(box.B()) * box.B();
    thread_local std::vector<Span> caps;
    auto cap = [&](i64 x, i64 y) {
        // Turned with the curve: the tangent of the ellipse at the pixel.
        const long double X = 2 * x + 1 - sumX, Y = 2 * y + 1 - sumY;
        long double tx = -Y / b2, ty = X / a2;
        const long double n = std::sqrt(tx * tx + ty * ty);
        if (n > 0) {
            tx /= n;
            ty /= n;
        } else {
            tx = 1;
            ty = 0;
        }
        if (!arcWedge) {
            CapSpans(double(x), double(y), double(tx), double(ty), hw, pen.endCap, c, out);
            return;
        }
        caps.clear();
        CapSpans(double(x), double(y), double(tx), double(ty), hw, pen.endCap, c, caps);
        for (const Span& s : caps) {
            Intervals iv;
            iv.Add(s.x0, s.x1);
            iv = Intersect(iv, wedge->Row(s.y));
            EmitRow(out, s.y, iv);
        }
    };
    if (pen.endCap == PS_ENDCAP_SQUARE && double(pen.width) > double(pat.dash.LongestGap()) + 1) {
        // Square caps wider than every gap close the gaps: the dashes make
        // one band, the whole ring when the curve is closed, and from the
        // arc's start to the last position lit on an arc.
        if (pat.closed) {
            ring(box.t - margin, box.b + margin, nullptr);
            return;
        }
        const i64 first = pat.dash.NextLit(0), last = pat.dash.PrevLit(pat.arcLen - 1);
        if (first > last || last < 0) return;
        const DevPoint p = order.PixelAt(Mod(pat.start + first, order.Total()));
        const DevPoint q = order.PixelAt(Mod(pat.start + last, order.Total()));
        if (first < last) {
            const Wedge band(sumX - 1, sumY - 1, 2 * p.x + 1 - sumX, 2 * p.y + 1 - sumY, 2 * q.x + 1 - sumX,
                             2 * q.y + 1 - sumY);
            ring(box.t - margin, box.b + margin, band.kind == Wedge::Full ? nullptr : &band);
        }
        if (first > 0) cap(p.x, p.y);
        if (last < pat.arcLen - 1) cap(q.x, q.y);
        return;
    }
    thread_local std::vector<Item> items;
    items.clear();
    const i64 first = std::max<i64>(box.t, c.top - reach), end = std::min<i64>(box.b, c.bottom + reach);
    // The fast paths keep the rows' right ends, step the arc's wedge down
    // the rows and look the pattern up in the lit-position bits.
    const bool fast = FastPathsEnabled() && first < end;
    std::optional<WedgeSteps> steps;
    if (fast && arcWedge && WedgeSteps::Fits(*wedge) && first > -kFar && end < kFar) {
        steps.emplace(*wedge, static_cast<int>(first));
    }
    thread_local std::vector<std::uint64_t> litBits;
    litBits.clear();
    if (fast) LitPositions(pat, litBits);
    const i64 total = pat.total();
    // A whole figure's lit pixels are filed under their positions as the
    // outline is walked, and so come out in order without a sort.
    thread_local std::vector<Item> slots;
    thread_local std::vector<std::uint64_t> filed;  // a bit a position: a pixel is filed there
    bool walked = false;
    if (fast && !arcWedge && !litBits.empty()) {
        if (slots.size() < static_cast<std::size_t>(total)) slots.resize(static_cast<std::size_t>(total));
        filed.assign(static_cast<std::size_t>(total / 64 + 1), 0);
        // Copies held by the filer (not references), so that they stay in
        // registers across its stores.
        const i64 x0 = c.left - reach, x1 = c.right + reach, start = pat.start;
        auto file = [=, bits = litBits.data(), slot = slots.data(), seen = filed.data()](i64 x, i64 y, i64 rank) {
            if (x < x0 || x >= x1) return;
            const i64 pos = rank >= start ? rank - start : rank - start + total;
            const std::size_t at = static_cast<std::size_t>(pos);
            if (((bits[at >> 6] >> (pos & 63)) & 1) == 0) return;
            slot[at] = Item{pos, x, y};
            seen[at >> 6] |= std::uint64_t(1) << (pos & 63);
        };
        auto filePair = [&](const OutlinePair& p) {
            const bool up = p.u >= first && p.u < end, down = p.mirror >= first && p.mirror < end;
            for (i64 j = 0; j < p.n; ++j) {
                if (up) {
                    file(p.il - 1 - j, p.u, p.ul + j);
                    file(p.r - 1 - j, p.u, p.ur + j);
                }
                if (down) {
                    file(p.l + j, p.mirror, p.ll + j);
                    file(p.ir + j, p.mirror, p.lr + j);
                }
            }
        };
        auto fileRow = [&](i64 y) {
            RankedRow(order, box.sumX, y, x0, x1, [&](i64 x, i64 rank) { file(x, y, rank); });
        };
        walked = WalkWholeOutline(box, order, first, end, filePair, fileRow);
    }
    if (fast && !walked) order.KeepRows(first, end);
    if (walked) {
        for (std::size_t w = 0; w < filed.size(); ++w) {
            for (std::uint64_t bits = filed[w]; bits != 0; bits &= bits - 1) {
                items.push_back(slots[64 * w + static_cast<std::size_t>(__builtin_ctzll(bits))]);
            }
        }
    }
    for (i64 y = walked ? end : first; y < end; ++y) {
        Intervals curve = order.OutlineOfRow(y);
        if (arcWedge) curve = Intersect(curve, steps ? steps->Row() : wedge->Row(y));
        if (curve.Empty()) continue;
        const OutlineOrder::RowOrder ranks = order.Row(y);
        for (int k = 0; k < curve.n; ++k) {
            const i64 x0 = std::max<i64>(curve.a[k], c.left - reach), x1 = std::min<i64>(curve.b[k], c.right + reach);
            for (i64 x = x0; x < x1; ++x) {
                const i64 rank = ranks.Rank(x, box.sumX);
                if (!litBits.empty() && rank >= 0 && rank < total) {
                    const i64 pos = rank >= pat.start ? rank - pat.start : rank - pat.start + total;
                    if (pos < pat.arcLen && ((litBits[static_cast<std::size_t>(pos >> 6)] >> (pos & 63)) & 1) != 0) {
                        items.push_back(Item{pos, x, y});
                    }
                    continue;
                }
                const i64 pos = pat.AtRank(rank);
                if (pos < pat.arcLen && pat.LitAt(pos)) items.push_back(Item{pos, x, y});
            }
        }
    }
    if (!walked) std::sort(items.begin(), items.end(), [](const Item& p, const Item& q) { return p.pos < q.pos; });
    for (std::size_t i = 0; i < items.size();) {
        std::size_t j = i;
        while (j + 1 < items.size() && items[j + 1].pos == items[j].pos + 1) ++j;
        const Item &p = items[i], &q = items[j];
        // A run whose neighbours are lit but lie beyond the pixels looked at
        // goes on out of sight: no cap there. The ends of an arc stay flat.
        const bool startCap = !(!pat.closed && p.pos == 0) && !pat.LitAt(p.pos - 1);
        const bool endCap = !(!pat.closed && q.pos == pat.arcLen - 1) && !pat.LitAt(q.pos + 1);
        const Wedge band(sumX - 1, sumY - 1, 2 * p.x + 1 - sumX, 2 * p.y + 1 - sumY, 2 * q.x + 1 - sumX,
                         2 * q.y + 1 - sumY);
        if (i == j || band.kind == Wedge::Full) {
            // One pixel, or (on the smallest ellipses) two on one ray: the
            // caps alone.
            if (i == j ? startCap && endCap : startCap || endCap) {
                cap(p.x, p.y);
                if (i != j) cap(q.x, q.y);
            }
        } else {
            i64 top = p.y, bottom = p.y;
            for (std::size_t k = i; k <= j; ++k) {
                top = std::min(top, items[k].y);
                bottom = std::max(bottom, items[k].y);
            }
            ring(top - margin, bottom + margin, &band);
            if (startCap) cap(p.x, p.y);
            if (endCap) cap(q.x, q.y);
        }
        i = j + 1;
    }
}

}  // namespace

void DashedEllipseFigure(DeviceContext& dc, const EllipseBox& box, const Wedge* wedge, Figure figure, const Paint& pen,
                         const Paint& brush) {
    const Pen& p = *dc.pen;
    const bool thin = ThinPen(p);
    DashPattern dash;
    dash.Init(p, p.geometric && p.endCap != PS_ENDCAP_FLAT);
    const OutlineOrder order(box);
    if (order.Total() == 0) return;
    const bool arcWedge = wedge && wedge->kind != Wedge::Full;
    const i64 start = order.EntryAt(wedge ? wedge->sx : 1, wedge ? wedge->sy : 0);
    i64 arcLen = order.Total();
    if (arcWedge) {
        arcLen = Mod(order.ExitAt(wedge->ex, wedge->ey) - start, order.Total()) + 1;
        // A convex wedge holds less than half the walk: an end found before
        // the start means the arc holds no outline pixel.
        if (wedge->kind == Wedge::Convex && 2 * arcLen > order.Total() + 8) arcLen = 0;
    }
    const Pattern pat{order, dash, start, arcLen, !arcWedge};
    const bool opaqueGaps = thin && !p.extended && dc.bkMode == OPAQUE;
    // Kept between calls: only a longer curve than ever before allocates.
    thread_local std::vector<Span> gaps;
    gaps.clear();
    dc.spans.clear();
    dc.spans2.clear();
    const DevPoint centre = Centre(box);
    // Where the radii of a pie end (only pies have them).
    const bool pieRadii = wedge && figure == Figure::Pie;
    const DevPoint endPoint = pieRadii ? RadiusEnd(box, wedge->ex, wedge->ey) : centre;
    const DevPoint startPoint = pieRadii ? RadiusEnd(box, wedge->sx, wedge->sy) : centre;
    if (thin) {
        const Radii radii{centre,
                          wedge ? wedge->sx : 1,
                          wedge ? wedge->sy : 0,
                          wedge ? wedge->ex : 1,
                          wedge ? wedge->ey : 0,
                          box.sumX,
                          box.sumY,
                          arcLen,
                          std::max(std::llabs(endPoint.x - centre.x), std::llabs(endPoint.y - centre.y))};
        const bool inPlace = !opaqueGaps && pen.solid && !pen.nothing && !arcWedge;
        if (FastPathsEnabled() && figure == Figure::Outline && inPlace &&
            (pen.rop == R2_COPYPEN ? DashedOutlineInPlace<true>(dc, box, pat, pen)
                                   : DashedOutlineInPlace<false>(dc, box, pat, pen))) {
            return;
        }
        if (!FastPathsEnabled() || figure != Figure::Outline ||
            !FastThinDashedOutline(dc, box, wedge, pat, pen, dc.spans, opaqueGaps ? &gaps : nullptr)) {
            ThinDashedRows(dc, box, wedge, figure, pat, figure == Figure::Pie && arcWedge ? &radii : nullptr, dc.spans,
                           opaqueGaps ? &gaps : nullptr);
        }
    } else {
        WideDashedRuns(dc, box, wedge, pat, dc.spans);
        // The fill: the inner ellipse, cut by the wedge for pies.
        if (figure != Figure::Outline) {
            const i64 shrink = i64(p.width) + 1;
            const RECT& c = dc.clip;
            const i64 y0 = std::clamp<i64>(box.t, c.top, c.bottom), y1 = std::clamp<i64>(box.b, c.top, c.bottom);
            for (i64 y = y0; y < y1; ++y) {
                Intervals inner = box.Row(box.A() - shrink, box.B() - shrink, y);
                if (figure == Figure::Pie && arcWedge) inner = Intersect(inner, wedge->Row(y));
                EmitRow(dc.spans2, static_cast<int>(y), inner);
            }
        }
    }
    if (figure == Figure::Pie) {
        // The radii, straight strokes that take up the pattern where the arc
        // leaves it: from the arc's end to the centre and out to its start
        // (a full pie has the one radius back from its start).
        if (arcWedge) {
            if (!thin) {
                const DevPoint path[3] = {endPoint, centre, startPoint};
                StrokeSpans(p, path, 3, false, dc.clip, dc.spans, nullptr, arcLen);
            }
        } else {
            const DevPoint path[2] = {startPoint, centre};
            StrokeSpans(p, path, 2, false, dc.clip, dc.spans, opaqueGaps ? &gaps : nullptr, arcLen);
        }
    }
    if (FastPathsEnabled() && IgnoresDestination(dc.rop2)) {
        // Painted over one another, the fill, the gaps and the dashes end
        // as if each pixel were painted once by the last of them.
        PaintSpans(brush, dc.clip, dc.spans2.data(), dc.spans2.size());
        PaintSpans(SolidPaint(dc, ToPixel(dc.bkColor), dc.rop2), dc.clip, gaps.data(), gaps.size());
        PaintSpans(pen, dc.clip, dc.spans.data(), dc.spans.size());
        return;
    }
    // Each pixel once: the dashes, then the gaps they leave (opaque), then
    // the fill where neither is.
    if (!IsNormalized(dc.spans)) Normalize(dc.spans);
    PaintSpans(pen, dc.clip, dc.spans.data(), dc.spans.size());
    if (!gaps.empty()) {
        Normalize(gaps);
        Subtract(gaps, dc.spans, dc.spans3);
        PaintSpans(SolidPaint(dc, ToPixel(dc.bkColor), dc.rop2), dc.clip, dc.spans3.data(), dc.spans3.size());
        dc.spans.insert(dc.spans.end(), dc.spans3.begin(), dc.spans3.end());
        Normalize(dc.spans);
    }
    if (!dc.spans2.empty()) {
        Normalize(dc.spans2);
        Subtract(dc.spans2, dc.spans, dc.spans3);
        PaintSpans(brush, dc.clip, dc.spans3.data(), dc.spans3.size());
    }
}

}  // namespace plat::gdi::raster
