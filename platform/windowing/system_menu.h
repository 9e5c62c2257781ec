// The window menu (system_menu.cpp), opened by the default window procedure.
#pragma once

#include <vector>

#include "plat/testing.h"
#include "plat/types.h"

namespace plat::win {

// What the window menu of `hwnd` lists: the window's own entries, then the
// entries appended to it.
std::vector<testing::MenuEntry> SystemMenuOf(HWND hwnd);
// Opens the window menu with its top-left corner at screen point `at` (on the
// window's thread) and posts the chosen entry to the window as WM_SYSCOMMAND.
// From the keyboard the first entry starts highlighted.
void TrackSystemMenu(HWND hwnd, POINT at, bool byKeyboard);
// The Move entry, on the window's thread: the arrow keys move the window ten
// pixels at a time until Enter or a click (where it stands) or Escape (back
// where it started). Nothing where the display cannot move windows.
void MoveWithKeys(HWND hwnd);

}  // namespace plat::win
