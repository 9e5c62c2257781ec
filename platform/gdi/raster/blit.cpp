// Bitmaps and block transfers: CreateCompatibleBitmap, CreateBitmap, the raw
// bitmap bits, BitBlt, StretchBlt, PatBlt and the device-independent bitmap
// conversions.
//
// Blits clip at the destination only; destination pixels whose source lies
// outside the source surface are left as they are.
#include <emmintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "gdi/dc.h"
#include "gdi/raster/paint.h"
#include "gdi/raster/span_ops.h"
#include "plat/kernel.h"

namespace plat {

using namespace gdi;

namespace {

constexpr int kMaxBitmapSide = 1 << 15;

Bitmap* ToBitmap(const void* h) {
    GdiObject* o = LookupObject(h);
    return (o && o->kind == ObjectKind::Bitmap) ? static_cast<Bitmap*>(o) : nullptr;
}

// A new bitmap, black, or null (ERROR_NOT_ENOUGH_MEMORY) when its memory cannot be had.
Bitmap* NewBitmap(int width, int height, int bpp) {
    Bitmap* bm = nullptr;
    try {
        bm = new Bitmap();
        bm->width = width;
        bm->height = height;
        bm->bitsPixel = bpp;
        bm->widthBytes = ((width * bpp + 15) / 16) * 2;
        if (bpp == 32) {
            bm->pixels.assign(static_cast<std::size_t>(width) * height, 0);
        } else {
            bm->raw.assign(static_cast<std::size_t>(bm->widthBytes) * height, 0);
        }
    } catch (const std::bad_alloc&) {
        delete bm;
        plat::SetLastError(plat::ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return static_cast<Bitmap*>(RegisterObject(bm));
}

// The ternary raster operation's boolean function applied bitwise: result bit
// = (index >> (4 * P + 2 * S + D)) & 1.
inline std::uint32_t Rop3(unsigned index, std::uint32_t p, std::uint32_t s, std::uint32_t d) {
    std::uint32_t r = 0;
    for (unsigned k = 0; k < 8; ++k) {
        if (!((index >> k) & 1)) continue;
        std::uint32_t term = ((k & 4) ? p : ~p) & ((k & 2) ? s : ~s) & ((k & 1) ? d : ~d);
        r |= term;
    }
    return r & 0x00FFFFFFu;
}

bool RopUsesSource(unsigned index) {
    return ((index >> 2) & 0x33) != (index & 0x33);
}
bool RopUsesPattern(unsigned index) {
    return ((index >> 4) & 0x0F) != (index & 0x0F);
}

// The brush colour of the destination at (x, y), for operations with a pattern.
std::uint32_t PatternAt(const raster::Paint& p, int x, int y) {
    if (p.nothing) return 0;
    if (p.solid) return p.color;
    if (p.mono) return ((p.mono[y & 7] >> (7 - (x & 7))) & 1) ? p.fg : p.bg;
    std::uint32_t t = p.tile[static_cast<std::ptrdiff_t>(y % p.tileH) * p.tileW + x % p.tileW];
    if (p.tileMarkers && t == 0xFF000000u) return p.fg;
    if (p.tileMarkers && t == 0xFE000000u) return p.bg;
    return t;
}

// dst[i] = op(dst[i], src[i]) with the unused byte cleared, four pixels at a
// time. The source may be caller memory on any byte boundary.
template <class Op>
void Combine(std::uint32_t* dst, const void* source, int n, Op op) {
    const auto* src = static_cast<const std::uint8_t*>(source);
    const __m128i mask = _mm_set1_epi32(0x00FFFFFF);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * static_cast<std::size_t>(i)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_and_si128(op(d, s), mask));
    }
    for (; i < n; ++i) {
        std::uint32_t v;
        std::memcpy(&v, src + 4 * static_cast<std::size_t>(i), 4);
        const __m128i d = _mm_cvtsi32_si128(static_cast<int>(dst[i]));
        const __m128i s = _mm_cvtsi32_si128(static_cast<int>(v));
        dst[i] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_and_si128(op(d, s), mask)));
    }
}

// The rows of a block put: height rows of n pixels at src, rowBytes apart
// (caller memory: any alignment, unused bytes as the caller left them),
// combined into the rows of dc from (left, top) on. The operation is chosen
// once for all rows.
void BlockRows(unsigned index, DeviceContext& dc, int left, int top, int n, int height, const std::uint8_t* src,
               std::ptrdiff_t rowBytes) {
    auto rows = [&](auto op) {
        for (int r = 0; r < height; ++r, src += rowBytes) Combine(dc.Row(top + r) + left, src, n, op);
    };
    switch (index) {
        case 0xCC:  // SRCCOPY
            return rows([](__m128i, __m128i s) { return s; });
        case 0xEE:  // SRCPAINT
            return rows([](__m128i d, __m128i s) { return _mm_or_si128(d, s); });
        case 0x88:  // SRCAND
            return rows([](__m128i d, __m128i s) { return _mm_and_si128(d, s); });
        case 0x66:  // SRCINVERT
            return rows([](__m128i d, __m128i s) { return _mm_xor_si128(d, s); });
        case 0x33:  // NOTSRCCOPY
            return rows([](__m128i, __m128i s) { return _mm_xor_si128(s, _mm_set1_epi32(-1)); });
        default:
            break;
    }
    raster::Paint pat;
    const bool usePat = RopUsesPattern(index);
    if (usePat) pat = raster::BrushPaint(dc, *dc.brush, R2_COPYPEN);
    for (int r = 0; r < height; ++r, src += rowBytes) {
        std::uint32_t* dst = dc.Row(top + r) + left;
        for (int i = 0; i < n; ++i) {
            std::uint32_t v;
            std::memcpy(&v, src + 4 * static_cast<std::size_t>(i), 4);
            const std::uint32_t p = usePat ? PatternAt(pat, left + i, top + r) : 0;
            dst[i] = Rop3(index, p, v, dst[i]);
        }
    }
}

// One row of a blit: dst[0..n) combined with src[0..n) (src may be null when
// the operation does not read it) and the pattern.
void BlitRow(unsigned index, std::uint32_t* dst, const std::uint32_t* src, int n, const raster::Paint* pat, int dx,
             int dy) {
    if (src && index != 0xCC && src != dst && src < dst + n && dst < src + n) {
        // Source and destination overlap within the row: every pixel is
        // combined with the source as it was before the row was touched.
        thread_local std::vector<std::uint32_t> copy;
        copy.assign(src, src + n);
        src = copy.data();
    }
    switch (index) {
        case 0xCC:  // SRCCOPY
            std::memmove(dst, src, static_cast<std::size_t>(n) * 4);
            return;
        case 0x00:
            raster::FillPixels(dst, static_cast<std::size_t>(n), 0);
            return;
        case 0xFF:
            raster::FillPixels(dst, static_cast<std::size_t>(n), 0x00FFFFFFu);
            return;
        case 0xEE:  // SRCPAINT
            Combine(dst, src, n, [](__m128i d, __m128i s) { return _mm_or_si128(d, s); });
            return;
        case 0x88:  // SRCAND
            Combine(dst, src, n, [](__m128i d, __m128i s) { return _mm_and_si128(d, s); });
            return;
        case 0x66:  // SRCINVERT
            Combine(dst, src, n, [](__m128i d, __m128i s) { return _mm_xor_si128(d, s); });
            return;
        case 0x33:  // NOTSRCCOPY
            Combine(dst, src, n, [](__m128i, __m128i s) { return _mm_xor_si128(s, _mm_set1_epi32(-1)); });
            return;
        default:
            break;
    }
    for (int i = 0; i < n; ++i) {
        std::uint32_t p = pat ? PatternAt(*pat, dx + i, dy) : 0;
        std::uint32_t s = src ? src[i] : 0;
        dst[i] = Rop3(index, p, s, dst[i]);
    }
}

}  // namespace

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
    if (dc && !ToDC(dc)) return nullptr;
    if (width < 0 || height < 0 || width > kMaxBitmapSide || height > kMaxBitmapSide) return nullptr;
    if (width == 0 || height == 0) return ToHandle<HBITMAP>(NewBitmap(1, 1, 1));
    return ToHandle<HBITMAP>(NewBitmap(width, height, 32));  // null when out of memory
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bpp, const void* bits) {
    if (width < 0 || height < 0 || width > kMaxBitmapSide || height > kMaxBitmapSide) return nullptr;
    if (planes != 1 || (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)) return nullptr;
    if (width == 0 || height == 0) return ToHandle<HBITMAP>(NewBitmap(1, 1, 1));
    Bitmap* bm = NewBitmap(width, height, static_cast<int>(bpp));
    if (!bm) return nullptr;
    if (bits) SetBitmapBits(ToHandle<HBITMAP>(bm), static_cast<DWORD>(bm->widthBytes * height), bits);
    return ToHandle<HBITMAP>(bm);
}

LONG GetBitmapBits(HBITMAP handle, LONG size, LPVOID bits) {
    Bitmap* bm = ToBitmap(handle);
    if (!bm || size < 0) return 0;
    const LONG total = static_cast<LONG>(bm->widthBytes) * bm->height;
    if (!bits) return total;
    const LONG n = std::min(size, total);
    if (bm->bitsPixel == 32) {
        std::memcpy(bits, bm->pixels.data(), static_cast<std::size_t>(n));
    } else {
        std::memcpy(bits, bm->raw.data(), static_cast<std::size_t>(n));
    }
    return n;
}

LONG SetBitmapBits(HBITMAP handle, DWORD size, const void* bits) {
    Bitmap* bm = ToBitmap(handle);
    if (!bm || !bits) return 0;
    const DWORD total = static_cast<DWORD>(bm->widthBytes) * static_cast<DWORD>(bm->height);
    const DWORD n = std::min(size, total);
    if (bm->bitsPixel == 32) {
        // Whole pixels with their unused byte cleared; a trailing part pixel
        // keeps its bytes as given.
        const auto* in = static_cast<const std::uint8_t*>(bits);
        std::uint32_t* out = bm->pixels.data();
        const DWORD whole = n / 4;
        const __m128i mask = _mm_set1_epi32(0x00FFFFFF);
        DWORD i = 0;
        for (; i + 4 <= whole; i += 4) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * static_cast<std::size_t>(i)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_and_si128(v, mask));
        }
        for (; i < whole; ++i) {
            std::uint32_t v;
            std::memcpy(&v, in + 4 * static_cast<std::size_t>(i), 4);
            out[i] = v & 0x00FFFFFFu;
        }
        if (n % 4) std::memcpy(out + whole, in + 4 * static_cast<std::size_t>(whole), n % 4);
    } else {
        std::memcpy(bm->raw.data(), bits, n);
    }
    return static_cast<LONG>(n);
}

BOOL StretchBlt(HDC dstHandle, int x, int y, int width, int height, HDC srcHandle, int xSrc, int ySrc, int srcWidth,
                int srcHeight, DWORD rop) {
    DeviceContext* dst = ToDC(dstHandle);
    if (!dst) return FALSE;
    const unsigned index = (rop >> 16) & 0xFF;
    const bool useSrc = RopUsesSource(index);
    DeviceContext* src = useSrc ? ToDC(srcHandle) : nullptr;
    if (useSrc && !src) return FALSE;
    if (dst->device) return dst->device->Blit(*dst, x, y, width, height, src, xSrc, ySrc, srcWidth, srcHeight, rop);
    if (width == 0 || height == 0 || (useSrc && (srcWidth == 0 || srcHeight == 0))) return TRUE;

    raster::Paint pat;
    const bool usePat = RopUsesPattern(index);
    if (usePat) pat = raster::BrushPaint(*dst, *dst->brush, R2_COPYPEN);

    // Destination rectangle in device pixels, normalised; mirroring comes from
    // the signs of the two widths (and heights) differing. Positions, origins
    // and sizes are ints whose sums can leave the int range, so the
    // rectangles are worked out in 64 bits and become ints again only once
    // clipped to the surface.
    using i64 = std::int64_t;
    i64 dx0 = i64(x) + dst->origin.x, dy0 = i64(y) + dst->origin.y;
    i64 dx1 = dx0 + width, dy1 = dy0 + height;
    const bool mirrorX = (width < 0) != (srcWidth < 0);
    const bool mirrorY = (height < 0) != (srcHeight < 0);
    if (dx0 > dx1) std::swap(dx0, dx1);
    if (dy0 > dy1) std::swap(dy0, dy1);
    i64 sx0 = 0, sy0 = 0, sw = 1, sh = 1;
    if (useSrc) {
        sx0 = i64(xSrc) + src->origin.x;
        sy0 = i64(ySrc) + src->origin.y;
        sw = srcWidth;
        sh = srcHeight;
        if (sw < 0) {
            sx0 += sw;
            sw = -sw;
        }
        if (sh < 0) {
            sy0 += sh;
            sh = -sh;
        }
    }
    const i64 dw = dx1 - dx0, dh = dy1 - dy0;
    const RECT& c = dst->clip;
    const int cx0 = static_cast<int>(std::max<i64>(dx0, c.left)), cx1 = static_cast<int>(std::min<i64>(dx1, c.right));
    const int cy0 = static_cast<int>(std::max<i64>(dy0, c.top)), cy1 = static_cast<int>(std::min<i64>(dy1, c.bottom));
    if (cx0 >= cx1 || cy0 >= cy1) return TRUE;

    const bool sameScale = !useSrc || (sw == dw && sh == dh && !mirrorX && !mirrorY);
    if (sameScale) {
        // Plain blit: rows in an order that is safe when source and
        // destination overlap in one surface.
        const i64 offX = sx0 - dx0, offY = sy0 - dy0;
        i64 ry0 = cy0, ry1 = cy1;
        i64 rx0 = cx0, rx1 = cx1;
        if (useSrc) {
            // Keep only destination pixels whose source exists.
            rx0 = std::max<i64>(rx0, -offX);
            rx1 = std::min<i64>(rx1, src->surface.width - offX);
            ry0 = std::max<i64>(ry0, -offY);
            ry1 = std::min<i64>(ry1, src->surface.height - offY);
            if (rx0 >= rx1 || ry0 >= ry1) return TRUE;
        }
        // Within the clip and the source surface from here on: ints again.
        const int n = static_cast<int>(rx1 - rx0), left = static_cast<int>(rx0);
        const bool backwards = useSrc && src->surface.pixels == dst->surface.pixels && offY < 0;
        for (int i = 0; i < ry1 - ry0; ++i) {
            const int yy = static_cast<int>(backwards ? ry1 - 1 - i : ry0 + i);
            const std::uint32_t* srow = useSrc ? src->Row(static_cast<int>(yy + offY)) + (rx0 + offX) : nullptr;
            BlitRow(index, dst->Row(yy) + left, srow, n, usePat ? &pat : nullptr, left, yy);
        }
        return TRUE;
    }

    // Nearest-neighbour stretch: destination pixel centre mapped back into the
    // source rectangle (128-bit products: both sides may span the int range).
    // Rows are read into a scratch row first, so a stretch within one surface
    // reads the original pixels of that row.
    const auto back = [](i64 d, i64 s, i64 size) {
        return static_cast<i64>((static_cast<__int128>(d) * 2 + 1) * s / (static_cast<__int128>(2) * size));
    };
    std::vector<std::uint32_t>& rowBuf = dst->rowScratch;
    rowBuf.resize(static_cast<std::size_t>(cx1 - cx0));
    for (int yy = cy0; yy < cy1; ++yy) {
        i64 fy = back(yy - dy0, sh, dh);
        if (mirrorY) fy = sh - 1 - fy;
        const i64 syy = sy0 + fy;
        if (syy < 0 || syy >= src->surface.height) continue;
        const std::uint32_t* srow = src->Row(static_cast<int>(syy));
        int n = 0, first = -1;
        for (int xx = cx0; xx < cx1; ++xx) {
            i64 fx = back(xx - dx0, sw, dw);
            if (mirrorX) fx = sw - 1 - fx;
            const i64 sxx = sx0 + fx;
            if (sxx < 0 || sxx >= src->surface.width) {
                // A missing source pixel ends the run: paint what was read.
                if (n > 0) BlitRow(index, dst->Row(yy) + first, rowBuf.data(), n, usePat ? &pat : nullptr, first, yy);
                n = 0;
                first = -1;
                continue;
            }
            if (first < 0) first = xx;
            rowBuf[static_cast<std::size_t>(n++)] = srow[sxx];
        }
        if (n > 0) BlitRow(index, dst->Row(yy) + first, rowBuf.data(), n, usePat ? &pat : nullptr, first, yy);
    }
    return TRUE;
}

BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop) {
    return StretchBlt(dst, x, y, width, height, src, xSrc, ySrc, width, height, rop);
}

BOOL GetPixelBlock(HDC handle, int x, int y, int width, int height, void* bits, std::ptrdiff_t rowBytes) {
    DeviceContext* dc = ToDC(handle);
    if (!dc || !bits || width < 0 || height < 0) return FALSE;
    using i64 = std::int64_t;
    const i64 sx0 = i64(x) + dc->origin.x, sy0 = i64(y) + dc->origin.y;
    // The columns of the block that lie on the surface: [first, last).
    const i64 first = std::clamp<i64>(-sx0, 0, width);
    const i64 last = std::clamp<i64>(dc->surface.width - sx0, first, width);
    auto* row = static_cast<std::uint8_t*>(bits);
    for (int r = 0; r < height; ++r, row += rowBytes) {
        const i64 sy = sy0 + r;
        if (sy < 0 || sy >= dc->surface.height || first == last) {
            std::memset(row, 0, static_cast<std::size_t>(width) * 4);
            continue;
        }
        std::memset(row, 0, static_cast<std::size_t>(first) * 4);
        std::memcpy(row + first * 4, dc->Row(static_cast<int>(sy)) + (sx0 + first),
                    static_cast<std::size_t>(last - first) * 4);
        std::memset(row + last * 4, 0, static_cast<std::size_t>(width - last) * 4);
    }
    return TRUE;
}

BOOL PutPixelBlock(HDC handle, int x, int y, int width, int height, const void* bits, std::ptrdiff_t rowBytes,
                   DWORD rop) {
    DeviceContext* dst = ToDC(handle);
    if (!dst || !bits || width < 0 || height < 0) return FALSE;
    const unsigned index = (rop >> 16) & 0xFF;
    if (width == 0 || height == 0) return TRUE;
    const auto* block = static_cast<const std::uint8_t*>(bits);
    if (dst->device) {
        // A device records blits from a context: hand it a bitmap of the block.
        HBITMAP bm = CreateCompatibleBitmap(nullptr, width, height);
        if (!bm) return FALSE;
        std::uint32_t* out = ToBitmap(bm)->pixels.data();
        for (int r = 0; r < height; ++r, out += width) {
            std::memcpy(out, block + r * rowBytes, static_cast<std::size_t>(width) * 4);
            for (int i = 0; i < width; ++i) out[i] &= 0x00FFFFFFu;
        }
        HDC mem = CreateCompatibleDC(handle);
        HGDIOBJ old = SelectObject(mem, bm);
        const BOOL done = StretchBlt(handle, x, y, width, height, mem, 0, 0, width, height, rop);
        SelectObject(mem, old);
        DeleteDC(mem);
        DeleteObject(bm);
        return done;
    }
    using i64 = std::int64_t;
    const i64 dx0 = i64(x) + dst->origin.x, dy0 = i64(y) + dst->origin.y;
    const RECT& c = dst->clip;
    const i64 x0 = std::max<i64>(dx0, c.left), x1 = std::min<i64>(dx0 + width, c.right);
    const i64 y0 = std::max<i64>(dy0, c.top), y1 = std::min<i64>(dy0 + height, c.bottom);
    if (x0 >= x1 || y0 >= y1) return TRUE;
    BlockRows(index, *dst, static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0),
              static_cast<int>(y1 - y0), block + (y0 - dy0) * rowBytes + (x0 - dx0) * 4, rowBytes);
    return TRUE;
}

BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
    const unsigned index = (rop >> 16) & 0xFF;
    if (RopUsesSource(index)) return FALSE;
    return StretchBlt(dc, x, y, width, height, nullptr, 0, 0, 0, 0, rop);
}

}  // namespace plat
