// Device-independent bitmaps: GetDIBits, SetDIBits, CreateDIBitmap and
// StretchDIBits, converting between DIB rows (1, 4, 8, 16, 24 or 32 bits per
// pixel, bottom-up or top-down, BI_RGB or BI_BITFIELDS, and the 8- and 4-bit
// run-length encodings) and the 32-bit surfaces.
//
// Reduction to 8 bits or fewer maps each pixel to the nearest entry of the
// palette selected into the device context (the stock palette: a standard
// table), and that table is what the DIB's colour table receives.
#include <algorithm>
#include <cstring>
#include <new>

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

// The sixteen standard colours, written as 0xRRGGBB.
constexpr std::uint32_t kVga[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0x808080,
                                    0xC0C0C0, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

RGBQUAD Quad(std::uint32_t rgb) {
    return RGBQUAD{static_cast<BYTE>(rgb), static_cast<BYTE>(rgb >> 8), static_cast<BYTE>(rgb >> 16), 0};
}

RGBQUAD Quad(const PALETTEENTRY& e) {
    return RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0};
}

// The colour table handed out for a depth of 8 bits or fewer when the device
// context holds the stock palette: black and white; the sixteen standard
// colours; or, for 8 bits, the twenty static colours of the stock palette
// (ten at each end) around a 6 x 6 x 6 colour cube and twenty grey steps.
void StandardTable(int bpp, RGBQUAD* table) {
    if (bpp == 1) {
        table[0] = Quad(0x000000);
        table[1] = Quad(0xFFFFFF);
    } else if (bpp == 4) {
        for (int i = 0; i < 16; ++i) table[i] = Quad(kVga[i]);
    } else if (bpp == 8) {
        Palette* stock = static_cast<Palette*>(LookupObject(GetStockObject(DEFAULT_PALETTE)));
        const std::vector<PALETTEENTRY>& s = stock->entries;
        int n = 0;
        for (int i = 0; i < 10; ++i) table[n++] = Quad(s[static_cast<std::size_t>(i)]);
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b)
                    table[n++] =
                        RGBQUAD{static_cast<BYTE>(b * 51), static_cast<BYTE>(g * 51), static_cast<BYTE>(r * 51), 0};
        for (int i = 1; i <= 20; ++i) {
            const BYTE v = static_cast<BYTE>(i * 255 / 21);
            table[n++] = RGBQUAD{v, v, v, 0};
        }
        for (int i = 10; i < 20; ++i) table[n++] = Quad(s[static_cast<std::size_t>(i)]);
    }
}

// Fills the colour table of a `bpp`-bit DIB (2^bpp entries) from the palette
// selected into `dc`, and returns how many leading entries pixels are matched
// against: the stock palette gives the standard table, any other palette its
// own entries (the rest of the table black and never chosen).
int ColorTable(DeviceContext* dc, int bpp, RGBQUAD* table) {
    const int size = 1 << bpp;
    Palette* pal = dc ? dc->palette : nullptr;
    if (pal == nullptr || pal->stock || pal->entries.empty()) {
        StandardTable(bpp, table);
        return size;
    }
    const int n = std::min<int>(size, static_cast<int>(pal->entries.size()));
    for (int i = 0; i < size; ++i) table[i] = i < n ? Quad(pal->entries[static_cast<std::size_t>(i)]) : RGBQUAD{};
    return n;
}

// Maps pixels to the nearest entry of a colour table (squared distance in RGB,
// the lowest index on a tie), remembering recent answers.
class NearestIndex {
  public:
    NearestIndex(const RGBQUAD* table, int count) : table_(table), count_(count) {}
    int operator()(std::uint32_t px) {
        px &= 0x00FFFFFFu;
        const std::size_t slot = ((px * 0x9E3779B1u) >> 20) & (kSlots - 1);
        if (keys_[slot] == (px | kValid)) return values_[slot];
        const int r = (px >> 16) & 0xFF, g = (px >> 8) & 0xFF, b = px & 0xFF;
        int best = 0;
        long bestD = 1L << 30;  // above any distance (3 x 255 x 255), and within a 32-bit long
        for (int i = 0; i < count_; ++i) {
            const long dr = r - table_[i].rgbRed, dg = g - table_[i].rgbGreen, db = b - table_[i].rgbBlue;
            const long d = dr * dr + dg * dg + db * db;
            if (d < bestD) {
                bestD = d;
                best = i;
                if (d == 0) break;
            }
        }
        keys_[slot] = px | kValid;
        values_[slot] = static_cast<std::uint8_t>(best);
        return best;
    }

  private:
    static constexpr std::size_t kSlots = 4096;
    static constexpr std::uint32_t kValid = 0x80000000u;
    const RGBQUAD* table_;
    int count_;
    std::uint32_t keys_[kSlots] = {};
    std::uint8_t values_[kSlots] = {};
};

// ---- run-length encoding (bottom-up rows of 8- or 4-bit indexes) ----

// Appends the encoding of one row of indexes: runs of two or more equal
// pixels (for 4 bits: of alternating pairs) as (count, value), other stretches
// of three or more as absolute runs padded to a 16-bit boundary, then the end
// of line.
void EncodeRow(const std::uint8_t* idx, int width, bool four, std::vector<BYTE>& out) {
    auto same = [&](int i, int j) { return four ? idx[j] == idx[i + ((j - i) & 1)] : idx[j] == idx[i]; };
    int x = 0;
    while (x < width) {
        // Length of the encoded run starting at x.
        int run = 1;
        const int maxRun = std::min(255, width - x);
        while (run < maxRun && same(x, x + run)) ++run;
        if (run >= 3 || (run == 2 && !four) || x + run == width || run == maxRun) {
            out.push_back(static_cast<BYTE>(run));
            out.push_back(four ? static_cast<BYTE>((idx[x] << 4) | (run > 1 ? idx[x + 1] : 0)) : idx[x]);
            x += run;
            continue;
        }
        // A literal stretch up to the next run of three equal pixels.
        int lit = 0;
        while (x + lit < width && lit < 255) {
            int r = 1;
            while (r < 3 && x + lit + r < width && same(x + lit, x + lit + r)) ++r;
            if (r >= 3) break;
            ++lit;
        }
        if (lit < 3) {
            // Too short for an absolute run: single-pixel runs.
            for (int i = 0; i < std::max(lit, 1); ++i) {
                out.push_back(1);
                out.push_back(four ? static_cast<BYTE>(idx[x] << 4) : idx[x]);
                ++x;
            }
            continue;
        }
        out.push_back(0);
        out.push_back(static_cast<BYTE>(lit));
        std::size_t bytes = 0;
        if (four) {
            for (int i = 0; i < lit; i += 2) {
                out.push_back(static_cast<BYTE>((idx[x + i] << 4) | (i + 1 < lit ? idx[x + i + 1] : 0)));
                ++bytes;
            }
        } else {
            out.insert(out.end(), idx + x, idx + x + lit);
            bytes = static_cast<std::size_t>(lit);
        }
        if (bytes & 1) out.push_back(0);
        x += lit;
    }
    out.push_back(0);
    out.push_back(0);  // end of line
}

// Decodes run-length data into `rows` (bottom-up order, one index per pixel,
// `width` x `height`). Never reads past `size` bytes nor writes outside the
// rows; pixels the data skips keep their value. Malformed data ends decoding.
void DecodeRle(const BYTE* data, std::size_t size, bool four, int width, int height, std::uint8_t* rows) {
    std::size_t p = 0;
    long x = 0, y = 0;
    auto put = [&](int v) {
        if (x >= 0 && x < width && y >= 0 && y < height)
            rows[static_cast<std::size_t>(y) * width + x] = static_cast<std::uint8_t>(v);
        ++x;
    };
    while (p + 1 < size && y < height) {
        const BYTE count = data[p], value = data[p + 1];
        p += 2;
        if (count > 0) {
            for (int i = 0; i < count && x < width; ++i) put(four ? ((i & 1) ? value & 0x0F : value >> 4) : value);
            continue;
        }
        switch (value) {
            case 0:  // end of line
                x = 0;
                ++y;
                break;
            case 1:  // end of bitmap
                return;
            case 2:  // delta
                if (p + 1 >= size) return;
                x += data[p];
                y += data[p + 1];
                p += 2;
                break;
            default: {  // absolute run
                const std::size_t bytes = four ? (value + 1u) / 2u : value;
                if (p + bytes > size) return;
                for (int i = 0; i < value; ++i) {
                    const BYTE b = data[p + (four ? static_cast<std::size_t>(i) / 2 : static_cast<std::size_t>(i))];
                    if (x < width) put(four ? ((i & 1) ? b & 0x0F : b >> 4) : b);
                }
                p += bytes + (bytes & 1);
                break;
            }
        }
    }
}

int TableSize(const BITMAPINFOHEADER& h) {
    if (h.biBitCount > 8) return 0;
    return h.biClrUsed ? static_cast<int>(std::min<DWORD>(h.biClrUsed, 1u << h.biBitCount)) : 1 << h.biBitCount;
}

bool Supported(const BITMAPINFOHEADER& h) {
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0 || h.biPlanes != 1) return false;
    switch (h.biBitCount) {
        case 1:
        case 24:
            return h.biCompression == BI_RGB;
        case 4:
            return h.biCompression == BI_RGB || (h.biCompression == BI_RLE4 && h.biHeight > 0);
        case 8:
            return h.biCompression == BI_RGB || (h.biCompression == BI_RLE8 && h.biHeight > 0);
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

// The surface pixel of colour-table entry `index`.
std::uint32_t ReadIndexed(const BITMAPINFO* info, int index, UINT usage) {
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (index >= TableSize(h)) return 0;
    if (usage == DIB_PAL_COLORS) return 0;  // palette indexes into a true-colour surface: black
    const RGBQUAD& q = info->bmiColors[index];
    return (std::uint32_t(q.rgbRed) << 16) | (std::uint32_t(q.rgbGreen) << 8) | q.rgbBlue;
}

// Reads pixel x of a DIB row as a surface pixel.
std::uint32_t ReadPixel(const BITMAPINFO* info, const BYTE* row, int x, UINT usage, const DWORD* masks) {
    const BITMAPINFOHEADER& h = info->bmiHeader;
    auto fromTable = [&](int index) { return ReadIndexed(info, index, usage); };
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

int GetDIBits(HDC dcHandle, HBITMAP handle, UINT start, UINT lines, LPVOID bits, BITMAPINFO* info, UINT) {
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
    const DWORD compression = h.biCompression;
    const bool rle = compression == BI_RLE8 || compression == BI_RLE4;
    if (rle && (h.biHeight < 0 || bpp != (compression == BI_RLE8 ? 8 : 4))) return 0;
    if (compression == BI_BITFIELDS && bpp != 16 && bpp != 32) return 0;
    if (compression != BI_RGB && compression != BI_BITFIELDS && !rle) return 0;
    const DWORD roomGiven = h.biSizeImage;
    h.biWidth = bm->width;
    if (h.biHeight == 0) h.biHeight = bm->height;
    h.biPlanes = 1;
    h.biClrImportant = 0;
    int matched = 0;
    if (bpp <= 8) {
        matched = ColorTable(ToDC(dcHandle), bpp, info->bmiColors);
        h.biClrUsed = 0;
    }
    const int height = bm->height;
    const std::size_t stride = Stride(bm->width, bpp);
    if (bm->bitsPixel != 32) {
        if (!bits) {
            h.biSizeImage = static_cast<DWORD>(stride * height);
            return height;
        }
        return 0;
    }
    if (rle) try {
            // The whole bitmap, bottom row first, as indexes, then encoded.
            std::vector<BYTE> encoded;
            std::vector<std::uint8_t> idx(static_cast<std::size_t>(bm->width));
            NearestIndex nearest(info->bmiColors, matched);
            for (int y = height - 1; y >= 0; --y) {
                const std::uint32_t* src = bm->pixels.data() + static_cast<std::size_t>(y) * bm->width;
                for (int x = 0; x < bm->width; ++x)
                    idx[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(nearest(src[x]));
                EncodeRow(idx.data(), bm->width, bpp == 4, encoded);
            }
            encoded.push_back(0);
            encoded.push_back(1);  // end of bitmap
            if (encoded.size() > 0xFFFFFFFFu) return 0;
            h.biSizeImage = static_cast<DWORD>(encoded.size());
            if (!bits) return height;
            // The caller made room for what a query of the same bitmap answered.
            if (roomGiven != 0 && roomGiven < encoded.size()) return 0;
            std::memcpy(bits, encoded.data(), encoded.size());
            return height;
        } catch (const std::bad_alloc&) {
            return 0;  // the encoding did not fit in memory
        }
    h.biSizeImage = static_cast<DWORD>(stride * height);
    if (!bits) return height;
    const bool bottomUp = h.biHeight > 0;
    DWORD masks[3];
    Masks(info, masks);
    NearestIndex nearest(info->bmiColors, matched);
    int copied = 0;
    for (UINT k = 0; k < lines; ++k) {
        const long scan = static_cast<long>(start) + k;  // counted from the DIB's first row in memory
        if (scan >= height) break;
        const int y = bottomUp ? height - 1 - static_cast<int>(scan) : static_cast<int>(scan);
        const std::uint32_t* src = bm->pixels.data() + static_cast<std::size_t>(y) * bm->width;
        BYTE* row = static_cast<BYTE*>(bits) + k * stride;
        std::memset(row, 0, stride);
        switch (bpp) {
            case 1:
                for (int x = 0; x < bm->width; ++x)
                    if (nearest(src[x])) row[x >> 3] |= static_cast<BYTE>(0x80 >> (x & 7));
                break;
            case 4:
                for (int x = 0; x < bm->width; ++x) {
                    const int i = nearest(src[x]);
                    row[x >> 1] |= static_cast<BYTE>((x & 1) ? i : i << 4);
                }
                break;
            case 8:
                for (int x = 0; x < bm->width; ++x) row[x] = static_cast<BYTE>(nearest(src[x]));
                break;
            case 16:
                for (int x = 0; x < bm->width; ++x) {
                    const std::uint32_t px = src[x];
                    const WORD v = static_cast<WORD>((((px >> 19) & 0x1F) << 10) | (((px >> 11) & 0x1F) << 5) |
                                                     ((px >> 3) & 0x1F));
                    row[2 * x] = static_cast<BYTE>(v);
                    row[2 * x + 1] = static_cast<BYTE>(v >> 8);
                }
                break;
            case 24: {
                // Four pixels make three 32-bit words of blue, green, red bytes.
                int x = 0;
                for (; x + 4 <= bm->width; x += 4) {
                    const std::uint32_t p0 = src[x], p1 = src[x + 1], p2 = src[x + 2], p3 = src[x + 3];
                    const std::uint32_t w0 = (p0 & 0xFFFFFFu) | (p1 << 24);
                    const std::uint32_t w1 = ((p1 >> 8) & 0xFFFFu) | (p2 << 16);
                    const std::uint32_t w2 = ((p2 >> 16) & 0xFFu) | (p3 << 8);
                    // Stored one by one: a stored array read back whole stalls.
                    std::memcpy(row + 3 * x, &w0, 4);
                    std::memcpy(row + 3 * x + 4, &w1, 4);
                    std::memcpy(row + 3 * x + 8, &w2, 4);
                }
                for (; x < bm->width; ++x) {
                    const std::uint32_t px = src[x];
                    row[3 * x] = static_cast<BYTE>(px);
                    row[3 * x + 1] = static_cast<BYTE>(px >> 8);
                    row[3 * x + 2] = static_cast<BYTE>(px >> 16);
                }
                break;
            }
            default:
                for (int x = 0; x < bm->width; ++x) {
                    const DWORD v = src[x] & 0x00FFFFFFu;
                    std::memcpy(row + 4 * x, &v, 4);
                }
                break;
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
    DWORD masks[3];
    Masks(info, masks);
    const int w = std::min<long>(h.biWidth, bm->width);
    if (h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4) try {
            // Run-length data (biSizeImage bytes) always covers the whole DIB.
            if (dibHeight > bm->height || h.biWidth > bm->width) return 0;
            const int dw = static_cast<int>(h.biWidth), dh = static_cast<int>(dibHeight);
            std::vector<std::uint8_t> idx(static_cast<std::size_t>(dw) * dh, 0);
            DecodeRle(static_cast<const BYTE*>(bits), h.biSizeImage, h.biCompression == BI_RLE4, dw, dh, idx.data());
            for (int y = 0; y < dh; ++y) {
                std::uint32_t* dst = bm->pixels.data() + static_cast<std::size_t>(dh - 1 - y) * bm->width;
                const std::uint8_t* src = idx.data() + static_cast<std::size_t>(y) * dw;
                for (int x = 0; x < dw; ++x) dst[x] = ReadIndexed(info, src[x], usage);
            }
            return dh;
        } catch (const std::bad_alloc&) {
            return 0;  // no memory for the decoded indexes
        }
    const std::size_t stride = Stride(h.biWidth, h.biBitCount);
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

// The surfaces are true colour; the system palette they answer with is the
// standard 256-entry table of 8-bit DIBs (the twenty static colours at its
// ends), so that palettes made from it describe what 8-bit DIBs hold.
UINT GetSystemPaletteEntries(HDC dc, UINT start, UINT count, PALETTEENTRY* entries) {
    if (!ToDC(dc)) return 0;
    if (!entries) return 256;
    if (start >= 256) return 0;
    RGBQUAD table[256];
    StandardTable(8, table);
    const UINT n = std::min<UINT>(count, 256 - start);
    for (UINT i = 0; i < n; ++i) {
        const RGBQUAD& q = table[start + i];
        entries[i] = PALETTEENTRY{q.rgbRed, q.rgbGreen, q.rgbBlue, 0};
    }
    return n;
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
