// Recording a printed page's operations and replaying them band by band (see
// page.h).
#include "printing/page.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "gdi/surface.h"
#include "gdi/text/font_object.h"
#include "plat/gdi.h"

namespace plat::printing {

using gdi::DeviceContext;

namespace {

RECT Intersect(const RECT& a, const RECT& b) {
    // Example: {0,0,10,10} with {5,5,20,20} gives {5,5,10,10}. A disjoint pair gives all zeros, so
    // every empty result compares the same.
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (r.left >= r.right || r.top >= r.bottom) r = RECT{0, 0, 0, 0};
    return r;
}

bool Empty(const RECT& r) {
    return r.left >= r.right || r.top >= r.bottom;
}

RECT Union(const RECT& a, const RECT& b) {
    // An empty rectangle is the identity here, so ink_ starting at {0,0,0,0} does not stretch the
    // ink back to the page's corner.
    if (Empty(a)) return b;
    if (Empty(b)) return a;
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

// Positions and sizes are kept within +-2^29 dots (about 900,000 inches at
// 600 dots per inch), so that a position plus a size never overflows.
LONG Clamp(long long v) {
    return static_cast<LONG>(std::clamp<long long>(v, -(1LL << 29), 1LL << 29));
}

// A rectangle from two corners in any order, kept in a range where sums cannot overflow.
RECT Span(long long x0, long long y0, long long x1, long long y1) {
    // Example: (10,5) and (2,8) give {2,5,10,8}, so mirrored sizes still give a proper rectangle.
    return RECT{Clamp(std::min(x0, x1)), Clamp(std::min(y0, y1)), Clamp(std::max(x0, x1)), Clamp(std::max(y0, y1))};
}

gdi::FontObject* FontOf(const DeviceContext& dc) {
    // Falls back to the stock SYSTEM_FONT when the slot is empty or holds something other than a
    // font.
    if (dc.font && dc.font->kind == gdi::ObjectKind::Font) return static_cast<gdi::FontObject*>(dc.font);
    return static_cast<gdi::FontObject*>(gdi::StockFont(SYSTEM_FONT));
}

// Puts `object` into a context's font or brush slot, holding it for the slot.
template <class T>
void Install(T*& slot, gdi::GdiObject* object) {
    // The new object is held before the old one is released. Skipping the same object keeps it
    // from being released out of its own slot. A null object leaves the slot as it was.
    if (!object || slot == object) return;
    gdi::HoldObject(object);
    gdi::GdiObject* old = slot;
    slot = static_cast<T*>(object);
    gdi::ReleaseObject(old);
}

}  // namespace

PageRecord::~PageRecord() {
    // Releases the holds taken for each kept operation in AddText and AddBlit.
    for (PageOp& op : ops_) {
        gdi::ReleaseObject(op.font);
        gdi::ReleaseObject(op.brush);
    }
}

void PageRecord::Add(PageOp op) {
    // Narrowing by the clip keeps every bounds inside the page, since the clip is the page
    // narrowed further.
    op.bounds = Intersect(op.bounds, op.clip);
    if (Empty(op.bounds)) {
        // A dropped operation is never kept, so its holds are given back here.
        gdi::ReleaseObject(op.font);
        gdi::ReleaseObject(op.brush);
        return;
    }
    ink_ = Union(ink_, op.bounds);
    ops_.push_back(std::move(op));
}

namespace {

// The page's clip for a context: the page, narrowed by its clip region.
RECT PageClip(const DeviceContext& dc, int width, int height) {
    RECT page{0, 0, width, height};
    return dc.hasClipRegion ? Intersect(page, dc.clipRegion) : page;
}

void CaptureState(const DeviceContext& dc, PageOp& op) {
    op.textColor = dc.textColor;
    op.bkColor = dc.bkColor;
    op.bkMode = dc.bkMode;
    // TA_UPDATECP is stripped so that replay draws at the stored point, not at the replay
    // context's current position.
    op.textAlign = dc.textAlign & ~TA_UPDATECP;
}

}  // namespace

BOOL PageRecord::AddText(DeviceContext& dc, int x, int y, LPCSTR text, int length) {
    if (length < 0 || (!text && length > 0)) return FALSE;
    gdi::FontObject* font = FontOf(dc);
    const bool updateCP = (dc.textAlign & TA_UPDATECP) != 0;
    // With TA_UPDATECP the current position is the reference and `x`, `y` are ignored.
    const POINT ref = updateCP ? dc.position : POINT{x, y};

    PageOp op;
    op.kind = PageOp::Kind::Text;
    CaptureState(dc, op);
    op.clip = PageClip(dc, width_, height_);
    // The origin is added in 64 bits and then clamped, so an extreme origin cannot overflow.
    op.x = Clamp(static_cast<long long>(ref.x) + dc.origin.x);
    op.y = Clamp(static_cast<long long>(ref.y) + dc.origin.y);
    if (length > 0) op.text.assign(text, static_cast<std::size_t>(length));

    // What the text can cover: its box by the alignment, padded for overhangs,
    // underlines and italics; a square around the point for turned text.
    const gdi::text::FontMetrics& m = font->scaled->metrics();
    const long long cx = font->scaled->Measure(text, length);
    const long long cy = m.height;
    // Example: height 20 gives pad 12.
    const long long pad = cy / 2 + 2;
    long long left = op.x, top = op.y;
    // Escapement is in tenths of a degree, so only multiples of 3600 are upright. Example turned
    // box: cx 100, cy 20, pad 12 gives r = 132, a square 265 dots wide.
    if (font->request.escapement % 3600 != 0) {
        const long long r = cx + cy + pad;
        op.bounds = Span(op.x - r, op.y - r, op.x + r + 1, op.y + r + 1);
    } else {
        // Masking with TA_CENTER isolates the horizontal bits: left (0), right or centre.
        switch (op.textAlign & TA_CENTER) {
            case TA_RIGHT:
                left -= cx;
                break;
            case TA_CENTER:
                left -= cx / 2 + 1;
                break;
            default:
                break;
        }
        // Masking with TA_BASELINE isolates the vertical bits: top (0), bottom or baseline.
        switch (op.textAlign & TA_BASELINE) {
            case TA_BOTTOM:
                top -= cy;
                break;
            case TA_BASELINE:
                top -= m.ascent;
                break;
            default:
                break;
        }
        // Example: upright, top-left at (100,50), cx 80, cy 20, pad 12 gives {88,38,193,82}.
        op.bounds = Span(left - pad, top - pad, left + cx + 1 + pad, top + cy + pad);
    }
    op.font = font;
    // The operation holds the font until the page is destroyed or Add drops it.
    gdi::HoldObject(font);

    if (updateCP) {
        // The position moves exactly as TextOutA moves it on a screen context:
        // let TextOutA do it on a context that draws nowhere.
        std::uint32_t nowhere = 0;
        // A 1×1 surface whose paint clip is set empty: TextOutA can move its position without
        // marking any pixel.
        HDC scratch = gdi::CreateSurfaceDC(gdi::PixelSurface{&nowhere, 1, 1, 1});
        if (scratch) {
            const RECT none{0, 0, 0, 0};
            gdi::SetSurfaceDCPaintClip(scratch, &none);
            DeviceContext* s = gdi::ToDC(scratch);
            // Uses the recorded font so the advance matches the text that was recorded.
            Install(s->font, font);
            s->textAlign = dc.textAlign;
            s->position = dc.position;
            TextOutA(scratch, 0, 0, text, length);
            // If the scratch context cannot be made, the position is left unmoved.
            dc.position = s->position;
            gdi::DeleteSurfaceDC(scratch);
        }
    }
    // The position has already moved even when Add then drops the operation as invisible.
    Add(std::move(op));
    return TRUE;
}

BOOL PageRecord::AddBlit(DeviceContext& dc, int x, int y, int width, int height, DeviceContext* src, int xSrc, int ySrc,
                         int srcWidth, int srcHeight, DWORD rop) {
    // Zero sizes change nothing, so nothing is recorded, yet the call still succeeds.
    if (width == 0 || height == 0 || (src && (srcWidth == 0 || srcHeight == 0))) return TRUE;
    PageOp op;
    op.kind = PageOp::Kind::Blit;
    CaptureState(dc, op);
    op.clip = PageClip(dc, width_, height_);
    op.rop = rop;
    op.x = Clamp(static_cast<long long>(x) + dc.origin.x);
    op.y = Clamp(static_cast<long long>(y) + dc.origin.y);
    op.width = Clamp(width);
    op.height = Clamp(height);
    // Signed sizes are added as they are, and Span puts the corners in order.
    op.bounds = Span(op.x, op.y, static_cast<long long>(op.x) + op.width, static_cast<long long>(op.y) + op.height);

    if (src) {
        // Keep only the part of the source the transfer reads; pixels outside
        // the source surface stay missing, as they would be on the screen.
        const long long sx = static_cast<long long>(xSrc) + src->origin.x;
        const long long sy = static_cast<long long>(ySrc) + src->origin.y;
        const long long sx0 = std::min(sx, sx + srcWidth), sx1 = std::max(sx, sx + srcWidth);
        const long long sy0 = std::min(sy, sy + srcHeight), sy1 = std::max(sy, sy + srcHeight);
        const bool readable = !src->device;  // another printer has no pixels to give
        // Clips the read area to the surface. Example: sx -10, srcWidth 50, width 30 gives columns
        // 0 to 30, sourceWidth 30 and srcX -10.
        const long long cx0 = std::max(sx0, 0LL), cx1 = std::min<long long>(sx1, src->surface.width);
        const long long cy0 = std::max(sy0, 0LL), cy1 = std::min<long long>(sy1, src->surface.height);
        // With nothing readable no operation is recorded, so the destination keeps what it had.
        if (!readable || cx0 >= cx1 || cy0 >= cy1) return TRUE;  // nothing to copy: nothing changes
        op.hasSource = true;
        op.sourceWidth = static_cast<int>(cx1 - cx0);
        op.sourceHeight = static_cast<int>(cy1 - cy0);
        op.source.resize(static_cast<std::size_t>(op.sourceWidth) * static_cast<std::size_t>(op.sourceHeight));
        for (int row = 0; row < op.sourceHeight; ++row) {
            std::memcpy(&op.source[static_cast<std::size_t>(row) * op.sourceWidth],
                        src->Row(static_cast<int>(cy0) + row) + cx0,
                        static_cast<std::size_t>(op.sourceWidth) * sizeof(std::uint32_t));
        }
        // The origin is made relative to the copied part. It can be negative, so replay against
        // the smaller surface reads the same pixels.
        op.srcX = static_cast<int>(sx - cx0);
        op.srcY = static_cast<int>(sy - cy0);
        op.srcWidth = srcWidth;
        op.srcHeight = srcHeight;
    }
    // A brush is held only when the context has one.
    if (dc.brush) {
        op.brush = dc.brush;
        gdi::HoldObject(op.brush);
    }
    Add(std::move(op));
    return TRUE;
}

void PageRecord::Render(const RECT& band, std::uint32_t* pixels, int stride) const {
    const int w = band.right - band.left, h = band.bottom - band.top;
    if (w <= 0 || h <= 0) return;
    // Every row is first filled with white paper, stepping by `stride` and not by the band's
    // width.
    for (int row = 0; row < h; ++row) std::fill_n(pixels + static_cast<std::ptrdiff_t>(row) * stride, w, 0x00FFFFFFu);
    HDC target = gdi::CreateSurfaceDC(gdi::PixelSurface{pixels, w, h, stride});
    if (!target) return;
    DeviceContext* dc = gdi::ToDC(target);
    // The viewport shifts page coordinates so the band's corner lands on the buffer's first pixel.
    SetViewportOrgEx(target, -band.left, -band.top, nullptr);
    for (const PageOp& op : ops_) {
        if (Empty(Intersect(op.bounds, band))) continue;
        dc->hasClipRegion = true;
        // The recorded clip gets the same shift by the band's corner as the drawing coordinates.
        dc->clipRegion = RECT{op.clip.left - band.left, op.clip.top - band.top, op.clip.right - band.left,
                              op.clip.bottom - band.top};
        dc->UpdateClip();
        dc->textColor = op.textColor;
        dc->bkColor = op.bkColor;
        dc->bkMode = op.bkMode;
        dc->textAlign = op.textAlign;
        // State is set again for each operation, since earlier ones left theirs in the context.
        Install(dc->font, op.font);
        Install(dc->brush, op.brush);
        if (op.kind == PageOp::Kind::Text) {
            TextOutA(target, op.x, op.y, op.text.data(), static_cast<int>(op.text.size()));
        } else if (op.hasSource) {
            auto* source = const_cast<std::uint32_t*>(op.source.data());
            // Wraps the operation's copied pixels, whose row stride is their width.
            HDC from = gdi::CreateSurfaceDC(gdi::PixelSurface{source, op.sourceWidth, op.sourceHeight, op.sourceWidth});
            if (from) {
                StretchBlt(target, op.x, op.y, op.width, op.height, from, op.srcX, op.srcY, op.srcWidth, op.srcHeight,
                           op.rop);
                gdi::DeleteSurfaceDC(from);
            }
        } else {
            StretchBlt(target, op.x, op.y, op.width, op.height, nullptr, 0, 0, 0, 0, op.rop);
        }
    }
    gdi::DeleteSurfaceDC(target);
}

bool PageRecord::RenderRows(const RECT& area, int bandRows,
                            const std::function<bool(const std::uint32_t*)>& emit) const {
    const int w = area.right - area.left;
    if (w <= 0 || area.bottom <= area.top) return true;
    // The default aims at about 4 MB per band. Example: width 5000 gives 4194304 / 20000 = 209
    // rows.
    if (bandRows <= 0) bandRows = std::max(1, (4 << 20) / (w * 4));
    // A band never has more rows than the area.
    bandRows = std::min<long>(bandRows, area.bottom - area.top);
    std::vector<std::uint32_t> band;
    try {
        band.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(bandRows));
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The band buffer is reused for each band, and the last band may be shorter.
    for (LONG top = area.top; top < area.bottom; top += bandRows) {
        const RECT rows{area.left, top, area.right, std::min<LONG>(top + bandRows, area.bottom)};
        Render(rows, band.data(), w);
        for (LONG y = rows.top; y < rows.bottom; ++y) {
            // Rows go out top to bottom, and a false answer stops rendering at once.
            if (!emit(band.data() + static_cast<std::size_t>(y - rows.top) * w)) return false;
        }
    }
    return true;
}

}  // namespace plat::printing
