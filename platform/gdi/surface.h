// A device context that draws on pixel memory owned by someone else.
//
// The windowing service keeps each window's screen as a plain pixel buffer
// (what the display shows); GetDC and BeginPaint hand out device contexts made
// here on that buffer. Pixels are one uint32_t each: blue in the low byte, then
// green, red and an unused byte, the layout of pages, image blocks and DIB rows.
#pragma once

#include <cstdint>

#include "plat/types.h"

namespace plat::gdi {

struct PixelSurface {
    std::uint32_t* pixels;  // first pixel of the top row
    int width;
    int height;
    int stride;  // pixels from one row to the next
};

// A device context drawing on `surface`, with the defaults of a fresh device
// context. The memory must outlive the context.
HDC CreateSurfaceDC(const PixelSurface& surface);
// Frees a context made by CreateSurfaceDC (not the memory it draws on).
void DeleteSurfaceDC(HDC dc);
// Restricts drawing through `dc` to `clip` (device coordinates, right and bottom
// exclusive), as BeginPaint does for the area being painted; null removes it.
void SetSurfaceDCPaintClip(HDC dc, const RECT* clip);

}  // namespace plat::gdi
