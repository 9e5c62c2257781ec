// BMP files and device-independent bitmaps: core (12-byte) and info headers
// of 40 bytes and more, 1, 4, 8, 16, 24 and 32 bits per pixel, 4- and 8-bit
// run-length compression, bit-field masks, bottom-up and top-down rows. Also
// the colour-and-mask bitmaps of icons.
//
// Alpha in 16- and 32-bit bitmaps is not used (the pixels are opaque), except
// for the 32-bit images of icons, which carry it.
#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <vector>

#include "pictures/pictures_internal.h"

namespace plat::pictures {

namespace {

constexpr std::uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3, kAlphaBitfields = 6;

struct Dib {
    std::int64_t width = 0;
    std::int64_t height = 0;  // rows, positive
    bool topDown = false;
    int bpp = 0;
    std::uint32_t compression = kRgb;
    std::uint32_t masks[3] = {0, 0, 0};
    std::vector<std::uint32_t> palette;  // opaque 0xFFRRGGBB
    std::size_t headerBytes = 0;         // header, masks and colour table
};

// Reads the header, masks and colour table at the start of `h`.
bool ReadHeader(Bytes h, Dib& d) {
    if (h.size() < 4) return false;
    const std::uint32_t size = U32(h.data());
    std::size_t tableAt = 0;
    int entryBytes = 4;
    std::uint64_t colorsUsed = 0;
    if (size == 12) {
        if (h.size() < 12) return false;
        d.width = U16(h.data() + 4);
        d.height = U16(h.data() + 6);
        d.bpp = U16(h.data() + 10);
        if (d.bpp != 1 && d.bpp != 4 && d.bpp != 8 && d.bpp != 24) return false;
        tableAt = 12;
        entryBytes = 3;
    } else if (size >= 40 && size <= 1024) {
        if (h.size() < size) return false;
        d.width = I32(h.data() + 4);
        const std::int64_t height = I32(h.data() + 8);
        d.topDown = height < 0;
        d.height = height < 0 ? -height : height;
        d.bpp = U16(h.data() + 14);
        d.compression = U32(h.data() + 16);
        colorsUsed = U32(h.data() + 32);
        tableAt = size;
        if (d.compression == kBitfields || d.compression == kAlphaBitfields) {
            if (size >= 52) {
                for (int i = 0; i < 3; ++i) d.masks[i] = U32(h.data() + 40 + 4 * i);
            } else {
                const std::size_t maskBytes = d.compression == kAlphaBitfields ? 16 : 12;
                if (!Within(size, maskBytes, h.size())) return false;
                for (int i = 0; i < 3; ++i) d.masks[i] = U32(h.data() + size + 4 * i);
                tableAt += maskBytes;
            }
        }
        switch (d.bpp) {
            case 1:
                if (d.compression != kRgb) return false;
                break;
            case 4:
                if (d.compression != kRgb && d.compression != kRle4) return false;
                break;
            case 8:
                if (d.compression != kRgb && d.compression != kRle8) return false;
                break;
            case 16:
            case 32:
                if (d.compression != kRgb && d.compression != kBitfields && d.compression != kAlphaBitfields) {
                    return false;
                }
                break;
            case 24:
                if (d.compression != kRgb) return false;
                break;
            default:
                return false;
        }
        // Run-length rows are always stored bottom-up.
        if (d.topDown && (d.compression == kRle4 || d.compression == kRle8)) return false;
    } else {
        return false;
    }
    if (d.compression == kRgb && (d.bpp == 16 || d.bpp == 32)) {
        d.masks[0] = d.bpp == 16 ? 0x7C00u : 0xFF0000u;
        d.masks[1] = d.bpp == 16 ? 0x03E0u : 0x00FF00u;
        d.masks[2] = d.bpp == 16 ? 0x001Fu : 0x0000FFu;
    }
    if (d.width <= 0 || d.height <= 0) return false;
    d.headerBytes = tableAt;
    if (d.bpp <= 8) {
        const std::uint64_t full = std::uint64_t{1} << d.bpp;
        const std::uint64_t count = colorsUsed == 0 ? full : std::min(colorsUsed, full);
        if (!Within(tableAt, count * entryBytes, h.size())) return false;
        d.palette.resize(static_cast<std::size_t>(count));
        for (std::size_t i = 0; i < d.palette.size(); ++i) {
            const std::uint8_t* q = h.data() + tableAt + i * entryBytes;
            d.palette[i] = 0xFF000000u | (std::uint32_t(q[2]) << 16) | (std::uint32_t(q[1]) << 8) | q[0];
        }
        // A table longer than the depth needs still sits before the rows.
        d.headerBytes = static_cast<std::size_t>(tableAt + std::max(colorsUsed, count) * entryBytes);
    }
    return true;
}

// One colour channel of a bit-field pixel, scaled to 8 bits.
struct Channel {
    int shift = 0;
    int bits = 0;
    explicit Channel(std::uint32_t mask) {
        if (mask == 0) return;
        shift = std::countr_zero(mask);
        bits = std::countr_one(mask >> shift);
    }
    std::uint32_t operator()(std::uint32_t v) const {
        if (bits == 0) return 0;
        const std::uint32_t raw = (v >> shift) & ((bits >= 32 ? 0 : (1u << bits)) - 1u);
        if (bits >= 8) return raw >> (bits - 8);
        const std::uint32_t max = (1u << bits) - 1;
        return (raw * 255 + max / 2) / max;
    }
};

std::uint32_t PaletteColor(const Dib& d, unsigned index) {
    return index < d.palette.size() ? d.palette[index] : 0xFF000000u;
}

// Uncompressed rows, into `out` whole or, with `reducer`, through a row of
// `d.width` pixels into the reducer.
bool DecodeRows(const Dib& d, Bytes bits, Image& out, bool keepAlpha, RowReducer* reducer) {
    const std::uint64_t stride = ((static_cast<std::uint64_t>(d.width) * d.bpp + 31) / 32) * 4;
    const std::uint64_t lastRow = (static_cast<std::uint64_t>(d.width) * d.bpp + 7) / 8;
    // The last row may lack its padding.
    if (!Within(0, stride * static_cast<std::uint64_t>(d.height - 1) + lastRow, bits.size())) return false;
    const Channel r(d.masks[0]), g(d.masks[1]), b(d.masks[2]);
    const int w = static_cast<int>(d.width), h = static_cast<int>(d.height);
    std::vector<std::uint32_t> line(reducer ? static_cast<std::size_t>(w) : 0);
    for (int row = 0; row < h; ++row) {
        const std::uint8_t* s = bits.data() + stride * static_cast<std::uint64_t>(row);
        const int y = d.topDown ? row : h - 1 - row;
        std::uint32_t* dst = reducer ? line.data() : out.Row(y);
        switch (d.bpp) {
            case 1:
                for (int x = 0; x < w; ++x) dst[x] = PaletteColor(d, (s[x >> 3] >> (7 - (x & 7))) & 1);
                break;
            case 4:
                for (int x = 0; x < w; ++x) dst[x] = PaletteColor(d, (x & 1) ? s[x >> 1] & 0x0F : s[x >> 1] >> 4);
                break;
            case 8:
                for (int x = 0; x < w; ++x) dst[x] = PaletteColor(d, s[x]);
                break;
            case 16:
                for (int x = 0; x < w; ++x) {
                    const std::uint32_t v = U16(s + 2 * x);
                    dst[x] = 0xFF000000u | (r(v) << 16) | (g(v) << 8) | b(v);
                }
                break;
            case 24:
                for (int x = 0; x < w; ++x) {
                    const std::uint8_t* p = s + 3 * x;
                    dst[x] = 0xFF000000u | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
                }
                break;
            default:
                if (keepAlpha && d.compression == kRgb) {
                    for (int x = 0; x < w; ++x) dst[x] = U32(s + 4 * x);
                } else if (d.compression == kRgb) {
                    for (int x = 0; x < w; ++x) dst[x] = U32(s + 4 * x) | 0xFF000000u;
                } else {
                    for (int x = 0; x < w; ++x) {
                        const std::uint32_t v = U32(s + 4 * x);
                        dst[x] = 0xFF000000u | (r(v) << 16) | (g(v) << 8) | b(v);
                    }
                }
                break;
        }
        if (reducer) reducer->Add(y, dst);
    }
    return true;
}

// Run-length rows. Pixels the runs skip keep colour 0 of the table. Data that
// ends before the last row is a truncated file. Rows are made one at a time
// (bottom-up, as the data holds them) and handed to `reducer`, or written
// into `out` whole.
bool DecodeRle(const Dib& d, Bytes bits, Image& out, RowReducer* reducer) {
    const std::uint32_t fill = PaletteColor(d, 0);
    const bool four = d.bpp == 4;
    const std::int64_t w = d.width, h = d.height;
    std::vector<std::uint32_t> line(static_cast<std::size_t>(w), fill);
    std::int64_t x = 0, y = 0;  // y counts rows from the bottom
    // Hands over row y and starts the next one.
    auto emit = [&] {
        const int top = static_cast<int>(h - 1 - y);
        if (reducer) {
            reducer->Add(top, line.data());
        } else {
            std::copy(line.begin(), line.end(), out.Row(top));
        }
        std::fill(line.begin(), line.end(), fill);
        ++y;
    };
    std::size_t i = 0;
    const std::size_t n = bits.size();
    auto put = [&](unsigned index) {
        if (x < w) line[static_cast<std::size_t>(x)] = PaletteColor(d, index);
        ++x;
    };
    while (y < h) {
        if (i + 2 > n) return false;
        const unsigned count = bits[i], value = bits[i + 1];
        i += 2;
        if (count > 0) {
            for (unsigned k = 0; k < count; ++k) put(four ? ((k & 1) ? value & 0x0F : value >> 4) : value);
            continue;
        }
        if (value == 0) {  // end of line
            x = 0;
            emit();
        } else if (value == 1) {  // end of bitmap: the rows left keep colour 0
            while (y < h) emit();
            return true;
        } else if (value == 2) {  // delta: right and up
            if (i + 2 > n) return false;
            x += bits[i];
            for (unsigned up = bits[i + 1]; up > 0 && y < h; --up) emit();
            i += 2;
        } else {  // absolute run of `value` pixels, padded to 16 bits
            const std::size_t bytes = four ? (value + 1) / 2 : value;
            if (!Within(i, bytes, n)) return false;
            for (unsigned k = 0; k < value; ++k) {
                const std::uint8_t byte = bits[i + (four ? k / 2 : k)];
                put(four ? ((k & 1) ? byte & 0x0F : byte >> 4) : byte);
            }
            i += (bytes + 1) & ~std::size_t{1};
        }
    }
    return true;
}

}  // namespace

std::size_t DibHeaderBytes(Bytes header) {
    Dib d;
    return ReadHeader(header, d) ? d.headerBytes : 0;
}

bool DecodeDib(Bytes header, Bytes bits, Image& out, bool iconMask) {
    Dib d;
    if (!ReadHeader(header, d)) return false;
    std::int64_t rows = d.height;
    if (iconMask) {
        if (d.compression == kRle4 || d.compression == kRle8 || rows < 2) return false;
        rows /= 2;
    }
    const bool rle = d.compression == kRle4 || d.compression == kRle8;
    const std::uint64_t colourStride = ((static_cast<std::uint64_t>(d.width) * d.bpp + 31) / 32) * 4;
    const std::uint64_t maskStride = ((static_cast<std::uint64_t>(d.width) + 31) / 32) * 4;
    const std::uint64_t maskAt = colourStride * static_cast<std::uint64_t>(rows);
    // Rows that cannot all be in the data are refused before anything is allocated.
    if (!rle && (d.width > kMaxSide || rows > kMaxSide ||
                 !Within(0, colourStride * static_cast<std::uint64_t>(rows - 1), bits.size()))) {
        return false;
    }
    // Icons keep every pixel for their mask; other pictures may be held
    // reduced toward the size they are drawn at.
    const int factor = iconMask ? 1 : out.ReductionFor(d.width, rows);
    if (!out.AllocateReduced(d.width, rows, factor, false)) return false;
    Dib colour = d;
    colour.height = rows;
    std::optional<RowReducer> reducer;
    if (factor > 1) reducer.emplace(out, static_cast<int>(d.width), factor);
    RowReducer* through = reducer ? &*reducer : nullptr;
    const bool ok = rle ? DecodeRle(colour, bits, out, through) : DecodeRows(colour, bits, out, iconMask, through);
    if (!ok) {
        out.pixels.reset();
        return false;
    }
    if (reducer) reducer->Finish();
    out.opaque = true;
    if (!iconMask) return true;

    const std::size_t n = static_cast<std::size_t>(out.width) * out.height;
    bool hasAlpha = false;
    if (d.bpp == 32 && d.compression == kRgb) {
        for (std::size_t i = 0; i < n && !hasAlpha; ++i) hasAlpha = (out.pixels[i] >> 24) != 0;
    }
    if (hasAlpha) {
        // The alpha channel says it all; a missing mask does not matter.
        for (std::size_t i = 0; i < n; ++i) out.pixels[i] = Premultiply(out.pixels[i]);
        out.UpdateOpaque();
        return true;
    }
    if (d.bpp == 32) {
        for (std::size_t i = 0; i < n; ++i) out.pixels[i] |= 0xFF000000u;
    }
    if (!Within(maskAt, maskStride * static_cast<std::uint64_t>(rows), bits.size())) {
        out.pixels.reset();
        return false;
    }
    for (int row = 0; row < out.height; ++row) {
        const std::uint8_t* m = bits.data() + maskAt + maskStride * static_cast<std::uint64_t>(row);
        std::uint32_t* dst = out.Row(d.topDown ? row : out.height - 1 - row);
        for (int x = 0; x < out.width; ++x) {
            if ((m[x >> 3] >> (7 - (x & 7))) & 1) dst[x] = 0;
        }
    }
    out.UpdateOpaque();
    return true;
}

bool DecodeBmp(Bytes file, Image& out) {
    if (file.size() < 14 + 12 || file[0] != 'B' || file[1] != 'M') return false;
    const std::uint32_t offBits = U32(file.data() + 10);
    const Bytes header = file.subspan(14);
    Dib d;
    if (!ReadHeader(header, d)) return false;
    // The rows start at the file header's offset; a zero offset means right
    // after the colour table.
    const std::uint64_t at = offBits != 0 ? offBits : 14 + d.headerBytes;
    if (at < 14 + 12 || at > file.size()) return false;
    return DecodeDib(header, file.subspan(static_cast<std::size_t>(at)), out);
}

}  // namespace plat::pictures
