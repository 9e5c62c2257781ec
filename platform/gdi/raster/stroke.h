// Strokes: the pixels a pen lights along a polyline.
//
// Width-1 pens step along each segment one pixel per step of the major axis
// (the pixel nearest the ideal line; ties go to the top or the left pixel).
// Dash tables count in those steps, continue across the vertices of one call
// and restart at its first point. With square or round caps a dash of n
// steps lights n + 1 pixels and a gap of n leaves n - 1 unlit; flat caps and
// cosmetic pens light n and leave n. Cosmetic pens leave out the last point
// of each segment. Wider pens are polygons (dash pieces with their caps, and
// joins at the vertices) sampled at pixel centres.
#pragma once

#include <cstdint>
#include <vector>

#include "gdi/dc.h"

namespace plat::gdi::raster {

struct Paint;

// Which positions along a stroke are lit by a pen's dash table.
class DashPattern {
  public:
    // `closedCaps`: dashes include their end step (square and round caps).
    void Init(const Pen& pen, bool closedCaps);
    bool Solid() const { return solid_; }
    bool Lit(std::int64_t position) const;
    // The first lit position at or after p, the last at or before p, and the
    // last position of the lit run through p (p lit). Positions are >= 0;
    // PrevLit may answer a negative one when none lies before p. Each costs
    // one pass over the table, whatever the distances.
    std::int64_t NextLit(std::int64_t p) const;
    std::int64_t PrevLit(std::int64_t p) const;
    std::int64_t RunEnd(std::int64_t p) const;
    // Masks of positions [0, count): all ones where lit, zero where not.
    void LitMasks(std::int64_t count, std::uint32_t* out) const;
    // The most unlit positions in a row.
    std::uint64_t LongestGap() const { return longestGap_; }

  private:
    bool solid_ = true;
    bool closedCaps_ = true;
    std::uint64_t period_ = 0;
    // Held inline, so that a stroke allocates nothing. A pen's table has at
    // most DashList::kMax entries, half of them dashes.
    static constexpr std::size_t kMaxDashes = DashList::kMax / 2;
    static constexpr std::uint64_t kLitBits = 4096;
    bool table_ = false;                    // litBits_ holds the period (short periods)
    std::uint64_t litBits_[kLitBits / 64];  // bit s: step s of the period is lit (only the period's words are set)
    std::size_t dashCount_ = 0;
    std::uint64_t starts_[kMaxDashes];   // dash start positions within a period
    std::uint64_t lengths_[kMaxDashes];  // and their lengths
    // The lit positions of a period as sorted, separate runs [from, to);
    // `wraps_`: the last run ends at the period's end and the first starts
    // at 0, so they join across periods.
    std::size_t runCount_ = 0;
    std::uint64_t runFrom_[kMaxDashes + 1];
    std::uint64_t runTo_[kMaxDashes + 1];
    bool wraps_ = false;
    std::uint64_t longestGap_ = 0;
};

// Collects the pixels of a stroke through device points pts[0 .. n) (closed:
// back to the first point) as spans in `out` (not normalised). Pixels in the
// gaps of a cosmetic styled pen drawn in opaque mode go to `gaps` when given.
// Only pixels within `clip` are produced, and only the part of each segment
// near the clip is worked on. The dash pattern starts at position
// `dashStart` (0: a dash begins at the first point).
void StrokeSpans(const Pen& pen, const DevPoint* pts, int n, bool closed, const RECT& clip, std::vector<Span>& out,
                 std::vector<Span>* gaps, std::int64_t dashStart = 0);

// Whether the pen is drawn as a width-1 stroke.
inline bool ThinPen(const Pen& pen) {
    return !pen.geometric || pen.width <= 1;
}

// Whether a pen drawn with square or round caps lights every step: no dash
// table, or one whose gaps are all covered by the caps.
bool SolidWithCaps(const Pen& pen);
// Whether the pen's dash table leaves any step unlit, as DashPattern finds
// (`closedCaps`: dashes include their end step), without building the table.
bool HasGaps(const Pen& pen, bool closedCaps);

// Raster helpers shared with the filled shapes (double coordinates, pixel
// centres at integers, sampled half-open: left and top edges inside).
void ConvexSpans(const double* xs, const double* ys, int n, const RECT& clip, std::vector<Span>& out);
// One solid wide segment without round caps: a single convex quadrilateral,
// painted row by row as it is found. False (nothing painted) when the pen
// needs the general stroke.
bool PaintSimpleWideSegment(const Pen& pen, const DevPoint& a, const DevPoint& b, const RECT& clip, const Paint& paint);
// A square (or round, by the cap) end of a wide stroke at (x, y), turned
// with the stroke's direction (dx, dy), of unit length.
void CapSpans(double x, double y, double dx, double dy, double hw, DWORD cap, const RECT& clip, std::vector<Span>& out);
void DiscSpans(double cx, double cy, double r, const RECT& clip, std::vector<Span>& out);

}  // namespace plat::gdi::raster
