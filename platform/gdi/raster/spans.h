// Span lists and small per-row interval sets.
//
// A span list is normalised when it is sorted by row, then by start, and no
// two spans of a row overlap or touch. Shapes whose parts may overlap (wide
// strokes, joins, outline and fill) are collected as raw spans, normalised,
// and painted once, so every pixel of a primitive is painted exactly once
// whatever the mix mode.
#pragma once

#include <vector>

#include "gdi/dc.h"

namespace plat::gdi::raster {

// Sorts and merges `v` in place (it becomes normalised).
void Normalize(std::vector<Span>& v);
// Debug check of the invariant above.
bool IsNormalized(const std::vector<Span>& v);
// out = a minus b; a and b normalised, out normalised (cleared first).
void Subtract(const std::vector<Span>& a, const std::vector<Span>& b, std::vector<Span>& out);

// Appends pixels as runs: consecutive pixels of one row (walked either way)
// become one span.
class RunWriter {
  public:
    explicit RunWriter(std::vector<Span>& out) : out_(out) {}
    ~RunWriter() { Flush(); }
    void Pixel(int x, int y) {
        if (open_ && y == cur_.y) {
            if (x == cur_.x1) {
                ++cur_.x1;
                return;
            }
            if (x == cur_.x0 - 1) {
                --cur_.x0;
                return;
            }
        }
        Flush();
        cur_ = Span{y, x, x + 1};
        open_ = true;
    }
    void Flush() {
        if (open_) out_.push_back(cur_);
        open_ = false;
    }

  private:
    std::vector<Span>& out_;
    Span cur_{0, 0, 0};
    bool open_ = false;
};

// Up to eight disjoint half-open intervals of one row, in ascending order.
struct Intervals {
    int n = 0;
    int a[8];
    int b[8];
    void Add(int x0, int x1) {
        if (x0 < x1 && n < 8) {
            a[n] = x0;
            b[n] = x1;
            ++n;
        }
    }
    bool Empty() const { return n == 0; }
};

Intervals Intersect(const Intervals& p, const Intervals& q);
Intervals Minus(const Intervals& p, const Intervals& q);
// Each interval shrunk by one pixel at both ends.
Intervals Erode(const Intervals& p);
// Sorted union of possibly overlapping intervals.
Intervals Union(const Intervals& p);

}  // namespace plat::gdi::raster
