// X errors that must not end the program (see x11_errors.cpp).
#pragma once

namespace plat::display::sdl {

// Call once the video subsystem runs on X; does nothing elsewhere.
void TolerateLateWakeups();

}  // namespace plat::display::sdl
