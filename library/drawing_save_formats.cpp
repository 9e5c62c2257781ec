// writeimagefile's PNG and JPEG files: the page rectangle's pixels encoded
// by the name's ending (.png; .jpg and .jpeg with quality 90, in any letter
// case) and written through the safe writer (beside the file, then renamed
// into place).
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <new>
#include <vector>

#include "image_internal.h"
#include "plat/gdi.h"
#include "plat/kernel.h"
#include "plat/picture_encoders.h"

using namespace plat;

namespace {

enum class Format { Bmp, Png, Jpeg };

Format FormatOf(const char* name) {
    auto endsWith = [name](const char* ending) {
        const std::size_t n = std::strlen(name), m = std::strlen(ending);
        return n > m && strcasecmp(name + n - m, ending) == 0;
    };
    if (endsWith(".png")) return Format::Png;
    if (endsWith(".jpg") || endsWith(".jpeg")) return Format::Jpeg;
    return Format::Bmp;
}

}  // namespace

namespace tulo {

bool WriteEncodedPicture(const char* name, HDC dc, HBITMAP bitmap, int w, int h, bool& written) {
    written = false;
    const Format format = FormatOf(name);
    if (format == Format::Bmp) return false;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;  // rows top to bottom
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    std::vector<std::uint32_t> pixels;
    try {
        pixels.assign(static_cast<std::size_t>(w) * h, 0);
    } catch (const std::bad_alloc&) {
        return true;
    }
    if (GetDIBits(dc, bitmap, 0, static_cast<UINT>(h), pixels.data(), &info, DIB_RGB_COLORS) != h) return true;
    written = WriteFileSafely(name, [&](std::FILE* f) {
        return format == Format::Png ? plat::pictures::EncodePng(f, pixels.data(), w, h)
                                     : plat::pictures::EncodeJpeg(f, pixels.data(), w, h, 90);
    });
    return true;
}

}  // namespace tulo
