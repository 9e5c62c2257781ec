// Device-independent bitmaps: GetDIBits, SetDIBits, CreateDIBitmap and
// StretchDIBits, converting between DIB rows (1, 4, 8, 16, 24 or 32 bits per
// pixel, bottom-up or top-down, BI_RGB or BI_BITFIELDS) and the 32-bit
// surfaces.
#include <algorithm>
#include <cstring>

#include "gdi/dc.h"

namespace plat {

using namespace gdi;

namespace {

Bitmap* ToBitmap(const void* h) {
    GdiObject* o = LookupObject(h);
    return (o && o->kind == ObjectKind::Bitmap) ? static_cast<Bitmap*>(o) : nullptr;
}

std::size_t Stride(long width, int bpp) {
    return static_cast<std::size_t>(((width * bpp + 31) & ~31) / 8);
}

// The colour table handed out for a depth of 8 bits or fewer.
void StandardTable(int bpp, RGBQUAD* table) {
    auto q = [](std::uint32_t rgb) {
        return RGBQUAD{static_cast<BYTE>(rgb), static_cast<BYTE>(rgb >> 8), static_cast<BYTE>(rgb >> 16), 0};
    };
    if (bpp == 1) {
        table[0] = q(0x000000);
        table[1] = q(0xFFFFFF);
    } else if (bpp == 4) {
        const std::uint32_t vga[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0x808080,
                                       0xC0C0C0, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
        // RRGGBB as written above: red high.
        for (int i = 0; i < 16; ++i) {
            const std::uint32_t c = vga[i];
            table[i] = RGBQUAD{static_cast<BYTE>(c), static_cast<BYTE>(c >> 8), static_cast<BYTE>(c >> 16), 0};
        }
    } else if (bpp == 8) {
        // A 6 x 6 x 6 colour cube, then grey steps.
        int n = 0;
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b)
                    table[n++] =
                        RGBQUAD{static_cast<BYTE>(b * 51), static_cast<BYTE>(g * 51), static_cast<BYTE>(r * 51), 0};
        for (; n < 256; ++n) {
            const BYTE v = static_cast<BYTE>((n - 216) * 255 / 39);
            table[n] = RGBQUAD{v, v, v, 0};
        }
    }
}

int Nearest(const RGBQUAD* table, int count, std::uint32_t px) {
    const int r = (px >> 16) & 0xFF, g = (px >> 8) & 0xFF, b = px & 0xFF;
    int best = 0;
    long bestD = 1L << 40;
    for (int i = 0; i < count; ++i) {
        const long dr = r - table[i].rgbRed, dg = g - table[i].rgbGreen, db = b - table[i].rgbBlue;
        const long d = dr * dr + dg * dg + db * db;
        if (d < bestD) {
            bestD = d;
            best = i;
        }
    }
    return best;
}

int TableSize(const BITMAPINFOHEADER& h) {
    if (h.biBitCount > 8) return 0;
    return h.biClrUsed ? static_cast<int>(std::min<DWORD>(h.biClrUsed, 1u << h.biBitCount)) : 1 << h.biBitCount;
}

bool Supported(const BITMAPINFOHEADER& h) {
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0 || h.biPlanes != 1) return false;
    switch (h.biBitCount) {
        case 1:
        case 4:
        case 8:
        case 24:
            return h.biCompression == BI_RGB;
        case 16:
        case 32:
            return h.biCompression == BI_RGB || h.biCompression == BI_BITFIELDS;
        default:
            return false;
    }
}

int Shift(DWORD mask) {
    int s = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++s;
    }
    return s;
}
int Bits(DWORD mask) {
    int n = 0;
    for (mask >>= Shift(mask); mask & 1; mask >>= 1) ++n;
    return n;
}
std::uint32_t Channel(DWORD v, DWORD mask) {
    if (!mask) return 0;
    const int bits = Bits(mask);
    const std::uint32_t raw = (v & mask) >> Shift(mask);
    return bits >= 8 ? raw >> (bits - 8) : (raw * 255 + ((1u << bits) - 1) / 2) / ((1u << bits) - 1);
}

// Reads pixel x of a DIB row as a surface pixel.
std::uint32_t ReadPixel(const BITMAPINFO* info, const BYTE* row, int x, UINT usage, const DWORD* masks) {
    const BITMAPINFOHEADER& h = info->bmiHeader;
    auto fromTable = [&](int index) -> std::uint32_t {
        if (index >= TableSize(h)) return 0;
        if (usage == DIB_PAL_COLORS) return 0;  // palette indexes into a true-colour surface: black
        const RGBQUAD& q = info->bmiColors[index];
        return (std::uint32_t(q.rgbRed) << 16) | (std::uint32_t(q.rgbGreen) << 8) | q.rgbBlue;
    };
    switch (h.biBitCount) {
        case 1:
            return fromTable((row[x >> 3] >> (7 - (x & 7))) & 1);
        case 4:
            return fromTable((x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4);
        case 8:
            return fromTable(row[x]);
        case 16: {
            const DWORD v = row[2 * x] | (DWORD(row[2 * x + 1]) << 8);
            return (Channel(v, masks[0]) << 16) | (Channel(v, masks[1]) << 8) | Channel(v, masks[2]);
        }
        case 24:
            return (std::uint32_t(row[3 * x + 2]) << 16) | (std::uint32_t(row[3 * x + 1]) << 8) | row[3 * x];
        default: {
            DWORD v;
            std::memcpy(&v, row + 4 * x, 4);
            if (h.biCompression == BI_BITFIELDS) {
                return (Channel(v, masks[0]) << 16) | (Channel(v, masks[1]) << 8) | Channel(v, masks[2]);
            }
            return v & 0x00FFFFFFu;
        }
    }
}

void Masks(const BITMAPINFO* info, DWORD masks[3]) {
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biCompression == BI_BITFIELDS) {
        std::memcpy(masks, reinterpret_cast<const BYTE*>(info) + h.biSize, 3 * sizeof(DWORD));
    } else if (h.biBitCount == 16) {
        masks[0] = 0x7C00;
        masks[1] = 0x03E0;
        masks[2] = 0x001F;
    } else {
        masks[0] = 0xFF0000;
        masks[1] = 0x00FF00;
        masks[2] = 0x0000FF;
    }
}

}  // namespace

int GetDIBits(HDC, HBITMAP handle, UINT start, UINT lines, LPVOID bits, BITMAPINFO* info, UINT) {
    Bitmap* bm = ToBitmap(handle);
    if (!bm || !info || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER)) return 0;
    BITMAPINFOHEADER& h = info->bmiHeader;
    if (!bits && h.biBitCount == 0) {
        h.biWidth = bm->width;
        h.biHeight = bm->height;
        h.biPlanes = 1;
        h.biBitCount = static_cast<WORD>(bm->bitsPixel);
        h.biCompression = BI_RGB;
        h.biSizeImage = static_cast<DWORD>(Stride(bm->width, bm->bitsPixel) * bm->height);
        h.biClrUsed = 0;
        h.biClrImportant = 0;
        return bm->height;
    }
    const int bpp = h.biBitCount;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return 0;
    h.biWidth = bm->width;
    if (h.biHeight == 0) h.biHeight = bm->height;
    h.biPlanes = 1;
    if (h.biCompression != BI_BITFIELDS) h.biCompression = BI_RGB;
    h.biSizeImage = static_cast<DWORD>(Stride(bm->width, bpp) * bm->height);
    if (bpp <= 8) {
        StandardTable(bpp, info->bmiColors);
        h.biClrUsed = 0;
    }
    if (!bits) return bm->height;
    if (bm->bitsPixel != 32) return 0;
    const bool bottomUp = h.biHeight > 0;
    const int height = bm->height;
    const std::size_t stride = Stride(bm->width, bpp);
    DWORD masks[3];
    Masks(info, masks);
    int copied = 0;
    for (UINT k = 0; k < lines; ++k) {
        const long scan = static_cast<long>(start) + k;  // counted from the DIB's first row in memory
        if (scan >= height) break;
        const int y = bottomUp ? height - 1 - static_cast<int>(scan) : static_cast<int>(scan);
        const std::uint32_t* src = bm->pixels.data() + static_cast<std::size_t>(y) * bm->width;
        BYTE* row = static_cast<BYTE*>(bits) + k * stride;
        std::memset(row, 0, stride);
        for (int x = 0; x < bm->width; ++x) {
            const std::uint32_t px = src[x];
            switch (bpp) {
                case 1:
                    if (Nearest(info->bmiColors, 2, px)) row[x >> 3] |= static_cast<BYTE>(0x80 >> (x & 7));
                    break;
                case 4: {
                    const int i = Nearest(info->bmiColors, 16, px);
                    row[x >> 1] |= static_cast<BYTE>((x & 1) ? i : i << 4);
                    break;
                }
                case 8:
                    row[x] = static_cast<BYTE>(Nearest(info->bmiColors, 256, px));
                    break;
                case 16: {
                    const WORD v = static_cast<WORD>((((px >> 19) & 0x1F) << 10) | (((px >> 11) & 0x1F) << 5) |
                                                     ((px >> 3) & 0x1F));
                    row[2 * x] = static_cast<BYTE>(v);
                    row[2 * x + 1] = static_cast<BYTE>(v >> 8);
                    break;
                }
                case 24:
                    row[3 * x] = static_cast<BYTE>(px);
                    row[3 * x + 1] = static_cast<BYTE>(px >> 8);
                    row[3 * x + 2] = static_cast<BYTE>(px >> 16);
                    break;
                default: {
                    const DWORD v = px & 0x00FFFFFFu;
                    std::memcpy(row + 4 * x, &v, 4);
                    break;
                }
            }
        }
        ++copied;
    }
    return copied;
}

int SetDIBits(HDC, HBITMAP handle, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage) {
    Bitmap* bm = ToBitmap(handle);
    if (!bm || !bits || !info || !Supported(info->bmiHeader) || bm->bitsPixel != 32) return 0;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    const bool bottomUp = h.biHeight > 0;
    const long dibHeight = bottomUp ? h.biHeight : -static_cast<long>(h.biHeight);
    const std::size_t stride = Stride(h.biWidth, h.biBitCount);
    DWORD masks[3];
    Masks(info, masks);
    const int w = std::min<long>(h.biWidth, bm->width);
    int copied = 0;
    for (UINT k = 0; k < lines; ++k) {
        const long scan = static_cast<long>(start) + k;
        if (scan >= dibHeight) break;
        // Scan lines count from the DIB's origin: the bottom row of a
        // bottom-up DIB, the top row of a top-down one.
        const long y = bottomUp ? dibHeight - 1 - scan : scan;
        if (y >= 0 && y < bm->height) {
            const BYTE* row = static_cast<const BYTE*>(bits) + k * stride;
            std::uint32_t* dst = bm->pixels.data() + static_cast<std::size_t>(y) * bm->width;
            for (int x = 0; x < w; ++x) dst[x] = ReadPixel(info, row, x, usage, masks);
        }
        ++copied;
    }
    return copied;
}

HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits, const BITMAPINFO* info,
                       UINT usage) {
    if (!header) return nullptr;
    const long height = header->biHeight < 0 ? -static_cast<long>(header->biHeight) : header->biHeight;
    HBITMAP bm = CreateCompatibleBitmap(dc, header->biWidth, static_cast<int>(height));
    if (bm && (init & CBM_INIT) && bits && info) {
        SetDIBits(dc, bm, 0, static_cast<UINT>(height), bits, info, usage);
    }
    return bm;
}

int StretchDIBits(HDC dc, int x, int y, int width, int height, int xSrc, int ySrc, int srcWidth, int srcHeight,
                  const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
    if (!ToDC(dc) || !bits || !info || !Supported(info->bmiHeader)) return 0;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    const long dibHeight = h.biHeight < 0 ? -static_cast<long>(h.biHeight) : h.biHeight;
    HBITMAP bm = CreateCompatibleBitmap(nullptr, h.biWidth, static_cast<int>(dibHeight));
    if (!bm) return 0;
    SetDIBits(dc, bm, 0, static_cast<UINT>(dibHeight), bits, info, usage);
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, bm);
    // Source rows count from the bottom for a bottom-up DIB.
    const int top = h.biHeight > 0 ? static_cast<int>(dibHeight) - ySrc - srcHeight : ySrc;
    StretchBlt(dc, x, y, width, height, mem, xSrc, top, srcWidth, srcHeight, rop);
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(bm);
    return srcHeight < 0 ? -srcHeight : srcHeight;
}

}  // namespace plat
