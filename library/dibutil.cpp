// The DIB utilities: header queries (DIBWidth, DIBHeight, FindDIBBits),
// making DIBs (CreateDIB, AllocRoomForDIB), palettes (CreateDIBPalette,
// PalEntriesOnDevice, GetSystemPalette) and conversions between DIBs and
// device-dependent bitmaps (DIBToBitmap, ChangeDIBFormat, ChangeBitmapFormat).
//
// Functions that take a DIB handle read it only after checking that the block
// holds what its header describes (dib_internal.h).
#include <cstring>
#include <vector>

#include "dib_internal.h"
#include "plat/windowing.h"

using namespace plat;
using namespace tulo::dib;

namespace {

// A palette with `count` entries from `fill(i)`; null when it cannot be made.
template <class Fill>
HPALETTE MakePalette(unsigned count, Fill fill) {
    // A zero count gives null without asking for a palette, so callers that count no colours get
    // null back.
    if (count == 0) return nullptr;
    std::vector<BYTE> memory(sizeof(LOGPALETTE) + count * sizeof(PALETTEENTRY));
    auto* lp = reinterpret_cast<LOGPALETTE*>(memory.data());
    // The palette version number that the LOGPALETTE format expects.
    lp->palVersion = 0x300;
    lp->palNumEntries = static_cast<WORD>(count);
    // The entries follow the header in the same buffer, which is sized for the header plus `count`
    // entries.
    for (unsigned i = 0; i < count; ++i) lp->palPalEntry[i] = fill(i);
    return CreatePalette(lp);
}

// Whether (bits, compression) is a target format; `ownBits` is the DIB's own
// bit count for ChangeDIBFormat (0 for ChangeBitmapFormat). Answers the bit
// count to make.
bool Accepted(unsigned bits, unsigned long compression, unsigned ownBits, bool fromDib, WORD* target) {
    // Example: bits 8 with BI_RLE8 gives target 8, while bits 4 with BI_RLE8 is rejected because
    // each RLE mode is tied to its own bit count.
    switch (bits) {
        case 1:
        case 24:
            if (compression != BI_RGB) return false;
            break;
        case 4:
            if (compression != BI_RGB && compression != BI_RLE4) return false;
            break;
        case 8:
            if (compression != BI_RGB && compression != BI_RLE8) return false;
            break;
        // A count of 0 keeps the source's depth. From a DIB, BI_RGB always keeps ownBits, and an
        // RLE mode keeps it only when it matches: ownBits 8 with BI_RLE8 gives 8, and ownBits 8
        // with BI_RLE4 is rejected.
        case 0:
            if (fromDib) {
                if (compression == BI_RGB || (compression == BI_RLE4 && ownBits == 4) ||
                    (compression == BI_RLE8 && ownBits == 8)) {
                    *target = static_cast<WORD>(ownBits);
                    return true;
                }
                return false;
            }
            // From a bitmap there is no own depth, so 0 is accepted only with an RLE mode, which
            // fixes it: BI_RLE4 gives 4 and BI_RGB is rejected.
            if (compression == BI_RLE4) {
                *target = 4;
                return true;
            }
            if (compression == BI_RLE8) {
                *target = 8;
                return true;
            }
            return false;
        // Any other bit count, such as 16 or 32, is never a target.
        default:
            return false;
    }
    *target = static_cast<WORD>(bits);
    return true;
}

// Fills the DIB `block` (made by AllocRoomForDIB for `bitmap`) with the
// bitmap's rows through `palette` (null: the screen's own), growing the block
// when the palette makes the encoded rows larger than first measured. The
// block, or null when that failed (then it is freed).
HGLOBAL FillDib(HGLOBAL block, HBITMAP bitmap, HPALETTE palette) {
    // On every failure path the block is freed, so a null result never leaves the caller owning
    // memory.
    HDC screen = GetDC(nullptr);
    if (screen == nullptr) {
        GlobalFree(block);
        return nullptr;
    }
    // The palette is selected and realized so that GetDIBits maps the bitmap's colours through it.
    // `previous` is kept for the restore below.
    HPALETTE previous = palette ? SelectPalette(screen, palette, FALSE) : nullptr;
    if (palette) RealizePalette(screen);
    bool ok = false;
    auto* lpbi = static_cast<BITMAPINFOHEADER*>(GlobalLock(block));
    if (lpbi != nullptr) {
        // A copy of the header keeps the row count, because GetDIBits rewrites fields of the
        // locked header.
        BITMAPINFOHEADER h = *lpbi;
        const std::uint64_t table = PaletteSize(reinterpret_cast<char*>(lpbi));
        // Measure again with the palette in place.
        GetDIBits(screen, bitmap, 0, static_cast<UINT>(h.biHeight), nullptr, reinterpret_cast<BITMAPINFO*>(lpbi),
                  DIB_RGB_COLORS);
        // With null bits, GetDIBits only fills in the header, so biSizeImage here is the image
        // size under this palette.
        const std::uint64_t image = lpbi->biSizeImage;
        GlobalUnlock(block);
        const std::uint64_t total = lpbi == nullptr ? 0 : kInfoHeaderSize + table + image;
        // The block is reallocated only when the total fits in 32 bits and is at least the block's
        // current size. Otherwise it keeps its size.
        HGLOBAL grown = total <= 0xFFFFFFFFu && total >= GlobalSize(block)
                            ? GlobalReAlloc(block, static_cast<std::size_t>(total), 0)
                            : block;
        if (grown != nullptr) {
            block = grown;
            // The block is locked again because GlobalReAlloc may move it.
            lpbi = static_cast<BITMAPINFOHEADER*>(GlobalLock(block));
            // The second GetDIBits writes the rows after the header and colour table. A zero
            // return counts as failure.
            ok = lpbi != nullptr &&
                 GetDIBits(screen, bitmap, 0, static_cast<UINT>(h.biHeight), FindDIBBits(reinterpret_cast<char*>(lpbi)),
                           reinterpret_cast<BITMAPINFO*>(lpbi), DIB_RGB_COLORS) != 0;
            if (lpbi != nullptr) GlobalUnlock(block);
        }
    }
    // The earlier palette is put back as a background palette and realized again, so the screen
    // returns to its own colours.
    if (palette) {
        SelectPalette(screen, previous, TRUE);
        RealizePalette(screen);
    }
    ReleaseDC(nullptr, screen);
    if (!ok) {
        GlobalFree(block);
        return nullptr;
    }
    return block;
}

// Steps shared by both format changes: a header of the bitmap's size in the
// target format, room for it, and the rows.
tulo_hdib MakeFormat(HBITMAP bitmap, WORD bits, unsigned long compression, HPALETTE palette) {
    BITMAP bm{};
    // GetObjectA supplies the width and height. A zero return means the handle is not a usable
    // bitmap.
    if (GetObjectA(bitmap, sizeof bm, &bm) == 0) return nullptr;
    // Only size, width, height, planes, bit count and compression are set. The zero fields are
    // left for AllocRoomForDIB and GetDIBits to fill.
    tulo_dib_header bi{
        kInfoHeaderSize, bm.bmWidth, bm.bmHeight, 1, bits, static_cast<unsigned>(compression), 0, 0, 0, 0, 0};
    tulo_hdib room = AllocRoomForDIB(bi, Bitmap(bitmap));
    if (room == nullptr) return nullptr;
    // AllocRoomForDIB measures and reserves the block, and FillDib fills it or frees it.
    return Handle(FillDib(Global(room), bitmap, palette));
}

}  // namespace

extern "C" TULO_API int DIBWidth(char* header) {
    if (header == nullptr) return 0;
    // A header whose size field equals kInfoHeaderSize holds a 32-bit width at offset 4. Any other
    // header is read as the small layout with a 16-bit width there.
    if (Read32(header) == kInfoHeaderSize) return static_cast<int>(Read32(header + 4));
    return Read16(header + 4);
}

extern "C" TULO_API int DIBHeight(char* header) {
    if (header == nullptr) return 0;
    // The height is at offset 8 as 32 bits in the full header, or at offset 6 as 16 bits in the
    // small one.
    if (Read32(header) == kInfoHeaderSize) return static_cast<int>(Read32(header + 8));
    return Read16(header + 6);
}

extern "C" TULO_API char* FindDIBBits(char* header) {
    if (header == nullptr) return nullptr;
    // The bits start after the header's own stated size plus the colour table size from
    // PaletteSize.
    return header + Read32(header) + PaletteSize(header);
}

extern "C" TULO_API tulo_hdib CreateDIB(unsigned long width, unsigned long height, unsigned short bits) {
    // The request is rounded up to a supported depth: 0 or 1 gives 1, 2 to 4 gives 4, 5 to 8 gives
    // 8, and 9 to 24 gives 24. Anything above 24 falls back to 4, so 16 gives 24 and 32 gives 4.
    const WORD b = bits <= 1 ? 1 : bits <= 4 ? 4 : bits <= 8 ? 8 : bits <= 24 ? 24 : 4;
    if (width > 0x7FFFFFFFul || height > 0x7FFFFFFFul) return nullptr;
    BITMAPINFOHEADER bi{
        kInfoHeaderSize, static_cast<LONG>(width), static_cast<LONG>(height), 1, b, BI_RGB, 0, 0, 0, 0, 0};
    // The sum is formed in 64 bits so that sizes above the 32-bit limit are caught before
    // allocation.
    const std::uint64_t total =
        kInfoHeaderSize + PaletteSize(reinterpret_cast<char*>(&bi)) + Stride(width, b) * std::uint64_t(height);
    if (total > 0xFFFFFFFFu) return nullptr;
    // GHND allocates zero-filled memory, so the colour table and pixels start as zeros.
    HGLOBAL block = GlobalAlloc(GHND, static_cast<std::size_t>(total));
    if (block == nullptr) return nullptr;
    void* p = GlobalLock(block);
    // Only the header is written, and the rest of the block stays zero.
    std::memcpy(p, &bi, sizeof bi);
    GlobalUnlock(block);
    return Handle(block);
}

extern "C" TULO_API tulo_hpalette CreateDIBPalette(tulo_hdib dib) {
    Locked d(dib);
    // d.header is null when the handle cannot be locked or fails the layout check.
    if (d.header == nullptr) return nullptr;
    const unsigned count = DIBNumColors(d.header);
    const char* table = d.header + d.layout.header;
    // The full header's table holds four-byte entries (blue, green, red, reserved). The small
    // header's table holds three-byte triples in the same colour order, so red is taken from index
    // 2 in both.
    if (d.layout.header == kInfoHeaderSize) {
        return Palette(MakePalette(count, [&](unsigned i) {
            const BYTE* q = reinterpret_cast<const BYTE*>(table) + 4 * i;  // blue, green, red, 0
            return PALETTEENTRY{q[2], q[1], q[0], 0};
        }));
    }
    return Palette(MakePalette(count, [&](unsigned i) {
        const BYTE* t = reinterpret_cast<const BYTE*>(table) + 3 * i;
        return PALETTEENTRY{t[2], t[1], t[0], 0};
    }));
}

extern "C" TULO_API tulo_hbitmap DIBToBitmap(tulo_hdib dib, tulo_hpalette hpal) {
    Locked d(dib);
    // Only DIBs with the full info header are converted. Any other layout gives null.
    if (d.header == nullptr || d.layout.header != kInfoHeaderSize) return nullptr;
    HDC screen = GetDC(nullptr);
    if (screen == nullptr) return nullptr;
    HPALETTE previous = nullptr;
    if (hpal) {
        previous = SelectPalette(screen, Palette(hpal), FALSE);
        RealizePalette(screen);
    }
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(d.header);
    // CBM_INIT makes the new bitmap start out with the DIB's pixels, mapped through the selected
    // palette.
    HBITMAP bitmap = CreateDIBitmap(screen, header, CBM_INIT, FindDIBBits(d.header),
                                    reinterpret_cast<BITMAPINFO*>(d.header), DIB_RGB_COLORS);
    // The previous palette is restored only when one was selected and a previous one was returned.
    if (hpal && previous) SelectPalette(screen, previous, FALSE);
    ReleaseDC(nullptr, screen);
    return Bitmap(bitmap);
}

extern "C" TULO_API int PalEntriesOnDevice(tulo_hdc dc) {
    HDC device = reinterpret_cast<HDC>(dc);
    // A null dc borrows the screen's DC for the query and releases it afterwards.
    HDC screen = device ? nullptr : GetDC(nullptr);
    if (!device) device = screen;
    // Depth is bits per pixel times planes. Example: 4 bits on 1 plane gives 16 entries, and 24
    // bits gives 256.
    const int depth = GetDeviceCaps(device, BITSPIXEL) * GetDeviceCaps(device, PLANES);
    if (screen) ReleaseDC(nullptr, screen);
    // A zero or negative depth answers 0 entries.
    if (depth <= 0) return 0;
    // Above 8 bits the count would not describe a palette (and would not fit):
    // such devices answer the 256 entries of their system palette.
    return depth > 8 ? 256 : 1 << depth;
}

extern "C" TULO_API tulo_hpalette GetSystemPalette(void) {
    // Holds the most recent palette made here. It is replaced on each successful call.
    static HPALETTE hPal = nullptr;
    HDC screen = GetDC(nullptr);
    if (screen == nullptr) return nullptr;
    const int count = PalEntriesOnDevice(reinterpret_cast<tulo_hdc>(screen));
    // With a count of 0 the vector is empty, MakePalette returns null, and so does this function.
    std::vector<PALETTEENTRY> entries(static_cast<std::size_t>(count > 0 ? count : 0));
    if (count > 0) GetSystemPaletteEntries(screen, 0, static_cast<UINT>(count), entries.data());
    ReleaseDC(nullptr, screen);
    HPALETTE made = MakePalette(static_cast<unsigned>(entries.size()), [&](unsigned i) {
        PALETTEENTRY e = entries[i];
        // peFlags is cleared so that the new palette carries no flags copied from the system
        // entries.
        e.peFlags = 0;
        return e;
    });
    if (made == nullptr) return nullptr;
    hPal = made;
    return Palette(hPal);
}

extern "C" TULO_API tulo_hdib AllocRoomForDIB(tulo_dib_header header, tulo_hbitmap hbitmap) {
    // The sizes must match for the byte-for-byte copy into BITMAPINFOHEADER to be sound.
    static_assert(sizeof(tulo_dib_header) == sizeof(BITMAPINFOHEADER));
    BITMAPINFOHEADER bi;
    std::memcpy(&bi, &header, sizeof bi);
    // biSize is forced so that the block always reads as the full info header, whatever the caller
    // passed.
    bi.biSize = kInfoHeaderSize;
    // GetDIBits hands out a full table for 8 bits or fewer: make room for it.
    bi.biClrUsed = 0;
    // This table size is the upper bound that the block is first allocated for.
    const std::uint64_t table = PaletteSize(reinterpret_cast<char*>(&bi));
    // At first only the header and table are reserved. Room for the rows is added once GetDIBits
    // has measured them.
    HGLOBAL block = GlobalAlloc(GHND, static_cast<std::size_t>(kInfoHeaderSize + table));
    if (block == nullptr) return nullptr;
    auto* lpbi = static_cast<BITMAPINFOHEADER*>(GlobalLock(block));
    *lpbi = bi;
    HDC screen = GetDC(nullptr);
    // A negative (top-down) height is passed as its absolute value, the number of scan lines.
    GetDIBits(screen, Bitmap(hbitmap), 0, static_cast<UINT>(bi.biHeight < 0 ? -bi.biHeight : bi.biHeight), nullptr,
              reinterpret_cast<BITMAPINFO*>(lpbi), DIB_RGB_COLORS);
    if (screen) ReleaseDC(nullptr, screen);
    bi = *lpbi;
    // When GetDIBits leaves biSizeImage at 0, it is computed as stride times the absolute height,
    // with a negative width counted as 0. A size past 32 bits stays 0, and the block is then freed
    // below.
    if (bi.biSizeImage == 0) {
        const std::uint64_t size =
            Stride(static_cast<std::uint64_t>(bi.biWidth < 0 ? 0 : bi.biWidth), bi.biBitCount) *
            static_cast<std::uint64_t>(bi.biHeight < 0 ? -std::int64_t(bi.biHeight) : bi.biHeight);
        bi.biSizeImage = size <= 0xFFFFFFFFu ? static_cast<DWORD>(size) : 0;
        lpbi->biSizeImage = bi.biSizeImage;
    }
    // The table is measured again because GetDIBits may have changed the header fields it depends
    // on.
    const std::uint64_t tableNow = PaletteSize(reinterpret_cast<char*>(lpbi));
    GlobalUnlock(block);
    const std::uint64_t total = kInfoHeaderSize + tableNow + bi.biSizeImage;
    // The block grows only for a nonzero image, a total within 32 bits, and a table no larger than
    // the one first reserved. Otherwise the block is freed and null returned.
    HGLOBAL grown = bi.biSizeImage != 0 && total <= 0xFFFFFFFFu && tableNow <= table
                        ? GlobalReAlloc(block, static_cast<std::size_t>(total), 0)
                        : nullptr;
    if (grown == nullptr) {
        GlobalFree(block);
        return nullptr;
    }
    return Handle(grown);
}

extern "C" TULO_API tulo_hdib ChangeDIBFormat(tulo_hdib dib, unsigned short bits, unsigned long compression) {
    WORD target = 0;
    unsigned ownBits = 0;
    {
        Locked d(dib);
        if (d.header == nullptr || d.layout.header != kInfoHeaderSize) return nullptr;
        ownBits = reinterpret_cast<BITMAPINFOHEADER*>(d.header)->biBitCount;
    }
    if (!Accepted(bits, compression, ownBits, true, &target)) return nullptr;
    // A DIB for which DIBNumColors answers 0 gets no palette, so the change then fails.
    tulo_hpalette palette = CreateDIBPalette(dib);
    if (palette == nullptr) return nullptr;
    // The DIB becomes a bitmap through its own palette, and MakeFormat reads it back in the target
    // format through the same palette.
    tulo_hbitmap bitmap = DIBToBitmap(dib, palette);
    if (bitmap == nullptr) {
        DeleteObject(Palette(palette));
        return nullptr;
    }
    tulo_hdib result = MakeFormat(Bitmap(bitmap), target, compression, Palette(palette));
    // The temporary bitmap and palette are deleted whether or not a result was made.
    DeleteObject(Bitmap(bitmap));
    DeleteObject(Palette(palette));
    return result;
}

extern "C" TULO_API tulo_hdib ChangeBitmapFormat(tulo_hbitmap bitmap, unsigned short bits, unsigned long compression,
                                                 tulo_hpalette palette) {
    WORD target = 0;
    // Here fromDib is false, so a bit count of 0 is accepted only together with an RLE
    // compression.
    if (bitmap == nullptr || !Accepted(bits, compression, 0, false, &target)) return nullptr;
    // The palette may be null, in which case FillDib reads the rows through the screen's own
    // palette.
    return MakeFormat(Bitmap(bitmap), target, compression, Palette(palette));
}
