// Picture files of what a window shows (plat/testing.h): 0x00RRGGBB pixels
// written as PNG (through libpng, 8-bit RGB) or as 24-bit BMP, chosen by the
// file name's ending. The file is written by WriteFileSafely, so a reader
// never sees half a picture, a failed write leaves an older file as it was and
// a device or FIFO named as the target stays what it is.
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "plat/kernel.h"
#include "plat/picture_encoders.h"
#include "plat/testing.h"

namespace plat::testing {
namespace {

bool EndsWith(const char* path, const char* ending) {
    const std::size_t n = std::strlen(path), m = std::strlen(ending);
    return n > m && strcasecmp(path + n - m, ending) == 0;
}

bool WriteBmp(std::FILE* f, const std::uint32_t* pixels, int w, int h) {
    const std::uint32_t rowBytes = (static_cast<std::uint32_t>(w) * 3 + 3) & ~3u;
    const std::uint32_t imageBytes = rowBytes * static_cast<std::uint32_t>(h);
    unsigned char header[54] = {'B', 'M'};
    auto put32 = [&](int at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) header[at + i] = static_cast<unsigned char>(v >> (8 * i));
    };
    put32(2, 54 + imageBytes);
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(w));
    put32(22, static_cast<std::uint32_t>(h));
    header[26] = 1;
    header[28] = 24;
    put32(34, imageBytes);
    bool ok = std::fwrite(header, 1, sizeof header, f) == sizeof header;
    std::string row(rowBytes, '\0');
    for (int y = h - 1; y >= 0 && ok; --y) {
        const std::uint32_t* src = pixels + static_cast<std::size_t>(y) * w;
        for (int x = 0; x < w; ++x) {
            row[x * 3] = static_cast<char>(src[x]);
            row[x * 3 + 1] = static_cast<char>(src[x] >> 8);
            row[x * 3 + 2] = static_cast<char>(src[x] >> 16);
        }
        ok = std::fwrite(row.data(), 1, row.size(), f) == row.size();
    }
    return ok;
}

}  // namespace

bool WritePicture(std::FILE* f, const std::uint32_t* pixels, int width, int height, PictureFormat format) {
    if (f == nullptr || pixels == nullptr || width <= 0 || height <= 0) return false;
    if (format == PictureFormat::Bmp) return WriteBmp(f, pixels, width, height);
    return pictures::EncodePng(f, pixels, width, height);
}

bool SavePicture(const char* path, const std::uint32_t* pixels, int width, int height) {
    if (path == nullptr) return false;
    if (EndsWith(path, ".png")) return SavePicture(path, pixels, width, height, PictureFormat::Png);
    if (EndsWith(path, ".bmp")) return SavePicture(path, pixels, width, height, PictureFormat::Bmp);
    return false;
}

bool SavePicture(const char* path, const std::uint32_t* pixels, int width, int height, PictureFormat format) {
    if (path == nullptr || pixels == nullptr || width <= 0 || height <= 0) return false;
    return WriteFileSafely(path, [&](std::FILE* f) { return WritePicture(f, pixels, width, height, format); });
}

}  // namespace plat::testing
