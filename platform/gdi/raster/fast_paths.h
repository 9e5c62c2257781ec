// The switch between the rasterizer's fast paths and its general reference
// path. Tests draw the same scene both ways and compare; nothing else turns
// the fast paths off.
#pragma once

namespace plat::gdi::raster {

// Fast paths on (the default) or off (every span goes through the general
// routine and no primitive takes a shortcut).
void SetFastPathsEnabled(bool enabled);
bool FastPathsEnabled();

}  // namespace plat::gdi::raster
