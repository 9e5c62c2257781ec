// PNG through libpng's simplified reader: every colour type and depth comes
// out as 8-bit blue, green, red, alpha (gamma converted to sRGB by libpng);
// the alpha is kept, so the picture is laid over the page.
#include <png.h>

#include <cstring>

#include "pictures/pictures_internal.h"

namespace plat::pictures {

bool DecodePng(Bytes file, Image& out) {
    static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (file.size() < 8 || std::memcmp(file.data(), kSignature, 8) != 0) return false;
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
