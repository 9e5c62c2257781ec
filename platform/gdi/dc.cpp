// Device contexts: memory and surface contexts, their attributes, coordinate
// mapping, current position, object selection and clipping.
#include "gdi/dc.h"

#include <algorithm>
#include <mutex>

#include "gdi/raster/span_ops.h"

namespace plat::gdi {

namespace {

// Freed contexts are kept for reuse rather than returned to the heap, so a
// stale HDC always points at readable memory whose magic says it is dead.
std::mutex& FreeListMutex() {
    // A function-local static, so it is built on first use whatever order other files' statics are
    // built in. NewDC and FreeDC both take it before touching the free list.
    static std::mutex m;
    return m;
}
std::vector<DeviceContext*>& FreeList() {
    // Never destroyed, so the kept contexts stay reachable to the very end.
    static auto* v = new std::vector<DeviceContext*>();
    return *v;
}

// The 1 x 1 monochrome bitmap every memory context starts with.
Bitmap* DefaultBitmap() {
    // Built once, on the first call, by the initializer lambda of a static. Every memory context
    // shares this one object. SelectObject never marks it selectedInto, and selecting it points
    // the surface back at the context's own defaultPixel.
    static Bitmap* b = [] {
        auto* bm = static_cast<Bitmap*>(RegisterObject(new Bitmap()));
        bm->width = 1;
        bm->height = 1;
        bm->bitsPixel = 1;
        // The single one-bit row is padded to two bytes, so raw holds exactly one padded row with
        // every bit set.
        bm->widthBytes = 2;
        bm->raw.assign(2, 0xFF);
        bm->stock = true;
        return bm;
    }();
    return b;
}

// Reuses a freed context when one is kept. It runs the old destructor and then placement new in
// the same memory, so the HDC value comes back with every field reset to what the constructor
// gives. The constructor runs while the free-list lock is held.
DeviceContext* NewDC() {
    {
        std::lock_guard<std::mutex> lock(FreeListMutex());
        if (!FreeList().empty()) {
            DeviceContext* dc = FreeList().back();
            FreeList().pop_back();
            // Ends the dead object's lifetime before rebuilding it, so its members' destructors
            // run exactly once.
            dc->~DeviceContext();
            return new (dc) DeviceContext();
        }
    }
    return new DeviceContext();
}

// Releases everything the context holds, then zeroes magic and parks the memory on the free list
// instead of deleting it. The pointers are nulled so the reset in NewDC finds nothing still held.
void FreeDC(DeviceContext* dc) {
    delete dc->device;  // first: it may still hold objects the context lends it
    dc->device = nullptr;
    ReleaseObject(dc->pen);
    ReleaseObject(dc->brush);
    ReleaseObject(dc->font);
    ReleaseObject(dc->palette);
    // Without this, SelectObject would refuse the bitmap for every other context, because
    // selectedInto would still name this one.
    if (dc->bitmap && dc->bitmap->selectedInto == dc) dc->bitmap->selectedInto = nullptr;
    ReleaseObject(dc->bitmap);
    dc->magic = 0;
    dc->pen = nullptr;
    dc->brush = nullptr;
    dc->font = nullptr;
    dc->palette = nullptr;
    dc->bitmap = nullptr;
    std::lock_guard<std::mutex> lock(FreeListMutex());
    FreeList().push_back(dc);
}

// The result can be inverted, and callers test for emptiness themselves. For example, {0,0,10,10}
// with {20,0,30,10} gives {20,0,10,10}.
RECT Intersect(const RECT& a, const RECT& b) {
    return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}

}  // namespace

// A fresh context has the stock pen, brush and palette, the system font and the shared default
// bitmap. Its surface is the single defaultPixel, so drawing before a real bitmap or surface is
// set touches only that one pixel.
DeviceContext::DeviceContext() {
    pen = static_cast<Pen*>(LookupObject(GetStockObject(BLACK_PEN)));
    brush = static_cast<Brush*>(LookupObject(GetStockObject(WHITE_BRUSH)));
    palette = static_cast<Palette*>(LookupObject(GetStockObject(DEFAULT_PALETTE)));
    font = StockFont(SYSTEM_FONT);
    bitmap = DefaultBitmap();
    SetSurface(PixelSurface{&defaultPixel, 1, 1, 1});
}

DeviceContext::~DeviceContext() = default;

// The effective clip is the surface bounds, cut by the clip region and the paint clip when
// present. An empty result is stored as {0,0,0,0}. For example, a 100 x 50 surface with region
// {10,10,200,40} gives {10,10,100,40}. Call this after changing any of the three, as SetSurface,
// SelectClipRgn and SetSurfaceDCPaintClip do.
void DeviceContext::UpdateClip() {
    RECT c{0, 0, surface.width, surface.height};
    if (hasClipRegion) c = Intersect(c, clipRegion);
    if (hasPaintClip) c = Intersect(c, paintClip);
    if (c.left >= c.right || c.top >= c.bottom) c = RECT{0, 0, 0, 0};
    clip = c;
}

void DeviceContext::SetSurface(const PixelSurface& s) {
    surface = s;
    UpdateClip();
}

// The span is half-open, [x0, x1), in device pixels, and is clipped to the row and the columns of
// the clip.
void DeviceContext::FillSpan(int y, int x0, int x1, std::uint32_t pixel) {
    if (y < clip.top || y >= clip.bottom) return;
    x0 = std::max(x0, static_cast<int>(clip.left));
    x1 = std::min(x1, static_cast<int>(clip.right));
    if (x0 < x1) raster::FillPixels(Row(y) + x0, static_cast<std::size_t>(x1 - x0), pixel);
}

// When the clipped rectangle covers whole rows that start at column 0 and its width equals the
// stride, the rows are contiguous and one fill covers them all. For example, stride 640 with
// {0,10,640,20} is a single fill of 6400 pixels. Because clip.right never exceeds the width, this
// fast path is taken only when the stride equals the width.
void DeviceContext::FillRectDevice(const RECT& r, std::uint32_t pixel) {
    RECT c = Intersect(r, clip);
    if (c.left >= c.right || c.top >= c.bottom) return;
    const auto n = static_cast<std::size_t>(c.right - c.left);
    if (n == static_cast<std::size_t>(surface.stride) && c.left == 0) {
        raster::FillPixels(Row(c.top), n * static_cast<std::size_t>(c.bottom - c.top), pixel);
        return;
    }
    for (int y = c.top; y < c.bottom; ++y) raster::FillPixels(Row(y) + c.left, n, pixel);
}

// Rejects a null pixel pointer, a non-positive size, or a stride narrower than the width. Surface
// contexts have memory false, so bitmaps cannot be selected into them.
HDC CreateSurfaceDC(const PixelSurface& surface) {
    if (!surface.pixels || surface.width <= 0 || surface.height <= 0 || surface.stride < surface.width) {
        return nullptr;
    }
    DeviceContext* dc = NewDC();
    dc->memory = false;
    dc->SetSurface(surface);
    return dc;
}

// Frees only surface contexts; memory contexts passed here are left alone and go through DeleteDC.
void DeleteSurfaceDC(HDC handle) {
    DeviceContext* dc = ToDC(handle);
    if (dc && !dc->memory) FreeDC(dc);
}

// A null clip removes the paint clip. Otherwise the rectangle, in device pixels, is intersected
// with the surface bounds and the clip region.
void SetSurfaceDCPaintClip(HDC handle, const RECT* clip) {
    DeviceContext* dc = ToDC(handle);
    if (!dc) return;
    dc->hasPaintClip = clip != nullptr;
    if (clip) dc->paintClip = *clip;
    dc->UpdateClip();
}

}  // namespace plat::gdi

namespace plat {

using namespace gdi;

// The argument is ignored. The new context draws into the default bitmap's one-pixel surface until
// a 32-bit bitmap is selected.
HDC CreateCompatibleDC(HDC) {
    DeviceContext* dc = NewDC();
    dc->memory = true;
    return dc;
}

BOOL DeleteDC(HDC handle) {
    DeviceContext* dc = ToDC(handle);
    if (!dc) return FALSE;
    FreeDC(dc);
    return TRUE;
}

// A context with a device attached asks that device. Otherwise the answers are fixed: 96 dpi and
// 32 bits per pixel. Millimetre sizes are pixels / 96 inches times 25.4, so 960 pixels gives 254.
int GetDeviceCaps(HDC handle, int index) {
    DeviceContext* dc = ToDC(handle);
    if (!dc) return 0;
    if (dc->device) return dc->device->Caps(index);
    switch (index) {
        case LOGPIXELSX:
        case LOGPIXELSY:
            return 96;
        case BITSPIXEL:
            return 32;
        case PLANES:
            return 1;
        case HORZRES:
            return dc->surface.width;
        case VERTRES:
            return dc->surface.height;
        case HORZSIZE:
            return dc->surface.width * 254 / 960;
        case VERTSIZE:
            return dc->surface.height * 254 / 960;
        case NUMCOLORS:
            return -1;
        case SIZEPALETTE:
            return 0;
        case RASTERCAPS:
            return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_FLOODFILL | RC_STRETCHDIB;
        case PHYSICALWIDTH:
            return dc->surface.width;
        case PHYSICALHEIGHT:
            return dc->surface.height;
        default:
            return 0;
    }
}

// Returns the previously selected object's handle, or null on a bad handle, on an object pending
// deletion, or when a bitmap is refused. Reselecting the current object returns it unchanged with
// no hold taken. A region returns its selection result instead of a handle, and a palette goes
// through SelectPalette.
HGDIOBJ SelectObject(HDC handle, HGDIOBJ object) {
    DeviceContext* dc = ToDC(handle);
    GdiObject* o = LookupObject(object);
    if (!dc || !o || o->deletePending.load(std::memory_order_acquire)) return nullptr;
    switch (o->kind) {
        case ObjectKind::Pen: {
            Pen* old = dc->pen;
            if (old == o) return object;
            // The new object is held before the old one is released, and the old handle is taken
            // before that release.
            HoldObject(o);
            dc->pen = static_cast<Pen*>(o);
            HGDIOBJ result = ToHandle<HPEN>(old);
            ReleaseObject(old);
            return result;
        }
        case ObjectKind::Brush: {
            Brush* old = dc->brush;
            if (old == o) return object;
            HoldObject(o);
            dc->brush = static_cast<Brush*>(o);
            HGDIOBJ result = ToHandle<HBRUSH>(old);
            ReleaseObject(old);
            return result;
        }
        case ObjectKind::Font: {
            GdiObject* old = dc->font;
            if (old == o) return object;
            HoldObject(o);
            dc->font = o;
            ReleaseObject(old);
            return ToHandle<HFONT>(old);
        }
        case ObjectKind::Bitmap: {
            auto* bm = static_cast<Bitmap*>(o);
            if (!dc->memory) return nullptr;
            Bitmap* old = dc->bitmap;
            if (old == bm) return object;
            // Bitmaps may be selected only into memory contexts and only when 32-bit. A bitmap can
            // be in one context at a time; the shared default bitmap is exempt from both rules.
            if (bm != DefaultBitmap() && (bm->bitsPixel != 32 || (bm->selectedInto && bm->selectedInto != dc))) {
                return nullptr;
            }
            HoldObject(bm);
            if (bm != DefaultBitmap()) bm->selectedInto = dc;
            if (old && old->selectedInto == dc) old->selectedInto = nullptr;
            dc->bitmap = bm;
            if (bm == DefaultBitmap()) {
                dc->SetSurface(PixelSurface{&dc->defaultPixel, 1, 1, 1});
            } else {
                // The stride is the bitmap width, so its pixels are rows with no padding.
                dc->SetSurface(PixelSurface{bm->pixels.data(), bm->width, bm->height, bm->width});
            }
            HGDIOBJ result = ToHandle<HBITMAP>(old);
            ReleaseObject(old);
            return result;
        }
        case ObjectKind::Region: {
            // The result is NULLREGION, SIMPLEREGION or ERROR, carried in the handle value.
            int r = SelectClipRgn(handle, reinterpret_cast<HRGN>(object));
            return reinterpret_cast<HGDIOBJ>(static_cast<std::intptr_t>(r));
        }
        case ObjectKind::Palette:
            return SelectPalette(handle, reinterpret_cast<HPALETTE>(object), FALSE);
    }
    return nullptr;
}

HGDIOBJ GetCurrentObject(HDC handle, UINT type) {
    DeviceContext* dc = ToDC(handle);
    if (!dc) return nullptr;
    switch (type) {
        case OBJ_PEN:
        case OBJ_EXTPEN:
            return ToHandle<HPEN>(dc->pen);
        case OBJ_BRUSH:
            return ToHandle<HBRUSH>(dc->brush);
        case OBJ_FONT:
            return ToHandle<HFONT>(dc->font);
        case OBJ_BITMAP:
            return ToHandle<HBITMAP>(dc->bitmap);
        case OBJ_PAL:
            return ToHandle<HPALETTE>(dc->palette);
        default:
            return nullptr;
    }
}

// The background flag is ignored. Reference counting works as in SelectObject: hold the new
// palette, then release the old.
HPALETTE SelectPalette(HDC handle, HPALETTE palette, BOOL) {
    DeviceContext* dc = ToDC(handle);
    GdiObject* o = LookupObject(palette);
    if (!dc || !o || o->kind != ObjectKind::Palette) return nullptr;
    Palette* old = dc->palette;
    if (old == o) return palette;
    HoldObject(o);
    dc->palette = static_cast<Palette*>(o);
    HPALETTE result = ToHandle<HPALETTE>(old);
    ReleaseObject(old);
    return result;
}

// Returns the number of entries in the selected palette, or 0 when none is selected.
UINT RealizePalette(HDC handle) {
    DeviceContext* dc = ToDC(handle);
    if (!dc) return GDI_ERROR;
    return static_cast<UINT>(dc->palette ? dc->palette->entries.size() : 0);
}

// ---- attributes ----

COLORREF SetTextColor(HDC handle, COLORREF color) {
    DeviceContext* dc = ToDC(handle);
    if (!dc) return CLR_INVALID;
    COLORREF old = dc->textColor;
    // Only the low 24 bits are kept, so 0x010000FF is stored as 0x0000FF.
    dc->textColor = color & 0xFFFFFF;
    return old;
}

COLORREF GetTextColor(HDC handle) {
    DeviceContext* dc = ToDC(handle);
    return dc ? dc->textColor : CLR_INVALID;
}

COLORREF SetBkColor(HDC handle, COLORREF color) {
    DeviceContext* dc = ToDC(handle);
    if (!dc) return CLR_INVALID;
    COLORREF old = dc->bkColor;
    dc->bkColor = color & 0xFFFFFF;
    return old;
}

COLORREF GetBkColor(HDC handle) {
    DeviceContext* dc = ToDC(handle);
    return dc ? dc->bkColor : CLR_INVALID;
}

int SetBkMode(HDC handle, int mode) {
    DeviceContext* dc = ToDC(handle);
    // An unknown mode returns 0 and leaves the current mode unchanged; the other setters below
    // follow the same rule.
    if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    int old = dc->bkMode;
    dc->bkMode = mode;
    return old;
}

int GetBkMode(HDC handle) {
    DeviceContext* dc = ToDC(handle);
    return dc ? dc->bkMode : 0;
}

int SetROP2(HDC handle, int mode) {
    DeviceContext* dc = ToDC(handle);
    // Any mode from R2_BLACK to R2_WHITE is accepted.
    if (!dc || mode < R2_BLACK || mode > R2_WHITE) return 0;
    int old = dc->rop2;
    dc->rop2 = mode;
    return old;
}

int GetROP2(HDC handle) {
    DeviceContext* dc = ToDC(handle);
    return dc ? dc->rop2 : 0;
}

int SetPolyFillMode(HDC handle, int mode) {
    DeviceContext* dc = ToDC(handle);
    if (!dc || (mode != ALTERNATE && mode != WINDING)) return 0;
    int old = dc->polyFillMode;
    dc->polyFillMode = mode;
    return old;
}

int GetPolyFillMode(HDC handle) {
    DeviceContext* dc = ToDC(handle);
    return dc ? dc->polyFillMode : 0;
}

int SetStretchBltMode(HDC handle, int mode) {
    DeviceContext* dc = ToDC(handle);
    if (!dc || mode < BLACKONWHITE || mode > HALFTONE) return 0;
    int old = dc->stretchMode;
    dc->stretchMode = mode;
    return old;
}

int GetStretchBltMode(HDC handle) {
    DeviceContext* dc = ToDC(handle);
    return dc ? dc->stretchMode : 0;
}

// ---- coordinates ----

BOOL SetViewportOrgEx(HDC handle, int x, int y, POINT* old) {
    // The origin is the only mapping: device = logical + origin, with no extents or scaling.
    DeviceContext* dc = ToDC(handle);
    if (!dc) return FALSE;
    if (old) *old = dc->origin;
    dc->origin = POINT{x, y};
    return TRUE;
}

BOOL GetViewportOrgEx(HDC handle, POINT* origin) {
    DeviceContext* dc = ToDC(handle);
    if (!dc || !origin) return FALSE;
    *origin = dc->origin;
    return TRUE;
}

// Conversions saturate at the ends of the int range rather than wrap: a
// point beyond them stays beyond the surface on the same side.
BOOL LPtoDP(HDC handle, POINT* points, int count) {
    DeviceContext* dc = ToDC(handle);
    if (!dc || (count > 0 && !points) || count < 0) return FALSE;
    for (int i = 0; i < count; ++i) {
        // For example, with origin (10,5), logical (3,4) becomes device (13,9). With origin.x 5, a
        // logical x of INT_MAX - 1 stays at INT_MAX.
        points[i].x = SaturateInt(std::int64_t(points[i].x) + dc->origin.x);
        points[i].y = SaturateInt(std::int64_t(points[i].y) + dc->origin.y);
    }
    return TRUE;
}

BOOL DPtoLP(HDC handle, POINT* points, int count) {
    DeviceContext* dc = ToDC(handle);
    if (!dc || (count > 0 && !points) || count < 0) return FALSE;
    for (int i = 0; i < count; ++i) {
        points[i].x = SaturateInt(std::int64_t(points[i].x) - dc->origin.x);
        points[i].y = SaturateInt(std::int64_t(points[i].y) - dc->origin.y);
    }
    return TRUE;
}

// The position is stored in logical coordinates exactly as given; no mapping is applied.
BOOL MoveToEx(HDC handle, int x, int y, POINT* old) {
    DeviceContext* dc = ToDC(handle);
    if (!dc) return FALSE;
    if (old) *old = dc->position;
    dc->position = POINT{x, y};
    return TRUE;
}

BOOL GetCurrentPositionEx(HDC handle, POINT* position) {
    DeviceContext* dc = ToDC(handle);
    if (!dc || !position) return FALSE;
    *position = dc->position;
    return TRUE;
}

// ---- clipping ----

int SelectClipRgn(HDC handle, HRGN region) {
    // A null region removes the clip region. Otherwise its rectangle is copied, so later changes
    // to the region object do not move the clip. The result describes the region itself, not the
    // combined clip: a region of {5,5,5,9} gives NULLREGION.
    DeviceContext* dc = ToDC(handle);
    if (!dc) return ERROR;
    if (!region) {
        dc->hasClipRegion = false;
        dc->UpdateClip();
        return SIMPLEREGION;
    }
    GdiObject* o = LookupObject(region);
    if (!o || o->kind != ObjectKind::Region) return ERROR;
    dc->hasClipRegion = true;
    dc->clipRegion = static_cast<Region*>(o)->rect;
    dc->UpdateClip();
    const RECT& r = dc->clipRegion;
    return (r.left >= r.right || r.top >= r.bottom) ? NULLREGION : SIMPLEREGION;
}

// Returns -1 for a bad context or region, 0 when no clip region is set, and 1 after copying the
// clip rectangle into the region.
int GetClipRgn(HDC handle, HRGN region) {
    DeviceContext* dc = ToDC(handle);
    GdiObject* o = LookupObject(region);
    if (!dc || !o || o->kind != ObjectKind::Region) return -1;
    if (!dc->hasClipRegion) return 0;
    static_cast<Region*>(o)->rect = dc->clipRegion;
    return 1;
}

// The effective device clip is turned back into logical coordinates by subtracting the origin. For
// example, clip {0,0,100,50} with origin (10,5) gives {-10,-5,90,45}.
int GetClipBox(HDC handle, RECT* box) {
    DeviceContext* dc = ToDC(handle);
    if (!dc || !box) return ERROR;
    const RECT& c = dc->clip;
    *box = RECT{SaturateInt(std::int64_t(c.left) - dc->origin.x), SaturateInt(std::int64_t(c.top) - dc->origin.y),
                SaturateInt(std::int64_t(c.right) - dc->origin.x), SaturateInt(std::int64_t(c.bottom) - dc->origin.y)};
    return dc->ClipEmpty() ? NULLREGION : SIMPLEREGION;
}

}  // namespace plat
