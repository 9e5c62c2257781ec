// PNG through libpng's simplified reader: every colour type and depth comes
// out as 8-bit blue, green, red, alpha (gamma converted to sRGB by libpng);
// the alpha is kept, so the picture is laid over the page. A picture drawn
// much smaller than its size is read row by row and held reduced.
#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <new>

#include "pictures/pictures_internal.h"

namespace plat::pictures {

namespace {

struct Reader {
    Bytes file;
    std::size_t at;
};

void ReadFromMemory(png_structp png, png_bytep data, png_size_t length) {
    auto* r = static_cast<Reader*>(png_get_io_ptr(png));
    if (length > r->file.size() - r->at) png_error(png, "cut short");
    std::memcpy(data, r->file.data() + r->at, length);
    r->at += length;
}

void Quiet(png_structp, png_const_charp) {}

// A picture drawn smaller than a whole factor of its size: its rows are read
// one at a time through libpng's row reader (with the same conversions as the
// simplified reader: 8-bit blue, green, red, alpha, gamma to sRGB) and reduced
// as they come. False also for what this path does not take (interlaced
// rows come in passes): `fallBack` is then set and the whole picture is read.
bool DecodeReduced(Bytes file, Image& out, bool& fallBack) {
    fallBack = false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, Quiet);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    Reader reader{file, 0};
    Image* const target = &out;
    // Made after the jump point, freed on both ways out.
    RowReducer* volatile reducer = nullptr;
    std::uint32_t* volatile line = nullptr;
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        delete reducer;
        std::free(line);
        target->pixels.reset();
        return false;
    }
    png_set_read_fn(png, &reader, ReadFromMemory);
    png_read_info(png, info);
    const std::int64_t w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    const int factor = target->ReductionFor(w, h);
    if (factor <= 1 || png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) {
        fallBack = true;
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(png);
    png_set_gamma(png, PNG_DEFAULT_sRGB, PNG_DEFAULT_sRGB);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<png_size_t>(w) * 4 ||
        !target->AllocateReduced(w, h, factor, false)) {
        png_destroy_read_struct(&png, &info, nullptr);
        target->pixels.reset();
        return false;
    }
    line = static_cast<std::uint32_t*>(std::malloc(static_cast<std::size_t>(w) * 4));
    reducer = line ? new (std::nothrow) RowReducer(*target, static_cast<int>(w), factor) : nullptr;
    if (reducer == nullptr) png_error(png, "out of memory");
    bool opaque = true;
    for (std::int64_t y = 0; y < h; ++y) {
        png_read_row(png, reinterpret_cast<png_bytep>(line), nullptr);
        for (std::int64_t x = 0; x < w; ++x) {
            const std::uint32_t p = line[x];
            if ((p >> 24) != 0xFF) {
                opaque = false;
                line[x] = Premultiply(p);
            }
        }
        reducer->Add(static_cast<int>(y), line);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    reducer->Finish();
    delete reducer;
    std::free(line);
    target->opaque = opaque;
    return true;
}

}  // namespace

bool DecodePng(Bytes file, Image& out) {
    static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (file.size() < 8 || std::memcmp(file.data(), kSignature, 8) != 0) return false;
    if (out.wantWidth > 0 && out.wantHeight > 0) {
        bool fallBack = false;
        if (DecodeReduced(file, out, fallBack)) return true;
        if (!fallBack) return false;
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return false;
    image.format = PNG_FORMAT_BGRA;
    if (!out.Allocate(image.width, image.height, false)) {
        png_image_free(&image);
        return false;
    }
    if (!png_image_finish_read(&image, nullptr, out.pixels.get(), static_cast<png_int_32>(out.width) * 4, nullptr)) {
        png_image_free(&image);
        out.pixels.reset();
        return false;
    }
    const std::size_t n = static_cast<std::size_t>(out.width) * out.height;
    std::uint32_t all = 0xFF000000u;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t p = out.pixels[i];
        all &= p;
        if ((p >> 24) != 0xFF) out.pixels[i] = Premultiply(p);
    }
    out.opaque = (all >> 24) == 0xFF;
    return true;
}

}  // namespace plat::pictures
