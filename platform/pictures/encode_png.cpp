// PNG through libpng: 8-bit RGB, no interlacing.
//
// libpng reports errors by a long jump back to the encoding function, so that
// function keeps only plain C objects alive across the jump.
#include <png.h>

#include <csetjmp>
#include <cstdlib>

#include "plat/picture_encoders.h"

namespace plat::pictures {

namespace {

// Does the libpng work for EncodePng; `row` is scratch owned by the caller, at least w*3 bytes, so
// nothing with a destructor is live across the setjmp below.
bool Encode(std::FILE* file, const std::uint32_t* pixels, int w, int h, unsigned char* row) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    // setjmp returns nonzero when a later libpng call jumps back on error; both structs are then
    // freed and the encode reports failure.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y) {
        const std::uint32_t* src = pixels + static_cast<std::size_t>(y) * w;
        for (int x = 0; x < w; ++x) {
            // Pixels are read as 0x00RRGGBB, so 0x00336699 gives the bytes 0x33, 0x66 and 0x99,
            // and the top byte is dropped.
            row[x * 3] = static_cast<unsigned char>(src[x] >> 16);
            row[x * 3 + 1] = static_cast<unsigned char>(src[x] >> 8);
            row[x * 3 + 2] = static_cast<unsigned char>(src[x]);
        }
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool EncodePng(std::FILE* file, const std::uint32_t* pixels, int width, int height) {
    if (file == nullptr || pixels == nullptr || width <= 0 || height <= 0) return false;
    // One RGB row buffer is reused for every row, so memory stays at width*3 bytes whatever the
    // height.
    auto* row = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(width) * 3));
    if (row == nullptr) return false;
    const bool ok = Encode(file, pixels, width, height, row);
    std::free(row);
    // Success also needs the stdio buffer flushed with no stream error, since libpng writes
    // through the FILE.
    return ok && std::fflush(file) == 0 && !std::ferror(file);
}

}  // namespace plat::pictures
