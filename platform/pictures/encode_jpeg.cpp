// JPEG through libjpeg-turbo: baseline, 8-bit YCbCr without chroma
// subsampling, the library's standard tables scaled to the quality asked for.
//
// libjpeg reports errors by a long jump back to the encoding function, so
// that function keeps only plain C objects alive across the jump.
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include "plat/picture_encoders.h"

// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>

namespace plat::pictures {

namespace {

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

[[noreturn]] void OnError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

void NoMessage(j_common_ptr) {}

bool Encode(std::FILE* file, const std::uint32_t* pixels, int w, int h, int quality, unsigned char* row) {
    jpeg_compress_struct info;
    ErrorManager errors;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = OnError;
    errors.base.output_message = NoMessage;
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(w);
    info.image_height = static_cast<JDIMENSION>(h);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    // Colour at full resolution (4:4:4): drawings have sharp colour edges,
    // which halved chroma would smear over neighbouring pixels.
    for (int c = 0; c < info.num_components; ++c) {
        info.comp_info[c].h_samp_factor = 1;
        info.comp_info[c].v_samp_factor = 1;
    }
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        const std::uint32_t* src = pixels + static_cast<std::size_t>(info.next_scanline) * w;
        for (int x = 0; x < w; ++x) {
            row[x * 3] = static_cast<unsigned char>(src[x] >> 16);
            row[x * 3 + 1] = static_cast<unsigned char>(src[x] >> 8);
            row[x * 3 + 2] = static_cast<unsigned char>(src[x]);
        }
        JSAMPROW rows[1] = {row};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

}  // namespace

bool EncodeJpeg(std::FILE* file, const std::uint32_t* pixels, int width, int height, int quality) {
    // JPEG sides stop at 65500 pixels.
    if (file == nullptr || pixels == nullptr || width <= 0 || height <= 0 || width > JPEG_MAX_DIMENSION ||
        height > JPEG_MAX_DIMENSION) {
        return false;
    }
    auto* row = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(width) * 3));
    if (row == nullptr) return false;
    const bool ok = Encode(file, pixels, width, height, std::clamp(quality, 1, 100), row);
    std::free(row);
    return ok && std::fflush(file) == 0 && !std::ferror(file);
}

}  // namespace plat::pictures
