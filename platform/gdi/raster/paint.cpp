// Span painting: the general reference routine and the table of fast paths.
#include "gdi/raster/paint.h"

#include <algorithm>
#include <atomic>

#include "gdi/raster/span_ops.h"

namespace plat::gdi::raster {

namespace {

std::atomic<bool> g_fastPaths{true};

inline std::uint32_t ResolveTile(const Paint& p, std::uint32_t t) {
    if (!p.tileMarkers) return t;
    if (t == 0xFF000000u) return p.fg;
    if (t == 0xFE000000u) return p.bg;
    return t;
}

// ---- fast paths, named for what they specialise ----

// Solid colour copied: the plain fill every bar and clear ends in.
void SolidCopySpan(const Paint& p, int y, int x0, int x1) {
    FillPixels(p.Row(y) + x0, static_cast<std::size_t>(x1 - x0), p.color);
}

// Solid colour under any other mix mode (XOR and the rest).
void SolidMixSpan(const Paint& p, int y, int x0, int x1) {
    AndXorPixels(p.Row(y) + x0, static_cast<std::size_t>(x1 - x0), p.mixAnd, p.mixXor);
}

// Two-colour 8 x 8 cell copied with both colours (patterns, opaque hatches).
void MonoCopySpan(const Paint& p, int y, int x0, int x1) {
    const unsigned bits = p.mono[y & 7];
    std::uint32_t cell[8];
    for (int i = 0; i < 8; ++i) cell[i] = ((bits >> (7 - i)) & 1) ? p.fg : p.bg;
    std::uint32_t* row = p.Row(y);
    int x = x0;
    for (; x < x1 && (x & 7); ++x) row[x] = cell[x & 7];
    for (; x + 8 <= x1; x += 8) {
        for (int i = 0; i < 8; ++i) row[x + i] = cell[i];
    }
    for (; x < x1; ++x) row[x] = cell[x & 7];
}

// Hatch lines copied, gaps left alone (transparent background).
void MonoCopyTransparentSpan(const Paint& p, int y, int x0, int x1) {
    const unsigned bits = p.mono[y & 7];
    if (!bits) return;
    std::uint32_t* row = p.Row(y);
    for (int x = x0; x < x1; ++x) {
        if ((bits >> (7 - (x & 7))) & 1) row[x] = p.fg;
    }
}

// Colour tile copied.
void TileCopySpan(const Paint& p, int y, int x0, int x1) {
    const std::uint32_t* trow = p.tile + static_cast<std::ptrdiff_t>(y % p.tileH) * p.tileW;
    std::uint32_t* row = p.Row(y);
    int tx = x0 % p.tileW;
    for (int x = x0; x < x1; ++x) {
        row[x] = ResolveTile(p, trow[tx]);
        if (++tx == p.tileW) tx = 0;
    }
}

void NothingSpan(const Paint&, int, int, int) {}

void ChooseSpan(Paint& p) {
    p.span = GeneralSpan;
    p.name = "general";
    if (p.nothing) {
        p.span = NothingSpan;
        p.name = "nothing";
        return;
    }
    if (!g_fastPaths.load(std::memory_order_relaxed)) return;
    if (p.solid) {
        if (p.rop == R2_COPYPEN) {
            p.span = SolidCopySpan;
            p.name = "solid_copy";
        } else if (p.rop == R2_NOP) {
            p.span = NothingSpan;
            p.name = "nothing";
        } else {
            p.span = SolidMixSpan;
            p.name = "solid_mix";
        }
    } else if (p.rop == R2_COPYPEN && p.mono) {
        p.span = p.bgSkip ? MonoCopyTransparentSpan : MonoCopySpan;
        p.name = p.bgSkip ? "mono_copy_transparent" : "mono_copy";
    } else if (p.rop == R2_COPYPEN && p.tile) {
        p.span = TileCopySpan;
        p.name = "tile_copy";
    }
}

}  // namespace

void SetFastPathsEnabled(bool enabled) {
    g_fastPaths.store(enabled, std::memory_order_relaxed);
}
bool FastPathsEnabled() {
    return g_fastPaths.load(std::memory_order_relaxed);
}

// The reference: every pixel takes its source colour from the paint's solid
// colour, cell or tile and is combined with the destination by the mix mode.
void GeneralSpan(const Paint& p, int y, int x0, int x1) {
    std::uint32_t* row = p.Row(y);
    for (int x = x0; x < x1; ++x) {
        std::uint32_t src;
        if (p.solid) {
            src = p.color;
        } else if (p.mono) {
            if ((p.mono[y & 7] >> (7 - (x & 7))) & 1) {
                src = p.fg;
            } else if (p.bgSkip) {
                continue;
            } else {
                src = p.bg;
            }
        } else {
            src = ResolveTile(p, p.tile[static_cast<std::ptrdiff_t>(y % p.tileH) * p.tileW + x % p.tileW]);
        }
        row[x] = Mix(p.rop, src, row[x]);
    }
}

Paint SolidPaint(const DeviceContext& dc, std::uint32_t pixel, int rop) {
    Paint p;
    p.pixels = dc.surface.pixels;
    p.stride = dc.surface.stride;
    p.rop = rop;
    p.solid = true;
    p.color = pixel & 0x00FFFFFFu;
    MixConstants(rop, p.color, p.mixAnd, p.mixXor);
    ChooseSpan(p);
    return p;
}

Paint BrushPaint(const DeviceContext& dc, const Brush& brush, int rop) {
    Paint p;
    p.pixels = dc.surface.pixels;
    p.stride = dc.surface.stride;
    p.rop = rop;
    switch (brush.style) {
        case BS_SOLID:
            p.solid = true;
            p.color = ToPixel(brush.color);
            MixConstants(rop, p.color, p.mixAnd, p.mixXor);
            break;
        case BS_HATCHED:
            p.solid = false;
            p.mono = brush.mono;
            p.fg = ToPixel(brush.color);
            p.bg = ToPixel(dc.bkColor);
            p.bgSkip = dc.bkMode == TRANSPARENT;
            break;
        case BS_PATTERN:
            p.solid = false;
            p.fg = ToPixel(dc.textColor);
            p.bg = ToPixel(dc.bkColor);
            if (brush.monoPattern) {
                p.mono = brush.mono;
            } else if (!brush.tile.empty()) {
                p.tile = brush.tile.data();
                p.tileW = brush.tileW;
                p.tileH = brush.tileH;
                p.tileMarkers = true;
            } else {
                p.nothing = true;
            }
            break;
        default:
            p.nothing = true;
            break;
    }
    ChooseSpan(p);
    return p;
}

void PaintSpans(const Paint& paint, const RECT& clip, const Span* spans, std::size_t count) {
    if (paint.nothing) return;
    const int top = clip.top, bottom = clip.bottom, left = clip.left, right = clip.right;
    // A solid copy is filled here rather than through the routine's pointer:
    // the spans of strokes and their caps are mostly a few pixels long.
    // (Its pixels, stride and colour held apart: stores into the page could
    // otherwise reach them, as far as the compiler knows.)
    const bool copy = paint.span == SolidCopySpan;
    std::uint32_t* const pixels = paint.pixels;
    const std::ptrdiff_t stride = paint.stride;
    const std::uint32_t color = paint.color;
    for (std::size_t i = 0; i < count; ++i) {
        const Span& s = spans[i];
        if (s.y < top || s.y >= bottom) continue;
        const int x0 = std::max(s.x0, left);
        const int x1 = std::min(s.x1, right);
        if (x0 >= x1) continue;
        if (copy) {
            FillPixels(pixels + static_cast<std::ptrdiff_t>(s.y) * stride + x0, static_cast<std::size_t>(x1 - x0),
                       color);
        } else {
            paint.Run(s.y, x0, x1);
        }
    }
}

}  // namespace plat::gdi::raster
