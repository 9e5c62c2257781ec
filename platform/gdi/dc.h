// The device context and the graphics objects behind the GDI handles.
//
// A handle is the address of its object: HDC points at a DeviceContext, every
// HGDIOBJ at a GdiObject. Objects are created by the Create* calls, counted
// while device contexts hold them, and freed by DeleteObject (at once when no
// context holds them, otherwise when the last one lets go). Stock objects live
// for the whole process.
//
// What always holds for a DeviceContext:
//  - `surface` describes the pixels drawn on (a selected bitmap or memory
//    owned by the caller of CreateSurfaceDC), never null;
//  - `clip` is the effective clip rectangle in device pixels: the surface
//    bounds, intersected with the clip region and the paint clip. It is
//    recomputed whenever one of them changes, so drawing code clips against
//    this one rectangle (empty when left >= right or top >= bottom);
//  - `pen`, `brush`, `font` and `bitmap` are never null.
//
// Nothing here locks: the caller that shares a context between threads locks.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gdi/surface.h"
#include "plat/gdi.h"

namespace plat {
struct HDC__ {};
}  // namespace plat

namespace plat::gdi {

enum class ObjectKind : std::uint8_t { Pen = 1, Brush, Font, Bitmap, Region, Palette };

constexpr std::uint32_t kLiveObject = 0x4F424A31u;  // "OBJ1"
constexpr std::uint32_t kLiveDC = 0x44435F31u;      // "DC_1"

// Base of every graphics object. Objects of the text service (fonts) derive
// from it as well; the virtual destructor lets DeleteObject free them.
//
// Objects live in a pool of their own that is never given back to the system:
// a handle is checked by its address (inside the pool, on a slot boundary)
// and the slot's `registered` flag, without a lock, and a stale handle always
// points at readable memory.
struct GdiObject {
    explicit GdiObject(ObjectKind k) : kind(k) {}
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;
    virtual ~GdiObject();

    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size);

    std::uint32_t magic = kLiveObject;
    ObjectKind kind;
    bool stock = false;
    std::atomic<bool> registered{false};  // set by RegisterObject, cleared before the object is freed
    std::atomic<bool> deletePending{false};
    // Device contexts holding the object, counted in two parts (see
    // HoldObject): the holds and releases made on the thread that created it
    // (`owner`, 0 for none) and those made on every other thread. Only their
    // sum means anything; either part may go below zero.
    std::uint64_t owner = 0;
    std::atomic<int> ownerHolds{0};
    std::atomic<int> selectCount{0};
};

// Registers an object made outside this module (fonts) so that handle checks
// accept it; returns its handle-ready pointer.
GdiObject* RegisterObject(GdiObject* object);
// The live object behind a handle, or null for null, stale or foreign handles.
GdiObject* LookupObject(const void* handle);
template <class H>
H ToHandle(GdiObject* object) {
    return reinterpret_cast<H>(object);
}

// v clamped to the int range.
constexpr int SaturateInt(std::int64_t v) {
    return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : static_cast<int>(v));
}

// Pixel value of a colour: COLORREF keeps red low, pixels keep blue low.
constexpr std::uint32_t ToPixel(COLORREF c) {
    return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}
constexpr COLORREF ToColorRef(std::uint32_t p) {
    return ((p & 0xFFu) << 16) | (p & 0xFF00u) | ((p >> 16) & 0xFFu);
}

// A pen's dash table, held inline so that making, selecting and deleting a
// pen never touches the heap: at most 32 entries (16 from the caller,
// doubled when their count is odd). Entries beyond that are dropped.
class DashList {
  public:
    static constexpr std::size_t kMax = 32;
    bool empty() const { return n_ == 0; }
    std::size_t size() const { return n_; }
    std::uint32_t operator[](std::size_t i) const { return v_[i]; }
    const std::uint32_t* begin() const { return v_; }
    const std::uint32_t* end() const { return v_ + n_; }
    template <class It>
    void assign(It first, It last) {
        n_ = 0;
        append(first, last);
    }
    template <class It>
    void append(It first, It last) {
        for (; first != last && n_ < kMax; ++first) v_[n_++] = static_cast<std::uint32_t>(*first);
    }

  private:
    std::uint32_t v_[kMax];  // entries [0, n_) are set
    std::uint32_t n_ = 0;
};

struct Pen : GdiObject {
    Pen() : GdiObject(ObjectKind::Pen) {}
    DWORD style = PS_SOLID;  // PS_SOLID .. PS_ALTERNATE
    bool geometric = false;
    bool extended = false;  // made by ExtCreatePen: gaps are never painted
    int width = 1;          // pixels; cosmetic pens are always 1
    DWORD endCap = PS_ENDCAP_ROUND;
    DWORD join = PS_JOIN_ROUND;
    COLORREF color = 0;
    // Dash table, dash first, in pixels along the major axis. An odd table
    // from the caller is stored doubled so the roles swap on each repeat.
    DashList dashes;
    DWORD userCount = 0;  // entries as given (for GetObject)
};

struct Brush : GdiObject {
    Brush() : GdiObject(ObjectKind::Brush) {}
    UINT style = BS_SOLID;  // BS_SOLID, BS_NULL, BS_HATCHED, BS_PATTERN
    COLORREF color = 0;
    int hatch = 0;
    // BS_HATCHED: bit (7 - x) of row y set where the hatch line lies.
    // BS_PATTERN from a monochrome bitmap: bit set where the bitmap had a 0 bit
    // (painted in the text colour); clear bits take the background colour.
    std::uint8_t mono[8] = {};
    bool monoPattern = false;
    // BS_PATTERN from a colour bitmap: the tile, row by row.
    std::vector<std::uint32_t> tile;
    int tileW = 0, tileH = 0;
};

class DeviceContext;

// A device behind a context that is not plain pixels (a printer). A context
// with a device draws nothing on its own surface: GetDeviceCaps asks the
// device, and text and block transfers are handed to it, which records them.
// The context owns its device and deletes it with itself.
class Device {
  public:
    virtual ~Device() = default;
    virtual int Caps(int index) = 0;
    // TextOutA on `dc`, with its state as it stands.
    virtual BOOL Text(DeviceContext& dc, int x, int y, LPCSTR text, int length) = 0;
    // StretchBlt onto `dc` (BitBlt and PatBlt come here too); `src` is null
    // for operations without a source.
    virtual BOOL Blit(DeviceContext& dc, int x, int y, int width, int height, DeviceContext* src, int xSrc, int ySrc,
                      int srcWidth, int srcHeight, DWORD rop) = 0;
};

// The pixels of a 32-bit bitmap, black (zero) from the start. A large buffer
// is mapped from the system untouched, so that its memory is committed only
// as its pages are first drawn on: a big window that draws on little of its
// four pages costs little.
class PixelBuffer {
  public:
    PixelBuffer() = default;
    ~PixelBuffer() { Release(); }
    PixelBuffer(const PixelBuffer&) = delete;
    PixelBuffer& operator=(const PixelBuffer&) = delete;

    // Replaces the buffer by `count` black pixels; throws std::bad_alloc when
    // the memory cannot be had (the buffer is then empty).
    void Allocate(std::size_t count);

    std::uint32_t* data() { return data_; }
    const std::uint32_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::uint32_t& operator[](std::size_t i) { return data_[i]; }
    const std::uint32_t& operator[](std::size_t i) const { return data_[i]; }
    const std::uint32_t* begin() const { return data_; }
    const std::uint32_t* end() const { return data_ + size_; }

  private:
    void Release();
    std::uint32_t* data_ = nullptr;
    std::size_t size_ = 0;
    bool mapped_ = false;  // from mmap, else from calloc
};

struct Bitmap : GdiObject {
    Bitmap() : GdiObject(ObjectKind::Bitmap) {}
    int width = 0;
    int height = 0;
    int bitsPixel = 32;
    int planes = 1;
    // 32 bits per pixel: one uint32_t per pixel, rows of `width`.
    PixelBuffer pixels;
    // Other depths: word-aligned rows of `widthBytes`, top row first.
    std::vector<std::uint8_t> raw;
    int widthBytes = 0;
    DeviceContext* selectedInto = nullptr;  // a bitmap serves one context at a time
};

// A region is one rectangle (possibly empty), half-open [left, right) x
// [top, bottom), always normalised.
struct Region : GdiObject {
    Region() : GdiObject(ObjectKind::Region) {}
    RECT rect{0, 0, 0, 0};
};

struct Palette : GdiObject {
    Palette() : GdiObject(ObjectKind::Palette) {}
    std::vector<PALETTEENTRY> entries;
};

// The text service provides the stock fonts (SYSTEM_FONT and its relatives);
// the default font of every new context is StockFont(SYSTEM_FONT). Returns
// null for an index it does not know.
GdiObject* StockFont(int index);

struct Span {
    int y, x0, x1;  // pixels [x0, x1) of row y
};

// A point in device pixels. Logical coordinates are ints and so is the
// viewport origin; their sum can leave the int range, so the rasterizer
// works on device points of 64 bits and clips before anything becomes an
// int again.
struct DevPoint {
    std::int64_t x, y;
    bool operator==(const DevPoint&) const = default;
};

class DeviceContext : public HDC__ {
  public:
    DeviceContext();
    ~DeviceContext();

    std::uint32_t magic = kLiveDC;
    bool memory = false;       // memory DC (bitmap surface) or surface DC
    Device* device = nullptr;  // owned; see Device
    PixelSurface surface{};
    std::uint32_t defaultPixel = 0xFFFFFF;  // the 1 x 1 surface of a fresh memory DC

    Bitmap* bitmap = nullptr;
    Pen* pen = nullptr;
    Brush* brush = nullptr;
    GdiObject* font = nullptr;  // a font of the text service
    Palette* palette = nullptr;

    COLORREF textColor = 0x000000;
    COLORREF bkColor = 0xFFFFFF;
    int bkMode = OPAQUE;
    int rop2 = R2_COPYPEN;
    int polyFillMode = ALTERNATE;
    int stretchMode = BLACKONWHITE;
    UINT textAlign = 0;
    POINT origin{0, 0};    // viewport origin: device = logical + origin
    POINT position{0, 0};  // current position, logical

    bool hasClipRegion = false;
    RECT clipRegion{0, 0, 0, 0};  // device pixels
    bool hasPaintClip = false;
    RECT paintClip{0, 0, 0, 0};  // device pixels
    RECT clip{0, 0, 0, 0};       // effective clip, device pixels

    // Scratch buffers reused by the rasterizer so that drawing allocates only
    // while they grow.
    std::vector<Span> spans;
    std::vector<Span> spans2;
    std::vector<Span> spans3;
    std::vector<DevPoint> points;
    std::vector<std::uint64_t> marks;
    std::vector<int> ints;
    std::vector<std::uint32_t> rowScratch;

    // Recomputes `clip` after the surface, clip region or paint clip changed.
    void UpdateClip();
    // The device point of a logical one.
    DevPoint ToDev(std::int64_t x, std::int64_t y) const { return DevPoint{x + origin.x, y + origin.y}; }
    void SetSurface(const PixelSurface& s);

    // ---- helpers for code that paints pixels directly (text) ----
    bool ClipEmpty() const { return clip.left >= clip.right || clip.top >= clip.bottom; }
    std::uint32_t* Row(int y) const { return surface.pixels + static_cast<std::ptrdiff_t>(y) * surface.stride; }
    bool InClip(std::int64_t x, std::int64_t y) const {
        return x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
    }
    // Device-pixel writers that ignore the mix mode and clip against `clip`.
    void PutPixel(int x, int y, std::uint32_t pixel) {
        if (InClip(x, y)) Row(y)[x] = pixel;
    }
    void FillSpan(int y, int x0, int x1, std::uint32_t pixel);  // [x0, x1)
    void FillRectDevice(const RECT& r, std::uint32_t pixel);    // half-open
};

// The live context behind a handle, or null.
inline DeviceContext* ToDC(HDC dc) {
    auto* p = static_cast<DeviceContext*>(dc);
    return (p && p->magic == kLiveDC) ? p : nullptr;
}

// Frees a live object unless another thread has already claimed it; true when
// this call freed it.
bool FreeObject(GdiObject* object);

// Holds are what a program changes on every pen, brush or font it selects,
// so the thread that made an object counts its own holds and releases with
// plain loads and stores; every other thread counts in `selectCount` with
// atomic read-modify-writes. A thread that reads another thread's
// `ownerHolds` (only when a deleted object may have become free) first makes
// that thread's stores visible with the process barrier (kernel/barrier.h).
// Where the system offers no such barrier, objects have no owner and every
// hold is atomic.

// This thread's token, never 0.
extern thread_local constinit std::uint64_t tl_threadToken;  // 0 until first asked for
std::uint64_t AssignThreadToken();
inline std::uint64_t ThreadToken() {
    const std::uint64_t token = tl_threadToken;
    return token != 0 ? token : AssignThreadToken();
}
// The owner a new object is given on this thread: its token, or 0 when holds
// cannot be split.
std::uint64_t NewObjectOwner();
// Frees a deleted object if no context holds it any more.
void FreeIfUnheld(GdiObject* object);

// Counts a context holding `object` (no validation; stock objects are not
// counted).
inline void HoldObject(GdiObject* object) {
    if (!object || object->stock) return;
    if (object->owner == ThreadToken()) {
        object->ownerHolds.store(object->ownerHolds.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    } else {
        object->selectCount.fetch_add(1, std::memory_order_relaxed);
    }
}

// Ends a hold; the last hold of a deleted object frees it.
inline void ReleaseObject(GdiObject* object) {
    if (!object || object->stock) return;
    if (object->owner == ThreadToken()) {
        object->ownerHolds.store(object->ownerHolds.load(std::memory_order_relaxed) - 1, std::memory_order_release);
    } else {
        object->selectCount.fetch_sub(1, std::memory_order_seq_cst);
    }
    if (object->deletePending.load(std::memory_order_seq_cst)) FreeIfUnheld(object);
}

}  // namespace plat::gdi
