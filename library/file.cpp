// The BMP writer: BitmapToDIB (a bitmap into a packed DIB in movable memory),
// SaveDIB (a DIB into a BMP file), DestroyDIB, the colour-table rules
// PaletteSize and DIBNumColors, and the shared check of a DIB block's layout.
#include <cstdio>
#include <cstring>

#include "dib_internal.h"
#include "plat/kernel.h"
#include "plat/windowing.h"

using namespace plat;
using namespace tulo::dib;

namespace {

// Colour-table entries for a bit depth: only 1, 4 and 8 bits have a table, so 16, 24, 32 and any
// other depth give 0.
WORD ColorsForBits(unsigned bits) {
    switch (bits) {
        case 1:
            return 2;
        case 4:
            return 16;
        case 8:
            return 256;
        default:
            return 0;
    }
}

}  // namespace

namespace tulo::dib {

// Works out the bytes that the header, colour table and rows need, and answers true only when a
// block of size bytes holds them all; layout receives the parts when given. Locked and SaveDIB run
// it before they touch any row.
bool CheckLayout(const char* header, std::size_t size, Layout* layout) {
    if (header == nullptr || size < kCoreHeaderSize) return false;
    Layout l;
    // The first 32 bits give the header's size, which names its kind: only the info and core sizes
    // are accepted, and anything else fails below.
    const DWORD kind = Read32(header);
    std::uint64_t width = 0, height = 0;
    unsigned bits = 0;
    DWORD compression = BI_RGB;
    if (kind == kInfoHeaderSize) {
        if (size < kInfoHeaderSize) return false;
        BITMAPINFOHEADER h;
        std::memcpy(&h, header, sizeof h);
        if (h.biWidth < 0) return false;
        width = static_cast<std::uint64_t>(h.biWidth);
        // A negative height marks top-down rows; negating in 64 bits keeps the most negative int
        // from overflowing.
        height = static_cast<std::uint64_t>(h.biHeight < 0 ? -static_cast<std::int64_t>(h.biHeight) : h.biHeight);
        bits = h.biBitCount;
        compression = h.biCompression;
        l.header = kInfoHeaderSize;
        // Info tables take 4 bytes per entry, core tables 3: an 8-bit info header with biClrUsed 0
        // has a 256 x 4 = 1024-byte table.
        l.table = std::uint64_t(DIBNumColors(const_cast<char*>(header))) * 4;
        // Run-length rows have no fixed stride, so the stored biSizeImage is taken as their size;
        // uncompressed rows are sized from width, depth and height, so a biSizeImage of 0 still
        // works.
        if (compression == BI_RLE8 || compression == BI_RLE4) {
            l.image = h.biSizeImage;
        } else {
            l.image = Stride(width, bits) * height;
        }
    } else if (kind == kCoreHeaderSize) {
        width = Read16(header + 4);
        height = Read16(header + 6);
        bits = Read16(header + 10);
        l.header = kCoreHeaderSize;
        l.table = std::uint64_t(DIBNumColors(const_cast<char*>(header))) * 3;
        l.image = Stride(width, bits) * height;
    } else {
        return false;
    }
    // A depth of 0 or above 32 is refused even when the sizes fit.
    if (bits == 0 || bits > 32) return false;
    if (l.total() > size) return false;
    if (layout) *layout = l;
    return true;
}

Locked::Locked(tulo_hdib dib) {
    if (dib == nullptr) return;
    // The size is read first so that header fields cannot describe bytes past the block; header is
    // set only when the lock and the check both succeed, and a lock that succeeded is always
    // released by the destructor.
    const std::size_t size = GlobalSize(Global(dib));
    void* p = GlobalLock(Global(dib));
    if (p == nullptr) return;
    block_ = Global(dib);
    if (CheckLayout(static_cast<char*>(p), size, &layout)) header = static_cast<char*>(p);
}

Locked::~Locked() {
    if (block_) GlobalUnlock(block_);
}

}  // namespace tulo::dib

extern "C" TULO_API unsigned short DIBNumColors(char* header) {
    if (header == nullptr) return 0;
    if (Read32(header) == kInfoHeaderSize) {
        BITMAPINFOHEADER h;
        std::memcpy(&h, header, sizeof h);
        // A nonzero biClrUsed overrides the depth's count; headers of any other kind are read as
        // core headers, with the bit count at offset 10.
        if (h.biClrUsed != 0) return static_cast<WORD>(h.biClrUsed);
        return ColorsForBits(h.biBitCount);
    }
    return ColorsForBits(Read16(header + 10));
}

extern "C" TULO_API unsigned short PaletteSize(char* header) {
    if (header == nullptr) return 0;
    // A 4-bit info header with biClrUsed 0 gives 16 x 4 = 64 bytes; a core header gives 16 x 3 =
    // 48.
    const unsigned per = Read32(header) == kInfoHeaderSize ? 4 : 3;
    return static_cast<WORD>(DIBNumColors(header) * per);
}

extern "C" TULO_API char* LockDIB(tulo_hdib dib) {
    return dib ? static_cast<char*>(GlobalLock(Global(dib))) : nullptr;
}

extern "C" TULO_API void UnlockDIB(tulo_hdib dib) {
    if (dib) GlobalUnlock(Global(dib));
}

extern "C" TULO_API tulo_hdib BitmapToDIB(tulo_hbitmap hbitmap, tulo_hpalette hpal) {
    BITMAP bm{};
    if (hbitmap == nullptr || GetObjectA(Bitmap(hbitmap), sizeof bm, &bm) == 0) return nullptr;
    HPALETTE palette = hpal ? Palette(hpal) : static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));

    const WORD depth = static_cast<WORD>(bm.bmPlanes * bm.bmBitsPixel);
    // Rounded up to a DIB depth: 2 planes of 1 bit give 4; 16 or 32 bits give 24.
    const WORD bits = depth <= 1 ? 1 : depth <= 4 ? 4 : depth <= 8 ? 8 : 24;
    BITMAPINFOHEADER bi{kInfoHeaderSize, bm.bmWidth, bm.bmHeight, 1, bits, BI_RGB, 0, 0, 0, 0, 0};
    const WORD tableBytes = PaletteSize(reinterpret_cast<char*>(&bi));

    HDC screen = GetDC(nullptr);
    if (screen == nullptr) return nullptr;
    HPALETTE previous = SelectPalette(screen, palette, FALSE);
    RealizePalette(screen);
    // Every return after GetDC goes through finish, so the old palette is reselected and the DC
    // released on each path.
    auto finish = [&](HGLOBAL result) {
        SelectPalette(screen, previous, TRUE);
        RealizePalette(screen);
        ReleaseDC(nullptr, screen);
        return Handle(result);
    };

    HGLOBAL block = GlobalAlloc(GHND, kInfoHeaderSize + tableBytes);
    if (block == nullptr) return finish(nullptr);
    auto* lpbi = static_cast<BITMAPINFOHEADER*>(GlobalLock(block));
    *lpbi = bi;
    // Completes the header (biSizeImage) and the colour table.
    GetDIBits(screen, Bitmap(hbitmap), 0, static_cast<UINT>(bi.biHeight), nullptr, reinterpret_cast<BITMAPINFO*>(lpbi),
              DIB_RGB_COLORS);
    bi = *lpbi;
    GlobalUnlock(block);
    std::uint64_t image = bi.biSizeImage;
    // When the driver leaves biSizeImage 0, the row bytes are computed as CheckLayout computes
    // them.
    if (image == 0)
        image = Stride(static_cast<std::uint64_t>(bm.bmWidth), bits) * static_cast<std::uint64_t>(bm.bmHeight);
    const std::uint64_t total = kInfoHeaderSize + tableBytes + image;
    // Totals above 32 bits are refused; when growing fails, the old block is still valid and is
    // freed here.
    HGLOBAL grown = total <= 0xFFFFFFFFu ? GlobalReAlloc(block, static_cast<std::size_t>(total), 0) : nullptr;
    if (grown == nullptr) {
        GlobalFree(block);
        return finish(nullptr);
    }
    block = grown;
    lpbi = static_cast<BITMAPINFOHEADER*>(GlobalLock(block));
    // Set before the second GetDIBits, which reads this header again and writes the rows right
    // after the colour table.
    lpbi->biSizeImage = static_cast<DWORD>(image);
    const int got = GetDIBits(screen, Bitmap(hbitmap), 0, static_cast<UINT>(bi.biHeight),
                              reinterpret_cast<char*>(lpbi) + kInfoHeaderSize + tableBytes,
                              reinterpret_cast<BITMAPINFO*>(lpbi), DIB_RGB_COLORS);
    GlobalUnlock(block);
    if (got == 0) {
        GlobalFree(block);
        return finish(nullptr);
    }
    return finish(block);
}

extern "C" TULO_API int SaveDIB(tulo_hdib dib, const char* filename) {
    if (dib == nullptr) return 20;
    char* header = static_cast<char*>(GlobalLock(Global(dib)));
    if (header == nullptr) return 3;
    // Only what the block really holds is written: a header that describes
    // more than the block is refused before the file is touched.
    Layout layout;
    // 14 is the file header's size; the file's size field is 32 bits, so the DIB plus that header
    // must fit.
    if (!CheckLayout(header, GlobalSize(Global(dib)), &layout) || layout.total() + 14 > 0xFFFFFFFFu) {
        GlobalUnlock(Global(dib));
        return 4;
    }
    if (layout.header == kInfoHeaderSize) {
        BITMAPINFOHEADER h;
        std::memcpy(&h, header, sizeof h);
        // Uncompressed headers get biSizeImage set to the computed row size in the caller's block
        // itself; run-length headers keep theirs.
        if (h.biCompression != BI_RLE8 && h.biCompression != BI_RLE4) {
            h.biSizeImage = static_cast<DWORD>(layout.image);
            std::memcpy(header, &h, sizeof h);
        }
    }
    const DWORD dibSize = static_cast<DWORD>(layout.total());
    // 0x4D42 is the BMP signature "BM"; the pixel offset counts the file header, the DIB header
    // and the table.
    const BITMAPFILEHEADER fh{0x4D42, dibSize + 14, 0, 0, static_cast<DWORD>(14 + layout.header + layout.table)};
    // Written beside the file and renamed over it: a failed save leaves the
    // file that was there.
    const bool ok = filename != nullptr && WriteFileSafely(filename, [&](std::FILE* f) {
                        return std::fwrite(&fh, sizeof fh, 1, f) == 1 && std::fwrite(header, dibSize, 1, f) == 1;
                    });
    // Unlocked whether or not the write succeeded.
    GlobalUnlock(Global(dib));
    return ok ? 0 : 4;
}

extern "C" TULO_API int DestroyDIB(tulo_hdib dib) {
    // Returns 0 whether or not a block was freed.
    if (dib) GlobalFree(Global(dib));
    return 0;
}
