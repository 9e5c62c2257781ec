// The fonts bundled with a program built for the browser, in the module's
// file system under /fonts: the faces the desktop finds through fontconfig,
// with the names the desktop's configuration binds to them.
#pragma once

#include <string>

#include "gdi/text/font_match.h"

namespace plat::gdi::text {

// The bundled font for `family` (honoured when it or a name bound to it is
// bundled), otherwise for the generic family ("serif", "sans-serif",
// "monospace", "cursive", "fantasy"), in the nearest style to `weight` and
// `italic`. `genericItalic`: the generic stands in for a slanted face.
MatchedFont MatchBundledFont(const std::string& family, int weight, bool italic, const char* generic,
                             bool genericItalic);

}  // namespace plat::gdi::text
