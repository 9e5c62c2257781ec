// Graphics objects: the pool they live in and the handle check, creation,
// stock objects, selection into device contexts and deletion, object queries,
// regions and palettes.
//
// Handles are checked when they enter (SelectObject, DeleteObject, GetObject,
// region calls) by address and flag, without a lock. The pool's free lists
// are guarded by a short spin lock, held only to pop or push one slot.
#include <sys/mman.h>
// GCC says it builds with AddressSanitizer through __SANITIZE_ADDRESS__, clang
// through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define TULO_GDI_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Both the GCC and the clang test define this one macro, so the code below checks a single name.
#define TULO_GDI_ASAN 1
#endif
#endif
#if defined(TULO_GDI_ASAN)
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

#include "gdi/dc.h"

namespace plat::gdi {

// Runs before FreeObject returns the slot to the pool, so a stale pointer read afterwards no
// longer finds kLiveObject in `magic`; LookupObject itself goes by `registered`, not by this
// field.
GdiObject::~GdiObject() {
    magic = 0;
}

namespace {

// The pool: one reservation of address space, carved into chunks made
// readable and writable as they are needed; each chunk holds slots of one
// size. Nothing is ever unmapped.
constexpr std::size_t kArenaBytes = std::size_t(1) << 30;
constexpr std::size_t kChunkBytes = std::size_t(1) << 16;
// 1 GiB in 64 KiB chunks gives 16384 chunks, the size of the slotSize table.
constexpr std::size_t kChunks = kArenaBytes / kChunkBytes;
constexpr std::size_t kSlotAlign = 64;
// Class c holds slots of c * 64 bytes, so classes 1 to 1024 run from 64 bytes to a whole chunk;
// index 0 of `classes` is never used because ClassOf returns at least 1.
constexpr std::size_t kClasses = kChunkBytes / kSlotAlign;

// A free slot's first bytes become the link of the list it sits on, so freeing needs no memory of
// its own.
struct FreeSlot {
    FreeSlot* next;
};

// Per slot size: freed slots, which are taken first, and the bump range [next, end) of the newest
// chunk carved for this size.
struct SizeClass {
    FreeSlot* free = nullptr;
    char* next = nullptr;  // unused part of the class's newest chunk
    char* end = nullptr;
};

struct Pool {
    char* base = nullptr;
    // Chunks [0, chunksUsed) are carved and readable. The count only grows and is stored after the
    // chunk's slotSize, so a reader that sees the count also sees the size.
    std::atomic<std::size_t> chunksUsed{0};
    // Per chunk: slot size in the low half, floor(2^32 / size) + 1 in the
    // high half (handle checks divide by multiplying); 0: chunk not carved.
    std::atomic<std::uint64_t> slotSize[kChunks] = {};
    // Guards `classes` and the carving of new chunks.
    std::atomic_flag busy = ATOMIC_FLAG_INIT;
    SizeClass classes[kClasses + 1];

    Pool() {
        // Reserves the whole arena with no access and no swap reservation; chunks are opened with
        // mprotect as they are carved. If the reservation fails, base stays null, every allocation
        // returns null and operator new throws bad_alloc.
        void* p = mmap(nullptr, kArenaBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        base = p == MAP_FAILED ? nullptr : static_cast<char*>(p);
#if defined(TULO_GDI_ASAN)
        // Objects in the pool own heap memory (dash tables, palettes, pixels);
        // the leak checker must look for those pointers here too.
        if (base) __lsan_register_root_region(base, kArenaBytes);
#endif
    }
    // Spins, yielding the thread, until the flag was clear; the acquire pairs with Unlock's
    // release so list updates made under the lock are seen by the next holder.
    void Lock() {
        while (busy.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
    }
    void Unlock() {
        busy.clear(std::memory_order_release);
    }
};

// Made by whichever thread asks first; function-local static initialisation runs only once.
Pool& ThePool() {
    static Pool* pool = new Pool;  // never destroyed: objects outlive static destruction
    return *pool;
}

// Rounds the size up to a multiple of 64 and returns that multiple: 1 to 64 bytes give class 1, 65
// gives class 2, and 0 is treated as 1.
std::size_t ClassOf(std::size_t size) {
    return (std::max<std::size_t>(size, 1) + kSlotAlign - 1) / kSlotAlign;
}

// A slot of `size` bytes from the shared lists, or null when the pool is
// exhausted.
void* SharedAllocate(std::size_t c) {
    Pool& pool = ThePool();
    // Objects larger than a chunk (class above 1024) are refused.
    if (pool.base == nullptr || c > kClasses) return nullptr;
    const std::size_t slot = c * kSlotAlign;
    pool.Lock();
    SizeClass& cls = pool.classes[c];
    void* result = nullptr;
    // Freed slots are reused before the bump range grows.
    if (cls.free != nullptr) {
        result = cls.free;
        cls.free = cls.free->next;
    } else {
        // A new chunk is carved when the class has none yet or the next slot would run past its
        // end. The tail left when 64 KiB is not a multiple of the slot stays unused: with 192-byte
        // slots, 341 fit and 64 bytes remain.
        if (cls.next == nullptr || static_cast<std::size_t>(cls.end - cls.next) < slot) {
            // Chunks are handed out in order to whichever class needs one, so chunks of different
            // sizes interleave in the arena.
            const std::size_t chunk = pool.chunksUsed.load(std::memory_order_relaxed);
            char* start = pool.base + chunk * kChunkBytes;
            // A full arena or a refused mprotect returns null with the lock released.
            if (chunk >= kChunks || mprotect(start, kChunkBytes, PROT_READ | PROT_WRITE) != 0) {
                pool.Unlock();
                return nullptr;
            }
            // The rounded-up inverse for 64-byte slots is 2^26 + 1; LookupObject multiplies by it
            // instead of dividing.
            const std::uint64_t inverse = ((std::uint64_t(1) << 32) / slot) + 1;
            // The size is stored before chunksUsed counts this chunk, the order LookupObject
            // relies on when it reads the count first.
            pool.slotSize[chunk].store((inverse << 32) | slot, std::memory_order_release);
            pool.chunksUsed.store(chunk + 1, std::memory_order_release);
            cls.next = start;
            cls.end = start + kChunkBytes;
        }
        result = cls.next;
        cls.next += slot;
    }
    pool.Unlock();
    return result;
}

// The class must be the one the slot was taken from, which ClassOf of the same size gives.
void SharedFree(void* p, std::size_t c) {
    Pool& pool = ThePool();
    pool.Lock();
    SizeClass& cls = pool.classes[c];
    cls.free = new (p) FreeSlot{cls.free};
    pool.Unlock();
}

// Each thread keeps a few freed slots of the small classes for itself, so
// that a program remaking its pens and brushes takes no lock. The slots go
// back to the shared lists when the thread ends.
constexpr std::size_t kCachedClasses = 8;  // slots up to 512 bytes
// At most eight slots per class stay with a thread; further frees go to the shared lists.
constexpr int kCachedSlots = 8;

// Per thread, for classes 1 to 8: a list of freed slots and its length.
struct ThreadSlots {
    FreeSlot* head[kCachedClasses + 1] = {};
    int count[kCachedClasses + 1] = {};
    // Runs when the thread ends and hands every cached slot back under the pool lock.
    ~ThreadSlots() {
        for (std::size_t c = 1; c <= kCachedClasses; ++c) {
            while (head[c] != nullptr) {
                FreeSlot* s = head[c];
                head[c] = s->next;
                SharedFree(s, c);
            }
            count[c] = kCachedSlots;  // frees after this point (exit) go to the shared lists
        }
    }
};

// Made on a thread's first use; its destructor runs when that thread ends.
thread_local ThreadSlots threadSlots;

// A slot of `size` bytes, or null when the pool is exhausted.
void* PoolAllocate(std::size_t size) {
    const std::size_t c = ClassOf(size);
    // Only slots up to 512 bytes (classes 1 to 8) go through the thread's cache; a miss there, or
    // a larger object, goes to the shared lists under the lock.
    if (c <= kCachedClasses) {
        ThreadSlots& t = threadSlots;
        if (FreeSlot* s = t.head[c]) {
            t.head[c] = s->next;
            --t.count[c];
            return s;
        }
    }
    return SharedAllocate(c);
}

// The slot goes to the freeing thread's cache, which need not be the allocating thread's.
// GdiObject's virtual destructor makes the sized delete pass the full object's size, so the class
// computed here matches the one computed at allocation.
void PoolFree(void* p, std::size_t size) {
    if (p == nullptr) return;
    const std::size_t c = ClassOf(size);
    if (c <= kCachedClasses) {
        ThreadSlots& t = threadSlots;
        if (t.count[c] < kCachedSlots) {
            t.head[c] = new (p) FreeSlot{t.head[c]};
            ++t.count[c];
            return;
        }
    }
    SharedFree(p, c);
}

template <class T>
T* MakeObject() {
    // The pool throws bad_alloc when exhausted, so only constructed objects are registered;
    // registering makes the object pass LookupObject and, when the process barrier exists, gives
    // it this thread as owner.
    return static_cast<T*>(RegisterObject(new T()));
}

// brushes[] is indexed by the stock index itself, so WHITE_BRUSH through BLACK_BRUSH must be 0 to
// 4 in this order, as `colors` below lists them.
struct Stock {
    Brush* brushes[5];
    Brush* nullBrush;
    Pen* whitePen;
    Pen* blackPen;
    Pen* nullPen;
    Palette* palette;
};

Stock& Stocks() {
    // Built once, on the first call; every object is flagged stock, so holds skip it and
    // DeleteObject leaves it alone.
    static Stock* s = [] {
        auto* st = new Stock();
        const COLORREF colors[5] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000};
        for (int i = 0; i < 5; ++i) {
            st->brushes[i] = MakeObject<Brush>();
            st->brushes[i]->color = colors[i];
            st->brushes[i]->stock = true;
        }
        st->nullBrush = MakeObject<Brush>();
        st->nullBrush->style = BS_NULL;
        st->nullBrush->stock = true;
        st->whitePen = MakeObject<Pen>();
        st->whitePen->color = 0xFFFFFF;
        st->whitePen->stock = true;
        // The Pen defaults already make a solid, black, 1-pixel pen.
        st->blackPen = MakeObject<Pen>();
        st->blackPen->stock = true;
        st->nullPen = MakeObject<Pen>();
        st->nullPen->style = PS_NULL;
        st->nullPen->stock = true;
        st->palette = MakeObject<Palette>();
        st->palette->stock = true;
        // The sixteen standard colours of the default palette, then the four
        // extra static colours.
        const std::uint32_t rgb[20] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080,
                                       0xC0C0C0, 0xC0DCC0, 0xA6CAF0, 0xFFFBF0, 0xA0A0A4, 0x808080, 0xFF0000,
                                       0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
        for (std::uint32_t c : rgb) {
            // PALETTEENTRY is red, green, blue, flags, so each 0xRRGGBB value is split from its
            // high byte down, with flags 0.
            st->palette->entries.push_back(
                PALETTEENTRY{static_cast<BYTE>(c >> 16), static_cast<BYTE>(c >> 8), static_cast<BYTE>(c), 0});
        }
        return st;
    }();
    return *s;
}

// Pattern rows of the six hatch styles: bit (7 - x) of row y.
void HatchRows(int hatch, std::uint8_t rows[8]) {
    // Each row is built by testing its 8 columns, x = 0 being the most significant bit. Row 2 is
    // 0x20 for HS_FDIAGONAL and 0x04 for HS_BDIAGONAL; an unknown style leaves every row 0.
    for (int y = 0; y < 8; ++y) {
        std::uint8_t r = 0;
        for (int x = 0; x < 8; ++x) {
            bool on = false;
            switch (hatch) {
                case HS_HORIZONTAL:
                    on = y == 0;
                    break;
                case HS_VERTICAL:
                    on = x == 0;
                    break;
                case HS_FDIAGONAL:
                    on = x == y;
                    break;
                case HS_BDIAGONAL:
                    on = x + y == 7;
                    break;
                case HS_CROSS:
                    on = x == 0 || y == 0;
                    break;
                case HS_DIAGCROSS:
                    on = x == y || x + y == 7;
                    break;
                default:
                    break;
            }
            if (on) r |= static_cast<std::uint8_t>(0x80 >> x);
        }
        rows[y] = r;
    }
}

}  // namespace

// Objects come from the pool rather than the global heap so that handles can be checked by
// address; exhaustion throws instead of returning null.
void* GdiObject::operator new(std::size_t size) {
    void* p = PoolAllocate(size);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

void GdiObject::operator delete(void* p, std::size_t size) {
    PoolFree(p, size);
}

// `owner` is written before the release store of `registered`, so a thread that finds the object
// through LookupObject's acquire load also sees its owner.
GdiObject* RegisterObject(GdiObject* object) {
    if (!object) return nullptr;
    object->owner = NewObjectOwner();
    object->registered.store(true, std::memory_order_release);
    return object;
}

// Takes no lock: the arena is never unmapped and every counted chunk is readable, so the
// `registered` flag can be read from any slot boundary in it.
GdiObject* LookupObject(const void* handle) {
    const Pool& pool = ThePool();
    const auto p = reinterpret_cast<std::uintptr_t>(handle);
    const auto base = reinterpret_cast<std::uintptr_t>(pool.base);
    // No arena, or an address below it: not a handle. Addresses above the arena give a chunk past
    // chunksUsed and are refused next.
    if (pool.base == nullptr || p < base) return nullptr;
    const std::size_t offset = p - base;
    const std::size_t chunk = offset / kChunkBytes;
    if (chunk >= pool.chunksUsed.load(std::memory_order_acquire)) return nullptr;
    const std::uint64_t packed = pool.slotSize[chunk].load(std::memory_order_acquire);
    const std::uint64_t size = packed & 0xFFFFFFFFu;
    const std::uint64_t within = offset % kChunkBytes;
    // within < 2^16 and size <= 2^16, so the product by the rounded-up inverse
    // gives the exact quotient.
    const std::uint64_t slotIndex = (within * (packed >> 32)) >> 32;
    // With 64-byte slots, within = 128 gives index 2 and 2 * 64 = 128, a slot boundary; within =
    // 130 also gives index 2, but 128 != 130, so it is refused. The last test rejects the unused
    // chunk tail, such as offset 65472 with 192-byte slots.
    if (size == 0 || slotIndex * size != within || within + size > kChunkBytes) return nullptr;
    auto* object = reinterpret_cast<GdiObject*>(p);
    // A slot never handed out reads as zero, so `registered` is false; a freed slot had it cleared
    // by FreeObject, and the free-list link does not overwrite it.
    return object->registered.load(std::memory_order_acquire) ? object : nullptr;
}

bool FreeObject(GdiObject* object) {
    // Clearing `registered` is the claim to free: of a deleting and a
    // releasing thread that both see the object unheld and deleted, or of two
    // threads deleting the same handle, exactly one frees it.
    if (!object->registered.exchange(false, std::memory_order_acq_rel)) return false;
    // The virtual destructor clears `magic`, and the sized delete returns the slot through
    // PoolFree.
    delete object;
    return true;
}

// Buffers from 256 KiB up are mapped: the system hands out zero pages and
// commits each only when it is first written. Smaller ones come from calloc.
constexpr std::size_t kMappedBytes = std::size_t{256} << 10;

void PixelBuffer::Allocate(std::size_t count) {
    // The old memory goes first, so when a throw follows, the buffer is left empty.
    Release();
    if (count == 0) return;
    // Refuses counts whose byte size would overflow size_t.
    if (count > SIZE_MAX / sizeof(std::uint32_t)) throw std::bad_alloc();
    const std::size_t bytes = count * sizeof(std::uint32_t);
    // 256 KiB is 65536 pixels, a 256 x 256 bitmap.
    if (bytes >= kMappedBytes) {
        // Anonymous mappings start zeroed, which gives the black the buffer promises; calloc
        // zeroes the smaller buffers.
        void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        data_ = static_cast<std::uint32_t*>(p);
        mapped_ = true;
    } else {
        data_ = static_cast<std::uint32_t*>(std::calloc(count, sizeof(std::uint32_t)));
        if (data_ == nullptr) throw std::bad_alloc();
        mapped_ = false;
    }
    size_ = count;
}

void PixelBuffer::Release() {
    if (data_ != nullptr) {
        if (mapped_) {
            // Unmaps the same byte length that was mapped.
            munmap(data_, size_ * sizeof(std::uint32_t));
        } else {
            std::free(data_);
        }
    }
    data_ = nullptr;
    size_ = 0;
    mapped_ = false;
}

}  // namespace plat::gdi

namespace plat {

using namespace gdi;

// The first call makes every stock object. Indices not listed here are passed to the text service,
// and any it does not know give null.
HGDIOBJ GetStockObject(int index) {
    Stock& s = Stocks();
    switch (index) {
        case WHITE_BRUSH:
        case LTGRAY_BRUSH:
        case GRAY_BRUSH:
        case DKGRAY_BRUSH:
        case BLACK_BRUSH:
            return ToHandle<HBRUSH>(s.brushes[index]);
        case NULL_BRUSH:
            return ToHandle<HBRUSH>(s.nullBrush);
        case WHITE_PEN:
            return ToHandle<HPEN>(s.whitePen);
        case BLACK_PEN:
            return ToHandle<HPEN>(s.blackPen);
        case NULL_PEN:
            return ToHandle<HPEN>(s.nullPen);
        case DEFAULT_PALETTE:
            return ToHandle<HPALETTE>(s.palette);
        default:
            break;
    }
    if (GdiObject* f = StockFont(index)) return ToHandle<HFONT>(f);
    return nullptr;
}

DWORD GetObjectType(HGDIOBJ handle) {
    GdiObject* o = LookupObject(handle);
    if (!o) return 0;
    switch (o->kind) {
        case ObjectKind::Pen:
            // Pens made by ExtCreatePen report OBJ_EXTPEN.
            return static_cast<Pen*>(o)->extended ? OBJ_EXTPEN : OBJ_PEN;
        case ObjectKind::Brush:
            return OBJ_BRUSH;
        case ObjectKind::Font:
            return OBJ_FONT;
        case ObjectKind::Bitmap:
            return OBJ_BITMAP;
        case ObjectKind::Region:
            return OBJ_REGION;
        case ObjectKind::Palette:
            return OBJ_PAL;
    }
    return 0;
}

BOOL DeleteObject(HGDIOBJ handle) {
    GdiObject* o = LookupObject(handle);
    if (!o) return FALSE;
    if (o->stock) return TRUE;  // stock objects are never destroyed
    // An object no context holds (the usual case: a pen just replaced on the
    // thread that made it) is freed at once, with a single atomic exchange.
    // Only the owner knows its own holds without a barrier.
    if (o->owner == 0 || o->owner == ThreadToken()) {
        // With no owner every hold is atomic, and on the owner's thread ownerHolds is this
        // thread's own count, so the sum read here is current and a zero sum frees at once. FALSE
        // when another deleter claimed the object first.
        if (o->ownerHolds.load(std::memory_order_relaxed) + o->selectCount.load(std::memory_order_acquire) == 0) {
            return FreeObject(o) ? TRUE : FALSE;
        }
    }
    // The first deleter sets deletePending, and a repeated DeleteObject of the handle returns
    // FALSE here. From then on, the last ReleaseObject or this FreeIfUnheld frees the object; TRUE
    // even while contexts still hold it.
    if (o->deletePending.exchange(true, std::memory_order_seq_cst)) return FALSE;
    FreeIfUnheld(o);
    return TRUE;
}

HPEN CreatePen(int style, int width, COLORREF color) {
    // Bits outside PS_STYLE_MASK are dropped, and styles above PS_INSIDEFRAME are refused.
    DWORD st = static_cast<DWORD>(style) & PS_STYLE_MASK;
    if (st > PS_INSIDEFRAME) return nullptr;
    Pen* p = MakeObject<Pen>();
    // The top byte of the colour is cleared, here and in every brush and pen maker below.
    p->color = color & 0xFFFFFF;
    p->style = st;
    // Width 0 or below keeps the cosmetic 1-pixel pen.
    if (width > 1) {
        // Wide pens are solid with round caps and joins.
        p->geometric = true;
        p->width = width;
        // Dashed styles become solid when wide; PS_NULL stays, and PS_INSIDEFRAME is kept only for
        // wide pens.
        if (st != PS_NULL && st != PS_INSIDEFRAME) p->style = PS_SOLID;
    } else {
        // Dash-first tables in pixels, the same ones ExtCreatePen uses.
        static const std::uint32_t dash[] = {18, 6}, dot[] = {3, 3}, dashdot[] = {9, 6, 3, 6},
                                   dashdotdot[] = {9, 3, 3, 3, 3, 3};
        switch (st) {
            case PS_DASH:
                p->dashes.assign(std::begin(dash), std::end(dash));
                break;
            case PS_DOT:
                p->dashes.assign(std::begin(dot), std::end(dot));
                break;
            case PS_DASHDOT:
                p->dashes.assign(std::begin(dashdot), std::end(dashdot));
                break;
            case PS_DASHDOTDOT:
                p->dashes.assign(std::begin(dashdotdot), std::end(dashdotdot));
                break;
            default:
                break;
        }
        if (st == PS_INSIDEFRAME) p->style = PS_SOLID;
    }
    return ToHandle<HPEN>(p);
}

HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount, const DWORD* styleLengths) {
    if (!brush) return nullptr;
    const DWORD type = style & PS_TYPE_MASK;
    const DWORD st = style & PS_STYLE_MASK;
    const DWORD cap = style & PS_ENDCAP_MASK;
    const DWORD join = style & PS_JOIN_MASK;
    // Refuses type bits that are neither cosmetic nor geometric, and style, cap or join values
    // past the last known one.
    if (type != PS_COSMETIC && type != PS_GEOMETRIC) return nullptr;
    if (st > PS_ALTERNATE || cap > PS_ENDCAP_FLAT || join > PS_JOIN_MITER) return nullptr;
    // A cosmetic pen must be exactly 1 wide and have a solid brush.
    if (type == PS_COSMETIC && (width != 1 || brush->lbStyle != BS_SOLID)) return nullptr;
    if (st == PS_ALTERNATE && type != PS_COSMETIC) return nullptr;
    // Widths above 2^24 are refused, which keeps the int conversion below in range.
    if (width > (1u << 24)) return nullptr;
    if (st == PS_USERSTYLE) {
        // A user style needs 1 to 16 lengths with a non-zero sum; the sum is taken in 64 bits, so
        // sixteen large DWORDs cannot wrap it to zero.
        if (styleCount == 0 || styleCount > 16 || !styleLengths) return nullptr;
        std::uint64_t total = 0;
        for (DWORD i = 0; i < styleCount; ++i) total += styleLengths[i];
        if (total == 0) return nullptr;
    } else if (styleCount != 0 || styleLengths) {
        return nullptr;
    }
    Pen* p = MakeObject<Pen>();
    p->extended = true;
    p->geometric = type == PS_GEOMETRIC;
    // A geometric width of 0 becomes 1.
    p->width = p->geometric ? std::max<int>(1, static_cast<int>(width)) : 1;
    p->style = st;
    p->endCap = cap;
    p->join = join;
    // A null brush makes a black PS_NULL pen.
    p->color = (brush->lbStyle == BS_NULL ? 0 : brush->lbColor) & 0xFFFFFF;
    if (brush->lbStyle == BS_NULL) p->style = PS_NULL;
    if (st == PS_USERSTYLE) {
        p->userCount = styleCount;
        p->dashes.assign(styleLengths, styleLengths + styleCount);
        // An odd count is stored twice: {5, 2, 3} becomes {5, 2, 3, 5, 2, 3}, so the second round
        // starts on a gap. Sixteen lengths at most keep the table within DashList's 32.
        if (styleCount % 2 == 1) p->dashes.append(styleLengths, styleLengths + styleCount);
    } else if (st == PS_ALTERNATE) {
        static const std::uint32_t alternate[] = {1, 1};
        p->dashes.assign(std::begin(alternate), std::end(alternate));
    } else if (st >= PS_DASH && st <= PS_DASHDOTDOT) {
        // Indexed by st - 1, with PS_DASH through PS_DASHDOTDOT being 1 to 4.
        static const std::uint32_t tables[4][6] = {{18, 6}, {3, 3}, {9, 6, 3, 6}, {9, 3, 3, 3, 3, 3}};
        static const int counts[4] = {2, 2, 4, 6};
        p->dashes.assign(tables[st - 1], tables[st - 1] + counts[st - 1]);
    }
    // PS_INSIDEFRAME is kept as solid.
    if (p->style == PS_INSIDEFRAME) p->style = PS_SOLID;
    return ToHandle<HPEN>(p);
}

HBRUSH CreateSolidBrush(COLORREF color) {
    Brush* b = MakeObject<Brush>();
    b->color = color & 0xFFFFFF;
    return ToHandle<HBRUSH>(b);
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
    // Styles outside HS_HORIZONTAL through HS_DIAGCROSS are refused.
    if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) return nullptr;
    Brush* b = MakeObject<Brush>();
    b->style = BS_HATCHED;
    b->hatch = hatch;
    b->color = color & 0xFFFFFF;
    // The mask rows are made once, here, and the painter reads them from `mono`.
    HatchRows(hatch, b->mono);
    return ToHandle<HBRUSH>(b);
}

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
    GdiObject* o = LookupObject(bitmap);
    // Only a live bitmap handle is accepted, and one of zero or negative size is refused.
    if (!o || o->kind != ObjectKind::Bitmap) return nullptr;
    auto* bm = static_cast<Bitmap*>(o);
    if (bm->width <= 0 || bm->height <= 0) return nullptr;
    Brush* b = MakeObject<Brush>();
    b->style = BS_PATTERN;
    if (bm->bitsPixel == 1) {
        // Tiles of up to 8 x 8 are kept as 8 mask rows repeated to fill the
        // cell; larger monochrome tiles use the colour tile form with 0 / 1
        // markers resolved at drawing time through `mono` being unused.
        if (8 % bm->width == 0 && 8 % bm->height == 0) {
            // Only widths and heights that divide 8 (1, 2, 4, 8) fit the 8 x 8 mask: a 2 x 4
            // bitmap repeats four times across and twice down. Each mask bit is set where the
            // source bit is 0.
            b->monoPattern = true;
            for (int y = 0; y < 8; ++y) {
                // Cell row y reads source row y % height; source rows are widthBytes apart, and
                // bit 7 of each byte is the leftmost pixel.
                const std::uint8_t* row = bm->raw.data() + (y % bm->height) * bm->widthBytes;
                std::uint8_t m = 0;
                for (int x = 0; x < 8; ++x) {
                    int sx = x % bm->width;
                    bool one = (row[sx >> 3] >> (7 - (sx & 7))) & 1;
                    if (!one) m |= static_cast<std::uint8_t>(0x80 >> x);
                }
                b->mono[y] = m;
            }
        } else {
            // Larger monochrome tile: keep it as 0 / 1 markers in the tile;
            // the painter resolves 0xFF000000 (text) and 0xFE000000 (back).
            b->monoPattern = false;
            b->tileW = bm->width;
            b->tileH = bm->height;
            b->tile.resize(static_cast<size_t>(bm->width) * bm->height);
            for (int y = 0; y < bm->height; ++y) {
                const std::uint8_t* row = bm->raw.data() + y * bm->widthBytes;
                for (int x = 0; x < bm->width; ++x) {
                    bool one = (row[x >> 3] >> (7 - (x & 7))) & 1;
                    b->tile[static_cast<size_t>(y) * bm->width + x] = one ? 0xFE000000u : 0xFF000000u;
                }
            }
        }
    } else {
        // The 32-bit pixels are copied into the tile, so later drawing on the bitmap does not
        // reach the brush.
        b->tileW = bm->width;
        b->tileH = bm->height;
        b->tile.assign(bm->pixels.begin(), bm->pixels.end());
    }
    return ToHandle<HBRUSH>(b);
}

// BS_NULL returns the stock null brush rather than a new object, so DeleteObject on it does
// nothing; BS_PATTERN takes the bitmap handle from lbHatch.
HBRUSH CreateBrushIndirect(const LOGBRUSH* lb) {
    if (!lb) return nullptr;
    switch (lb->lbStyle) {
        case BS_SOLID:
            return CreateSolidBrush(lb->lbColor);
        case BS_NULL:
            return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
        case BS_HATCHED:
            return CreateHatchBrush(static_cast<int>(lb->lbHatch), lb->lbColor);
        case BS_PATTERN:
            return CreatePatternBrush(reinterpret_cast<HBITMAP>(lb->lbHatch));
        default:
            return nullptr;
    }
}

// With null `out`, each kind returns the size it would write; a buffer smaller than that gets 0
// and nothing written. Fonts and regions always return 0.
int GetObjectA(HGDIOBJ handle, int size, LPVOID out) {
    GdiObject* o = LookupObject(handle);
    if (!o) return 0;
    switch (o->kind) {
        case ObjectKind::Bitmap: {
            auto* bm = static_cast<Bitmap*>(o);
            if (!out) return static_cast<int>(sizeof(BITMAP));
            if (size < static_cast<int>(sizeof(BITMAP))) return 0;
            BITMAP info{};
            info.bmType = 0;
            info.bmWidth = bm->width;
            info.bmHeight = bm->height;
            // Rows are rounded up to whole 16-bit words: width 10 is (10 + 15) / 16 * 2 = 2 bytes
            // at 1 bit and (320 + 15) / 16 * 2 = 40 at 32 bits.
            info.bmWidthBytes = ((bm->width * bm->bitsPixel + 15) / 16) * 2;
            info.bmPlanes = static_cast<WORD>(bm->planes);
            info.bmBitsPixel = static_cast<WORD>(bm->bitsPixel);
            info.bmBits = nullptr;
            std::memcpy(out, &info, sizeof info);
            return static_cast<int>(sizeof info);
        }
        case ObjectKind::Pen: {
            auto* p = static_cast<Pen*>(o);
            if (!out) return static_cast<int>(sizeof(LOGPEN));
            if (size < static_cast<int>(sizeof(LOGPEN))) return 0;
            LOGPEN lp{};
            // Only the style bits are reported, not the type, cap or join of an extended pen.
            lp.lopnStyle = p->style;
            lp.lopnWidth = POINT{p->width, 0};
            lp.lopnColor = p->color;
            std::memcpy(out, &lp, sizeof lp);
            return static_cast<int>(sizeof lp);
        }
        case ObjectKind::Brush: {
            auto* b = static_cast<Brush*>(o);
            if (!out) return static_cast<int>(sizeof(LOGBRUSH));
            if (size < static_cast<int>(sizeof(LOGBRUSH))) return 0;
            LOGBRUSH lb{};
            lb.lbStyle = b->style;
            lb.lbColor = b->color;
            // lbHatch carries the hatch style, which stays 0 for solid and pattern brushes.
            lb.lbHatch = static_cast<ULONG_PTR>(b->hatch);
            std::memcpy(out, &lb, sizeof lb);
            return static_cast<int>(sizeof lb);
        }
        case ObjectKind::Palette: {
            if (!out) return static_cast<int>(sizeof(WORD));
            if (size < static_cast<int>(sizeof(WORD))) return 0;
            // A palette reports only its entry count, as one WORD.
            WORD n = static_cast<WORD>(static_cast<Palette*>(o)->entries.size());
            std::memcpy(out, &n, sizeof n);
            return static_cast<int>(sizeof n);
        }
        default:
            return 0;
    }
}

// ---- regions ----

namespace {

// Swaps reversed edges, and any result with no width or no height becomes the all-zero rectangle:
// (5, 9, 1, 9) gives (0, 0, 0, 0), while (5, 2, 1, 8) gives (1, 2, 5, 8).
RECT Normalised(int l, int t, int r, int b) {
    RECT rc{std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
    if (rc.left == rc.right || rc.top == rc.bottom) rc = RECT{0, 0, 0, 0};
    return rc;
}

bool Empty(const RECT& r) {
    return r.left >= r.right || r.top >= r.bottom;
}

// Null for stale handles and for objects of any other kind.
Region* ToRegion(const void* h) {
    GdiObject* o = LookupObject(h);
    return (o && o->kind == ObjectKind::Region) ? static_cast<Region*>(o) : nullptr;
}

}  // namespace

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    Region* r = MakeObject<Region>();
    r->rect = Normalised(left, top, right, bottom);
    return ToHandle<HRGN>(r);
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
    if (!rect) return nullptr;
    return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom) {
    Region* r = ToRegion(region);
    if (!r) return FALSE;
    r->rect = Normalised(left, top, right, bottom);
    return TRUE;
}

// An empty region reports (0, 0, 0, 0) and NULLREGION.
int GetRgnBox(HRGN region, RECT* box) {
    Region* r = ToRegion(region);
    if (!r || !box) return ERROR;
    *box = r->rect;
    return Empty(r->rect) ? NULLREGION : SIMPLEREGION;
}

BOOL PtInRegion(HRGN region, int x, int y) {
    Region* r = ToRegion(region);
    if (!r) return FALSE;
    // Half-open: points on the right or bottom edge are outside.
    return x >= r->rect.left && x < r->rect.right && y >= r->rect.top && y < r->rect.bottom;
}

// `dest` may be `a` or `b`, because each result is built in `out` before it is stored. RGN_COPY
// never looks at `b`.
int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode) {
    Region* d = ToRegion(dest);
    Region* ra = ToRegion(a);
    if (!d || !ra) return ERROR;
    if (mode == RGN_COPY) {
        d->rect = ra->rect;
        return Empty(d->rect) ? NULLREGION : SIMPLEREGION;
    }
    Region* rb = ToRegion(b);
    if (!rb) return ERROR;
    const RECT& p = ra->rect;
    const RECT& q = rb->rect;
    RECT out{0, 0, 0, 0};
    switch (mode) {
        case RGN_AND:
            // Disjoint inputs give left >= right or top >= bottom, which is turned into the zero
            // rectangle below.
            out = RECT{std::max(p.left, q.left), std::max(p.top, q.top), std::min(p.right, q.right),
                       std::min(p.bottom, q.bottom)};
            break;
        case RGN_OR:
            if (Empty(p)) {
                out = q;
            } else if (Empty(q)) {
                out = p;
            } else {
                RECT u{std::min(p.left, q.left), std::min(p.top, q.top), std::max(p.right, q.right),
                       std::max(p.bottom, q.bottom)};
                // Only unions that are themselves rectangles can be held.
                auto covers = [](const RECT& big, const RECT& s) {
                    return s.left <= big.left && s.top <= big.top && s.right >= big.right && s.bottom >= big.bottom;
                };
                // Accepted when one input covers the bounding box, when both share rows and meet
                // or overlap across, or share columns and meet or overlap down: (0, 0, 4, 2) with
                // (4, 0, 6, 2) gives (0, 0, 6, 2).
                bool ok = covers(u, p) || covers(u, q) ||
                          (p.top == q.top && p.bottom == q.bottom && p.left <= q.right && q.left <= p.right) ||
                          (p.left == q.left && p.right == q.right && p.top <= q.bottom && q.top <= p.bottom);
                // (0, 0, 2, 2) with (3, 3, 5, 5) ends here, and `dest` is left as it was.
                if (!ok) return ERROR;
                out = u;
            }
            break;
        // Modes other than copy, and, or return ERROR without changing `dest`.
        default:
            return ERROR;
    }
    if (Empty(out)) out = RECT{0, 0, 0, 0};
    d->rect = out;
    return Empty(out) ? NULLREGION : SIMPLEREGION;
}

// ---- palettes ----

HPALETTE CreatePalette(const LOGPALETTE* lp) {
    // Needs the version checked here and at least one entry; palNumEntries entries are read from
    // palPalEntry.
    if (!lp || lp->palVersion != 0x300 || lp->palNumEntries == 0) return nullptr;
    Palette* p = MakeObject<Palette>();
    p->entries.assign(lp->palPalEntry, lp->palPalEntry + lp->palNumEntries);
    return ToHandle<HPALETTE>(p);
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries) {
    GdiObject* o = LookupObject(palette);
    if (!o || o->kind != ObjectKind::Palette) return 0;
    auto* p = static_cast<Palette*>(o);
    const UINT n = static_cast<UINT>(p->entries.size());
    // Null `entries` returns the palette's total count.
    if (!entries) return n;
    if (start >= n) return 0;
    // Copies no more than the entries left: with 20 entries, start 18 and count 5, two are copied;
    // a start at or past the end copies none.
    UINT c = std::min(count, n - start);
    std::copy_n(p->entries.begin() + start, c, entries);
    return c;
}

}  // namespace plat
