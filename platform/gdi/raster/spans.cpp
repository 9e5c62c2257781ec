// Span list normalisation and subtraction, and per-row interval arithmetic.
#include "gdi/raster/spans.h"

#include <algorithm>

namespace plat::gdi::raster {

namespace {

// Spans bucketed by row (a counting sort), then each row's few spans ordered
// by start: cheaper than a comparison sort of the whole list, as most rows of
// a stroke or figure hold one to four spans.
void SortSpans(std::vector<Span>& v, std::vector<Span>& tmp, std::vector<int>& counts) {
    // Normalize returns early on an empty list, so v[0] exists here.
    int ymin = v[0].y, ymax = v[0].y;
    for (const Span& s : v) {
        ymin = std::min(ymin, s.y);
        ymax = std::max(ymax, s.y);
    }
    const std::size_t rows = static_cast<std::size_t>(ymax - ymin) + 1;
    // When rows are sparse the count array would outgrow the data, so a comparison sort is used
    // instead: 10 spans over 200 rows gives 200 > 104, and std::sort runs.
    if (rows > 4 * v.size() + 64) {
        std::sort(v.begin(), v.end(),
                  [](const Span& p, const Span& q) { return p.y != q.y ? p.y < q.y : p.x0 < q.x0; });
        return;
    }
    counts.assign(rows + 1, 0);
    // counts[r + 1] first holds row r's size; the prefix sum makes counts[r] row r's first slot,
    // and the scatter keeps input order within a row.
    for (const Span& s : v) ++counts[static_cast<std::size_t>(s.y - ymin) + 1];
    for (std::size_t i = 1; i <= rows; ++i) counts[i] += counts[i - 1];
    tmp.resize(v.size());
    for (const Span& s : v) tmp[static_cast<std::size_t>(counts[static_cast<std::size_t>(s.y - ymin)]++)] = s;
    v.swap(tmp);
    // Rows are now contiguous; order each row by start.
    std::size_t i = 0;
    while (i < v.size()) {
        std::size_t j = i + 1;
        while (j < v.size() && v[j].y == v[i].y) ++j;
        // Rows of more than 16 spans use std::sort; shorter ones are insertion-sorted in place.
        if (j - i > 16) {
            std::sort(v.begin() + static_cast<std::ptrdiff_t>(i), v.begin() + static_cast<std::ptrdiff_t>(j),
                      [](const Span& p, const Span& q) { return p.x0 < q.x0; });
            i = j;
            continue;
        }
        for (std::size_t k = i + 1; k < j; ++k) {
            const Span s = v[k];
            std::size_t m = k;
            for (; m > i && v[m - 1].x0 > s.x0; --m) v[m] = v[m - 1];
            v[m] = s;
        }
        i = j;
    }
}

}  // namespace

void Normalize(std::vector<Span>& v) {
    if (v.empty()) return;
    // thread_local scratch keeps its capacity between calls, so repeated normalisation reuses
    // storage without threads sharing it.
    thread_local std::vector<Span> tmp;
    thread_local std::vector<int> counts;
    SortSpans(v, tmp, counts);
    std::size_t out = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const Span& s = v[i];
        // Empty or reversed spans are dropped. A span starting at or before the previous end on
        // its row joins it, so touching spans merge: [2,5) and [5,8) become [2,8).
        if (s.x0 >= s.x1) continue;
        if (out > 0 && v[out - 1].y == s.y && s.x0 <= v[out - 1].x1) {
            v[out - 1].x1 = std::max(v[out - 1].x1, s.x1);
        } else {
            v[out++] = s;
        }
    }
    v.resize(out);
}

bool IsNormalized(const std::vector<Span>& v) {
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (v[i].x0 >= v[i].x1) return false;
        if (i > 0) {
            const Span& p = v[i - 1];
            if (p.y > v[i].y || (p.y == v[i].y && p.x1 >= v[i].x0)) return false;
        }
    }
    return true;
}

void Subtract(const std::vector<Span>& a, const std::vector<Span>& b, std::vector<Span>& out) {
    out.clear();
    std::size_t j = 0;
    for (const Span& s : a) {
        while (j < b.size() && (b[j].y < s.y || (b[j].y == s.y && b[j].x1 <= s.x0))) ++j;
        int x = s.x0;
        std::size_t k = j;
        // x is the first pixel of s not yet covered; each gap before a b span is emitted. For s =
        // [0,10) with b spans [2,4) and [6,12), out gets [0,2) and [4,6), and x ends at 12.
        while (k < b.size() && b[k].y == s.y && b[k].x0 < s.x1) {
            if (b[k].x0 > x) out.push_back(Span{s.y, x, b[k].x0});
            x = std::max(x, b[k].x1);
            ++k;
        }
        if (x < s.x1) out.push_back(Span{s.y, x, s.x1});
    }
}

Intervals Intersect(const Intervals& p, const Intervals& q) {
    Intervals r;
    if (p.n == 1 && q.n == 1) {  // most rows of curved figures
        r.Add(std::max(p.a[0], q.a[0]), std::min(p.b[0], q.b[0]));
        return r;
    }
    for (int i = 0; i < p.n; ++i) {
        for (int j = 0; j < q.n; ++j) r.Add(std::max(p.a[i], q.a[j]), std::min(p.b[i], q.b[j]));
    }
    // Pieces of normalised inputs come out sorted and apart, which the union
    // would leave as they are.
    for (int i = 1; i < r.n; ++i) {
        if (r.a[i] <= r.b[i - 1]) return Union(r);
    }
    return r;
}

Intervals Minus(const Intervals& p, const Intervals& q) {
    Intervals r;
    for (int i = 0; i < p.n; ++i) {
        int x = p.a[i];
        for (int j = 0; j < q.n; ++j) {
            // q pieces wholly outside p's interval are skipped; q ascending keeps x moving
            // forward.
            if (q.b[j] <= x || q.a[j] >= p.b[i]) continue;
            if (q.a[j] > x) r.Add(x, q.a[j]);
            x = std::max(x, q.b[j]);
        }
        r.Add(x, p.b[i]);
    }
    return r;
}

Intervals Erode(const Intervals& p) {
    Intervals r;
    // Intervals two pixels wide or less vanish, since Add rejects x0 >= x1: [3,5) becomes [4,4)
    // and is dropped.
    for (int i = 0; i < p.n; ++i) r.Add(p.a[i] + 1, p.b[i] - 1);
    return r;
}

Intervals Union(const Intervals& p) {
    Intervals s = p;
    // Insertion sort: at most eight entries.
    for (int i = 1; i < s.n; ++i) {
        for (int j = i; j > 0 && s.a[j - 1] > s.a[j]; --j) {
            std::swap(s.a[j - 1], s.a[j]);
            std::swap(s.b[j - 1], s.b[j]);
        }
    }
    Intervals r;
    for (int i = 0; i < s.n; ++i) {
        // After the sort, an entry starting at or before the last merged end extends it, so
        // touching intervals merge too.
        if (r.n > 0 && s.a[i] <= r.b[r.n - 1]) {
            r.b[r.n - 1] = std::max(r.b[r.n - 1], s.b[i]);
        } else {
            r.Add(s.a[i], s.b[i]);
        }
    }
    return r;
}

}  // namespace plat::gdi::raster
