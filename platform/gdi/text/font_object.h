// The font object behind an HFONT: what the program asked for and the shared
// scaled font that serves it. Device contexts hold it in their font slot; the
// graphics objects module frees it through its virtual destructor.
#pragma once

#include <memory>

#include "gdi/dc.h"
#include "gdi/text/font.h"

namespace plat::gdi {

struct FontObject : GdiObject {
    FontObject() : GdiObject(ObjectKind::Font) {}
    ~FontObject() override;

    text::FontParams request;
    int orientation = 0;  // recorded; glyphs follow the escapement
    BYTE charSet = 0;
    std::shared_ptr<text::ScaledFont> scaled;  // never null once made
};

}  // namespace plat::gdi
