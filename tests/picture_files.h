// Image files made by the tests themselves: BMP in its many forms, icons,
// metafiles (written byte by byte), and PNG, JPEG and GIF through the
// libraries' encoders. Pictures are given as straight 0xAARRGGBB pixels.
#pragma once

#include <gif_lib.h>
#include <png.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

// The platform's TRUE and FALSE before jpeglib.h makes them macros.
#include "plat/types.h"
// clang-format off
#include <jpeglib.h>
// clang-format on

namespace picture_files {

// A picture as a flat vector of width * height pixels; `at` does no bounds check, so x must lie in
// [0, width) and y in [0, height).
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;  // rows top to bottom
    std::uint32_t at(int x, int y) const { return argb[static_cast<std::size_t>(y) * width + x]; }
};

// A picture split into four quadrants of the given colours.
inline Picture Quadrants(int w, int h, std::uint32_t tl, std::uint32_t tr, std::uint32_t bl, std::uint32_t br) {
    // Each quadrant ends at w / 2 and h / 2, so 200 x 100 gives four 100 x 50 blocks; with an odd
    // size the right or bottom part is one pixel larger.
    Picture p{w, h, {}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p.argb.push_back(y < h / 2 ? (x < w / 2 ? tl : tr) : (x < w / 2 ? bl : br));
    return p;
}

using Bytes = std::vector<std::uint8_t>;

// Little-endian: the low byte goes first, as in every field of the BMP, icon and metafile formats
// written below.
inline void Put16(Bytes& b, unsigned v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void Put32(Bytes& b, std::uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
// Overwrites four bytes already in `b` with a little-endian value, for fields whose value is known
// only after later bytes are written; `at + 4` must not exceed the size.
inline void Set32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// ---- BMP ----

enum class Bmp { Rgb24, Pal8, Pal4, Pal1, Rle8, Rle4, TopDown32Bitfields, Bitfields565, Core24, Pal8Core };

// The picture's colours in first-seen order (for palettes).
inline std::vector<std::uint32_t> Colours(const Picture& p) {
    // The search is linear, so the cost grows with pixels times distinct colours. For the
    // four-colour quadrant picture the order is top-left, top-right, bottom-left, bottom-right,
    // which makes those the indices 0 to 3.
    std::vector<std::uint32_t> out;
    for (std::uint32_t c : p.argb) {
        bool seen = false;
        for (std::uint32_t o : out) seen = seen || o == c;
        if (!seen) out.push_back(c);
    }
    return out;
}

// The file header and info header are written first, then the optional bit-field masks and
// palette. Next come the pixel data, as runs or as padded rows. The offset and file-size fields
// are patched once the bytes before them exist.
inline Bytes MakeBmp(const Picture& p, Bmp kind) {
    // A core header stores width and height in 16 bits and uses 3-byte palette entries; every
    // other kind uses the 40-byte info header.
    const bool core = kind == Bmp::Core24 || kind == Bmp::Pal8Core;
    int bpp = 24;
    std::uint32_t compression = 0;
    switch (kind) {
        case Bmp::Pal8:
        case Bmp::Rle8:
        case Bmp::Pal8Core:
            bpp = 8;
            compression = kind == Bmp::Rle8 ? 1 : 0;
            break;
        case Bmp::Pal4:
        case Bmp::Rle4:
            bpp = 4;
            compression = kind == Bmp::Rle4 ? 2 : 0;
            break;
        case Bmp::Pal1:
            bpp = 1;
            break;
        case Bmp::TopDown32Bitfields:
            bpp = 32;
            compression = 3;
            break;
        case Bmp::Bitfields565:
            bpp = 16;
            compression = 3;
            break;
        default:
            break;
    }
    const std::vector<std::uint32_t> colours = Colours(p);
    // Colours not in the palette fall back to index 0; with a palette built from the same picture
    // every pixel is found.
    auto index = [&](std::uint32_t c) {
        for (std::size_t i = 0; i < colours.size(); ++i)
            if (colours[i] == c) return static_cast<unsigned>(i);
        return 0u;
    };
    Bytes b;
    b.push_back('B');
    b.push_back('M');
    // File size, then the reserved field: 0 for now, with the size filled in at the end by Set32
    // at offset 2.
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, 0);  // offset, set below
    if (core) {
        Put32(b, 12);
        Put16(b, p.width);
        Put16(b, p.height);
        Put16(b, 1);
        Put16(b, bpp);
    } else {
        Put32(b, 40);
        Put32(b, static_cast<std::uint32_t>(p.width));
        // A negative height marks the rows as stored top row first; the cast keeps the
        // two's-complement bits.
        Put32(b, static_cast<std::uint32_t>(kind == Bmp::TopDown32Bitfields ? -p.height : p.height));
        Put16(b, 1);
        Put16(b, bpp);
        Put32(b, compression);
        Put32(b, 0);
        // 2835 pixels per metre in each direction, about 72 dpi.
        Put32(b, 2835);
        Put32(b, 2835);
        // Colours used: the palette length for indexed kinds, 0 for direct colour.
        Put32(b, bpp <= 8 ? static_cast<std::uint32_t>(colours.size()) : 0);
        Put32(b, 0);
    }
    if (kind == Bmp::TopDown32Bitfields) {
        // Blue in the high byte, red in the low one: not the default layout.
        Put32(b, 0x000000FFu);
        Put32(b, 0x0000FF00u);
        Put32(b, 0xFF000000u);
    } else if (kind == Bmp::Bitfields565) {
        Put32(b, 0xF800u);
        Put32(b, 0x07E0u);
        Put32(b, 0x001Fu);
    }
    if (bpp <= 8) {
        // A core palette always has 2^bpp entries, padded with black: 256 for Pal8Core. An
        // info-header palette has exactly as many entries as the picture has colours, matching the
        // count written above.
        const std::size_t entries = core ? (std::size_t{1} << bpp) : colours.size();
        for (std::size_t i = 0; i < entries; ++i) {
            const std::uint32_t c = i < colours.size() ? colours[i] : 0;
            b.push_back(static_cast<std::uint8_t>(c));
            b.push_back(static_cast<std::uint8_t>(c >> 8));
            b.push_back(static_cast<std::uint8_t>(c >> 16));
            if (!core) b.push_back(0);
        }
    }
    // The pixel data start right after the palette, so their offset is the size so far.
    Set32(b, 10, static_cast<std::uint32_t>(b.size()));
    if (compression == 1 || compression == 2) {
        // Encoded runs only, bottom row first.
        for (int row = p.height - 1; row >= 0; --row) {
            int x = 0;
            while (x < p.width) {
                const unsigned v = index(p.at(x, row));
                int n = 1;
                while (x + n < p.width && n < 255 && index(p.at(x + n, row)) == v) ++n;
                // Encoded mode: a count byte (1 to 255) and the colour. A row of 200 pixels in two
                // colours becomes two pairs, 100 and 100.
                b.push_back(static_cast<std::uint8_t>(n));
                // For 4-bit runs the byte holds the index in both nibbles, so the alternating
                // pixels of the run all get the same colour.
                b.push_back(static_cast<std::uint8_t>(bpp == 4 ? (v << 4) | v : v));
                x += n;
            }
            // End of line; the pair 0, 1 after the last row ends the bitmap.
            b.push_back(0);
            b.push_back(0);
        }
        b.push_back(0);
        b.push_back(1);
    } else {
        // Rows are padded to a multiple of four bytes: 200 pixels at 24 bits give (4800 + 31) / 32
        // * 4 = 600 bytes, and at 1 bit they give 28 bytes.
        const std::size_t stride = ((static_cast<std::size_t>(p.width) * bpp + 31) / 32) * 4;
        for (int k = 0; k < p.height; ++k) {
            // Bottom-up files store the picture's last row first; the top-down kind keeps the
            // picture's order.
            const int row = kind == Bmp::TopDown32Bitfields ? k : p.height - 1 - k;
            Bytes line(stride, 0);
            for (int x = 0; x < p.width; ++x) {
                const std::uint32_t c = p.at(x, row);
                const unsigned r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, bl = c & 0xFF;
                switch (bpp) {
                    case 1:
                        // The leftmost pixel takes the most significant bit of each byte.
                        line[x / 8] |= static_cast<std::uint8_t>(index(c) << (7 - x % 8));
                        break;
                    case 4:
                        // Even x goes in the high nibble, odd x in the low one.
                        line[x / 2] |= static_cast<std::uint8_t>(index(c) << (x % 2 ? 0 : 4));
                        break;
                    case 8:
                        line[x] = static_cast<std::uint8_t>(index(c));
                        break;
                    case 16: {
                        // Keeps the top 5, 6 and 5 bits of red, green and blue: 0xFF0000 becomes
                        // 0xF800.
                        const unsigned v = ((r >> 3) << 11) | ((g >> 2) << 5) | (bl >> 3);
                        line[2 * x] = static_cast<std::uint8_t>(v);
                        line[2 * x + 1] = static_cast<std::uint8_t>(v >> 8);
                        break;
                    }
                    case 24:
                        line[3 * x] = static_cast<std::uint8_t>(bl);
                        line[3 * x + 1] = static_cast<std::uint8_t>(g);
                        line[3 * x + 2] = static_cast<std::uint8_t>(r);
                        break;
                    default:
                        // The 32-bit kind places the bytes to match its masks: red in byte 0,
                        // green in byte 1 and blue in byte 3, leaving byte 2 zero.
                        line[4 * x] = static_cast<std::uint8_t>(r);
                        line[4 * x + 1] = static_cast<std::uint8_t>(g);
                        line[4 * x + 3] = static_cast<std::uint8_t>(bl);
                        break;
                }
            }
            b.insert(b.end(), line.begin(), line.end());
        }
    }
    // The total size is known only now that every byte is in place.
    Set32(b, 2, static_cast<std::uint32_t>(b.size()));
    return b;
}

// ---- PNG, JPEG, GIF through the libraries ----

inline Bytes MakePng(const Picture& p) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(p.width);
    image.height = static_cast<png_uint_32>(p.height);
    // On a little-endian machine a 0xAARRGGBB word lies in memory as B, G, R, A, so the pixel
    // vector is passed unchanged.
    image.format = PNG_FORMAT_BGRA;
    png_alloc_size_t size = 0;
    // With a null buffer this call only reports the size it needs in `size`; the second call
    // writes into a buffer of that size.
    png_image_write_to_memory(&image, nullptr, &size, 0, p.argb.data(), 0, nullptr);
    Bytes out(size);
    png_image_write_to_memory(&image, out.data(), &size, 0, p.argb.data(), 0, nullptr);
    // Trims the buffer to the bytes the second call actually wrote.
    out.resize(size);
    return out;
}

inline Bytes MakeJpeg(const Picture& p, int quality = 100) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    // The library's standard error manager reports failures by ending the program, so no error
    // path is handled here.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // The library allocates and grows `buffer` itself; it is copied out and released with free
    // after compression.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(p.width);
    cinfo.image_height = static_cast<JDIMENSION>(p.height);
    cinfo.input_components = 4;
    // The same byte-order trick as for PNG: each 32-bit pixel is read as B, G, R and an ignored
    // fourth byte.
    cinfo.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    // Sampling factors of 1 turn off chroma subsampling, so colour edges stay sharp enough for the
    // tolerance the tests allow.
    for (int i = 0; i < cinfo.num_components; ++i) {
        cinfo.comp_info[i].h_samp_factor = 1;
        cinfo.comp_info[i].v_samp_factor = 1;
    }
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // Row k starts at k * width in the pixel vector; the library only reads the row, so
        // casting away const is harmless here.
        JSAMPROW row = reinterpret_cast<JSAMPROW>(
            const_cast<std::uint32_t*>(p.argb.data() + static_cast<std::size_t>(cinfo.next_scanline) * p.width));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    Bytes out(buffer, buffer + size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return out;
}

// Colours with alpha 0 become the transparent index. With `namedOpaque` at 0
// or more, the image has the control block an animation writes for its delay:
// it names colour `namedOpaque` with the transparency flag clear.
inline Bytes MakeGif(const Picture& p, bool interlace = false, int namedOpaque = -1) {
    std::vector<std::uint32_t> colours = Colours(p);
    // When several colours have alpha 0, the last of them becomes the transparent index.
    int transparent = -1;
    for (std::size_t i = 0; i < colours.size(); ++i)
        if ((colours[i] >> 24) == 0) transparent = static_cast<int>(i);
    // Picks the smallest table of at least two entries that holds every colour: 4 colours give
    // bits = 2, 5 give bits = 3.
    int bits = 1;
    while ((1u << bits) < colours.size()) ++bits;
    // The unused entries stay black.
    std::vector<GifColorType> table(std::size_t{1} << bits, GifColorType{0, 0, 0});
    for (std::size_t i = 0; i < colours.size(); ++i)
        table[i] = GifColorType{static_cast<GifByteType>(colours[i] >> 16), static_cast<GifByteType>(colours[i] >> 8),
                                static_cast<GifByteType>(colours[i])};
    ColorMapObject* map = GifMakeMapObject(1 << bits, table.data());
    Bytes out;
    // Appends each chunk the encoder emits to the Bytes object passed as user data to EGifOpen, so
    // the file never touches disk.
    auto write = [](GifFileType* gif, const GifByteType* data, int n) {
        auto* o = static_cast<Bytes*>(gif->UserData);
        o->insert(o->end(), data, data + n);
        return n;
    };
    int error = 0;
    GifFileType* gif = EGifOpen(&out, write, &error);
    // Asks for the GIF89 version, which the graphics control extension needs.
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, p.width, p.height, bits, 0, map);
    if (transparent >= 0) {
        // Disposal 0, no user input, no delay; EGifGCBToExtension sets the transparency flag
        // because an index is given.
        GraphicsControlBlock gcb{0, false, 0, transparent};
        GifByteType ext[4];
        const size_t n = EGifGCBToExtension(&gcb, ext);
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), ext);
    } else if (namedOpaque >= 0) {
        // Kept in place, shown for 0.1 s, transparency flag clear.
        const GifByteType ext[4] = {0x04, 10, 0, static_cast<GifByteType>(namedOpaque)};
        // Written byte by byte so that the transparency flag stays clear while still naming a
        // colour.
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext);
    }
    EGifPutImageDesc(gif, 0, 0, p.width, p.height, interlace, nullptr);
    std::vector<GifPixelType> line(static_cast<std::size_t>(p.width));
    // Maps the k-th row written to a picture row. Interlaced files store every 8th row from 0,
    // then every 8th from 4, every 4th from 2 and every 2nd from 1. For height 100, pass one holds
    // 13 rows, so k = 13 gives row 4.
    auto rowOf = [&](int k) {
        if (!interlace) return k;
        static const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int r = start[pass]; r < p.height; r += step[pass])
                if (k-- == 0) return r;
        return 0;
    };
    for (int k = 0; k < p.height; ++k) {
        const int row = rowOf(k);
        for (int x = 0; x < p.width; ++x) {
            // Every pixel is found, because `colours` came from the same picture; the row buffer
            // is reused between rows.
            for (std::size_t i = 0; i < colours.size(); ++i)
                if (colours[i] == p.at(x, row)) line[static_cast<std::size_t>(x)] = static_cast<GifPixelType>(i);
        }
        EGifPutLine(gif, line.data(), p.width);
    }
    // Closing flushes the trailer through the write callback and frees `gif`; the colour map is
    // freed separately.
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

// ---- icons ----

// One 24-bit image per picture with its AND mask (set where alpha is 0);
// the directory lists them in the order given.
inline Bytes MakeIcon(const std::vector<Picture>& images) {
    Bytes b;
    // Reserved 0, type 1 for an icon, then the image count.
    Put16(b, 0);
    Put16(b, 1);
    Put16(b, static_cast<unsigned>(images.size()));
    std::vector<Bytes> blobs;
    for (const Picture& p : images) {
        Bytes d;
        Put32(d, 40);
        Put32(d, static_cast<std::uint32_t>(p.width));
        // The height field counts the colour image and the AND mask together, hence twice the
        // height.
        Put32(d, static_cast<std::uint32_t>(2 * p.height));
        Put16(d, 1);
        Put16(d, 24);
        for (int i = 0; i < 6; ++i) Put32(d, 0);
        const std::size_t stride = ((static_cast<std::size_t>(p.width) * 24 + 31) / 32) * 4;
        for (int row = p.height - 1; row >= 0; --row) {
            Bytes line(stride, 0);
            for (int x = 0; x < p.width; ++x) {
                // Transparent pixels are written black so that the mask alone decides what shows.
                const std::uint32_t c = (p.at(x, row) >> 24) ? p.at(x, row) : 0;
                line[3 * x] = static_cast<std::uint8_t>(c);
                line[3 * x + 1] = static_cast<std::uint8_t>(c >> 8);
                line[3 * x + 2] = static_cast<std::uint8_t>(c >> 16);
            }
            d.insert(d.end(), line.begin(), line.end());
        }
        // The mask has 1 bit per pixel in rows padded to four bytes: a 32-pixel row takes 4 bytes,
        // a 16-pixel row also 4.
        const std::size_t maskStride = ((static_cast<std::size_t>(p.width) + 31) / 32) * 4;
        for (int row = p.height - 1; row >= 0; --row) {
            Bytes line(maskStride, 0);
            for (int x = 0; x < p.width; ++x)
                if ((p.at(x, row) >> 24) == 0) line[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
            d.insert(d.end(), line.begin(), line.end());
        }
        blobs.push_back(d);
    }
    // Image data begin after the 6-byte header and one 16-byte directory entry per image.
    std::size_t offset = 6 + 16 * images.size();
    for (std::size_t i = 0; i < images.size(); ++i) {
        // Sizes are stored in a byte, so 256 is written as 0.
        b.push_back(static_cast<std::uint8_t>(images[i].width & 0xFF));
        b.push_back(static_cast<std::uint8_t>(images[i].height & 0xFF));
        b.push_back(0);
        b.push_back(0);
        Put16(b, 1);
        Put16(b, 24);
        Put32(b, static_cast<std::uint32_t>(blobs[i].size()));
        Put32(b, static_cast<std::uint32_t>(offset));
        offset += blobs[i].size();
    }
    for (const Bytes& d : blobs) b.insert(b.end(), d.begin(), d.end());
    return b;
}

// ---- metafiles ----

// A Windows metafile under construction: records of 16-bit words.
struct Wmf {
    Bytes records;
    // The size of the longest record in words, which the file header must report.
    unsigned maxRecord = 0;
    void Record(unsigned function, const std::vector<int>& words) {
        // The size field counts 16-bit words: 2 for itself plus 1 for the function, then the
        // parameters.
        Put32(records, static_cast<std::uint32_t>(3 + words.size()));
        Put16(records, function);
        // Negative parameters keep their two's-complement low 16 bits.
        for (int w : words) Put16(records, static_cast<unsigned>(w) & 0xFFFF);
        if (3 + words.size() > maxRecord) maxRecord = static_cast<unsigned>(3 + words.size());
    }
    // With the placeable header: bounds in logical units, `inch` units per inch.
    Bytes File(int left, int top, int right, int bottom, int inch, unsigned objects) {
        // Appends the end record before building the header so that it counts in the size and the
        // longest record; calling File again would append a second one.
        Record(0x0000, {});  // end of file
        Bytes b;
        // The key that marks the placeable header, then a handle field of 0.
        Put32(b, 0x9AC6CDD7u);
        Put16(b, 0);
        Put16(b, static_cast<unsigned>(left));
        Put16(b, static_cast<unsigned>(top));
        Put16(b, static_cast<unsigned>(right));
        Put16(b, static_cast<unsigned>(bottom));
        Put16(b, static_cast<unsigned>(inch));
        Put32(b, 0);
        unsigned sum = 0;
        // The checksum is the XOR of the ten 16-bit words written before it.
        for (int i = 0; i < 10; ++i) sum ^= b[2 * i] | (b[2 * i + 1] << 8);
        Put16(b, sum);
        Put16(b, 1);  // in memory
        // Header size of 9 words and the version; the file size that follows is in words, header
        // included.
        Put16(b, 9);
        Put16(b, 0x300);
        Put32(b, static_cast<std::uint32_t>(9 + records.size() / 2));
        Put16(b, objects);
        Put32(b, maxRecord);
        Put16(b, 0);
        b.insert(b.end(), records.begin(), records.end());
        return b;
    }
};

// An enhanced metafile under construction: records of 32-bit values.
struct Emf {
    Bytes records;
    // Starts at 1 because the header is itself a record and the header's record count includes it.
    unsigned count = 1;
    void Record(std::uint32_t type, const std::vector<std::int32_t>& values) {
        Put32(records, type);
        // The size covers the type and size fields (8 bytes) plus 4 bytes per value.
        Put32(records, static_cast<std::uint32_t>(8 + 4 * values.size()));
        for (std::int32_t v : values) Put32(records, static_cast<std::uint32_t>(v));
        ++count;
    }
    // `bounds` in the recording device's pixels; the frame in hundredths of a
    // millimetre follows from a 96 dpi device.
    Bytes File(int left, int top, int right, int bottom, unsigned handles) {
        // No palette entries, offset 16, and a final value equal to this record's own size of 20
        // bytes.
        Record(14, {0, 16, 20});  // end of file
        Bytes b;
        Put32(b, 1);
        Put32(b, 88);
        for (int v : {left, top, right, bottom}) Put32(b, static_cast<std::uint32_t>(v));
        // The frame in hundredths of a millimetre, 2540 per inch at 96 pixels per inch: 200 pixels
        // give 5291.
        for (int v : {left, top, right, bottom}) Put32(b, static_cast<std::uint32_t>(v * 2540 / 96));
        // Signature and version.
        Put32(b, 0x464D4520u);
        Put32(b, 0x10000);
        Put32(b, 0);  // bytes, set below
        // The record count, including the header and the end record.
        Put32(b, count);
        Put16(b, handles);
        Put16(b, 0);
        Put32(b, 0);
        Put32(b, 0);
        Put32(b, 0);
        Put32(b, 1920);  // device: 1920 x 1080 pixels on 508 x 286 mm (96 dpi)
        Put32(b, 1080);
        Put32(b, 508);
        Put32(b, 286);
        b.insert(b.end(), records.begin(), records.end());
        // Offset 48 is the total-size field: 8 bytes of type and size, 32 of bounds and frame,
        // then signature and version.
        Set32(b, 48, static_cast<std::uint32_t>(b.size()));
        return b;
    }
};

// ---- files ----

// Writes the bytes to a fresh file in the temporary directory; removed when it goes.
struct TempFile {
    std::string path;
    explicit TempFile(const Bytes& bytes, const std::string& suffix = ".img") {
        char name[] = "/tmp/tulo_picture_XXXXXX";
        // mkstemp fills in the X's with a unique name and creates the file; only the name is kept,
        // and the descriptor is closed.
        const int fd = mkstemp(name);
        if (fd >= 0) close(fd);
        path = std::string(name) + suffix;
        // Renames the file to carry the suffix, since the readers and writers under test may judge
        // the format by the extension.
        std::rename(name, path.c_str());
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // Removes the file when the object ends; a path already removed by a test (as with the FIFO)
    // only makes this call fail quietly.
    ~TempFile() { std::remove(path.c_str()); }
    // Copying is forbidden, so that exactly one object removes each file.
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const char* c_str() const { return path.c_str(); }
};

}  // namespace picture_files
