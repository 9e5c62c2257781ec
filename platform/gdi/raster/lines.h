// The stroke painter shared by lines and the outlines of figures.
#pragma once

#include "gdi/dc.h"

namespace plat::gdi::raster {

// Strokes device points pts[0 .. n) (closed: back to the first) with the
// context's pen and mix mode, painting every pixel of the stroke once.
void DrawStroke(DeviceContext& dc, const DevPoint* dev, int n, bool closed);

// The shortcut for solid width-1 pens under a mix that ignores the
// destination: each segment painted straight onto the page, as a pixel
// painted twice ends the same. Paint what the outline covers first.
bool DirectThinOutlineApplies(const DeviceContext& dc, int n);
void DirectThinOutline(DeviceContext& dc, const DevPoint* dev, int n, bool closed);

// Logical points moved to device pixels, in the context's point scratch;
// null when the copy cannot be made.
const DevPoint* ToDevice(DeviceContext& dc, const POINT* pts, int n);

}  // namespace plat::gdi::raster
