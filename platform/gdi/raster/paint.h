// What a primitive paints with, decided once before its loops run.
//
// A Paint holds the resolved colours of a pen or brush (solid colour, hatch
// or 8 x 8 pattern with the context's text and background colours, colour
// tile), the mix mode, and the one span routine that paints a clipped run of
// a row. The routine is taken from the table of fast paths when one matches
// (solid copy, solid mix, pattern copy ...) and is otherwise the general
// reference routine, which handles every case pixel by pixel. Tests switch the
// fast paths off to compare both.
#pragma once

#include <cstdint>

#include "gdi/dc.h"
#include "gdi/raster/fast_paths.h"

namespace plat::gdi::raster {

struct Paint;
using SpanFn = void (*)(const Paint& paint, int y, int x0, int x1);

struct Paint {
    SpanFn span = nullptr;
    const char* name = "";  // the routine chosen, for diagnostics
    std::uint32_t* pixels = nullptr;
    std::ptrdiff_t stride = 0;
    int rop = R2_COPYPEN;
    bool nothing = false;  // a null pen or brush: nothing is painted

    // Solid colour, and its mix constants: d' = (d & mixAnd) ^ mixXor.
    bool solid = true;
    std::uint32_t color = 0;
    std::uint32_t mixAnd = 0, mixXor = 0;

    // 8 x 8 two-colour cell (hatches, monochrome patterns): bit (7 - x % 8)
    // of mono[y % 8] selects `fg`, a clear bit `bg` (or nothing when
    // `bgSkip`). Cells are aligned to device pixel (0, 0).
    const std::uint8_t* mono = nullptr;
    std::uint32_t fg = 0, bg = 0;
    bool bgSkip = false;

    // Colour tile (pattern brushes from colour bitmaps). Entries 0xFF000000
    // and 0xFE000000 stand for the text and background colours.
    const std::uint32_t* tile = nullptr;
    int tileW = 0, tileH = 0;
    bool tileMarkers = false;

    std::uint32_t* Row(int y) const { return pixels + y * stride; }
    // Paints [x0, x1) of row y; the caller has clipped the run.
    void Run(int y, int x0, int x1) const { span(*this, y, x0, x1); }
};

// The paint of a brush in `dc` under mix mode `rop` (FillRect passes
// R2_COPYPEN: it ignores the context's mix).
Paint BrushPaint(const DeviceContext& dc, const Brush& brush, int rop);
// A single colour under `rop`.
Paint SolidPaint(const DeviceContext& dc, std::uint32_t pixel, int rop);

// Mix modes whose result does not depend on the destination: painting a pixel
// twice gives what painting it once gives, so overlapping spans need no merge.
inline bool IgnoresDestination(int rop) {
    return rop == R2_COPYPEN || rop == R2_BLACK || rop == R2_WHITE || rop == R2_NOTCOPYPEN;
}

// The general per-pixel routine (the reference for every fast path).
void GeneralSpan(const Paint& paint, int y, int x0, int x1);

// Paints span lists: clipped against `clip`.
void PaintSpans(const Paint& paint, const RECT& clip, const Span* spans, std::size_t count);

}  // namespace plat::gdi::raster
