// Reads PNG (any colour type libpng can turn into 8-bit RGB) and 24-bit BMP files.
#include "picture_reader.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace test_support {
namespace {

// Stores the reason only when the caller asked for one, and always returns false so callers can
// return it directly.
bool Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

std::uint32_t Le32(const unsigned char* p) {
    // The fourth byte is widened before the shift by 24, because a byte promoted to int would
    // reach the sign bit.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

bool ReadBmp(const std::vector<unsigned char>& data, Picture& picture, std::string* error) {
    if (data.size() < 54 || data[0] != 'B' || data[1] != 'M') return Fail(error, "not a BMP file");
    // BMP header offsets: 10 holds where the pixels start, 18 the width, 22 the height and 28 the
    // bits per pixel.
    const std::uint32_t offset = Le32(&data[10]);
    const int width = static_cast<int>(Le32(&data[18]));
    const int rawHeight = static_cast<int>(Le32(&data[22]));
    if (data[28] != 24) return Fail(error, "not a 24-bit BMP file");
    // A negative height marks rows stored top to bottom.
    const int height = rawHeight < 0 ? -rawHeight : rawHeight;
    // Rows are padded to a multiple of 4 bytes: width 5 takes 15 bytes, rounded up to 16.
    const std::size_t rowBytes = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
    if (width <= 0 || height <= 0 || data.size() < offset + rowBytes * height) return Fail(error, "BMP file too short");
    picture.width = width;
    picture.height = height;
    picture.pixels.assign(static_cast<std::size_t>(width) * height, 0);
    for (int y = 0; y < height; ++y) {
        // Bottom-up files store the last row first, so picture row y comes from file row height -
        // 1 - y.
        const int row = rawHeight < 0 ? y : height - 1 - y;
        const unsigned char* p = &data[offset + rowBytes * row];
        for (int x = 0; x < width; ++x) {
            // Each pixel's bytes are stored blue, green, red, and are packed here as 0x00RRGGBB.
            picture.pixels[static_cast<std::size_t>(y) * width + x] =
                (p[x * 3 + 2] << 16) | (p[x * 3 + 1] << 8) | p[x * 3];
        }
    }
    return true;
}

bool ReadPng(const std::string& path, Picture& picture, std::string* error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return Fail(error, image.message);
    // Asks libpng to convert any colour type to 8-bit RGB, three bytes a pixel.
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means rows packed with no gap, matching the buffer that PNG_IMAGE_SIZE
    // sized.
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return Fail(error, image.message);
    }
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        picture.pixels[i] = (rgb[i * 3] << 16) | (rgb[i * 3 + 1] << 8) | rgb[i * 3 + 2];
    }
    return true;
}

}  // namespace

bool ReadPicture(const std::string& path, Picture& picture, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Fail(error, "cannot open " + path);
    std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The 8-byte PNG signature selects libpng, which reopens the file by path. Anything else goes
    // to the BMP reader, which rejects what is not a BMP.
    if (data.size() >= 8 && png_sig_cmp(data.data(), 0, 8) == 0) return ReadPng(path, picture, error);
    return ReadBmp(data, picture, error);
}

}  // namespace test_support
