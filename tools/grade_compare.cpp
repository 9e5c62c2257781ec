// Pictures for grading: reading a reference PNG, comparing a program's
// picture with it under a tolerance, the picture of where they differ, and the
// one way tulo-run writes a file.
#include <errno.h>
#include <png.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <memory>

#include "grade.h"
#include "plat/kernel.h"

namespace grade {
namespace {

// Cap on width times height for a picture being read. ReadPngFile checks the product in 64 bits,
// because each side alone may reach 2^20 and the product would overflow 32 bits.
constexpr std::uint64_t kMaxPixels = 100'000'000;

// Builds "what: reason" from errno, so it must be called right after the failing call, before
// anything else can change errno.
std::string Errno(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// libpng reports errors by longjmp; the message is kept for the caller.
struct PngErrors {
    std::jmp_buf jump;
    std::string message;
};

// Installed as libpng's error handler, with a PngErrors as the error pointer. It never returns: it
// saves the message and jumps to the setjmp point of whichever function created the libpng struct.
void OnPngError(png_structp png, png_const_charp message) {
    auto* errors = static_cast<PngErrors*>(png_get_error_ptr(png));
    errors->message = message;
    std::longjmp(errors->jump, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// Any libpng error jumps back to the setjmp branch, which frees the libpng structs and reports the
// saved message. The vectors are declared before setjmp, so they exist on both paths and are
// released normally on return.
bool ReadPngFile(std::FILE* file, Picture& picture, std::string& error) {
    PngErrors errors;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &errors, OnPngError, OnPngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        error = "out of memory";
        return false;
    }
    std::vector<png_bytep> rows;
    std::vector<unsigned char> data;
    if (setjmp(errors.jump) != 0) {
        png_destroy_read_struct(&png, &info, nullptr);
        error = "not a readable PNG file (" + errors.message + ")";
        return false;
    }
    png_init_io(png, file);
    // libpng itself rejects a side over 2^20 while reading the header. The product check below
    // catches a picture such as 20000 x 20000 = 400 M pixels, whose sides both pass.
    png_set_user_limits(png, 1u << 20, 1u << 20);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (std::uint64_t{width} * height > kMaxPixels) {
        png_destroy_read_struct(&png, &info, nullptr);
        error = "the picture is larger than 100 M pixels";
        return false;
    }
    // Whatever the file holds becomes 8-bit RGB.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
    // Lets png_read_image deinterlace in one call. png_read_update_info then makes rowbytes
    // reflect every transform above.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const std::size_t stride = png_get_rowbytes(png, info);
    // After the transforms a row must hold at least three bytes per pixel. png_error jumps to the
    // setjmp branch, so a shorter row is reported as an unreadable file.
    if (stride < std::size_t{width} * 3) png_error(png, "unexpected row size");
    data.resize(stride * height);
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = data.data() + stride * y;
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    picture.width = static_cast<int>(width);
    picture.height = static_cast<int>(height);
    picture.pixels.resize(std::size_t{width} * height);
    for (png_uint_32 y = 0; y < height; ++y) {
        const unsigned char* p = rows[y];
        std::uint32_t* out = picture.pixels.data() + std::size_t{width} * y;
        // Packs the R, G, B bytes as 0x00RRGGBB, e.g. 0x12 0x34 0x56 becomes 0x00123456.
        for (png_uint_32 x = 0; x < width; ++x, p += 3) out[x] = (std::uint32_t{p[0]} << 16) | (p[1] << 8) | p[2];
    }
    return true;
}

// Returns false without a message and leaves WriteFile to describe the failure. The row buffer is
// made before setjmp, so the jump path finds it alive.
bool WritePngFile(std::FILE* file, const Picture& picture) {
    PngErrors errors;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &errors, OnPngError, OnPngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    std::vector<unsigned char> row(std::size_t(picture.width) * 3);
    if (setjmp(errors.jump) != 0) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < picture.height; ++y) {
        const std::uint32_t* in = picture.pixels.data() + std::size_t(picture.width) * y;
        for (int x = 0; x < picture.width; ++x) {
            row[3 * x] = static_cast<unsigned char>(in[x] >> 16);
            row[3 * x + 1] = static_cast<unsigned char>(in[x] >> 8);
            row[3 * x + 2] = static_cast<unsigned char>(in[x]);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Largest of the three 8-bit channel differences, with the top byte ignored. For example, 0x102030
// against 0x102A30 gives 10, from green 0x20 against 0x2A.
int ChannelDifference(std::uint32_t a, std::uint32_t b) {
    int largest = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int d = std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
        largest = std::max(largest, d);
    }
    return largest;
}

}  // namespace

bool ReadPng(const std::string& path, Picture& picture, std::string& error) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) {
        error = Errno("cannot read " + path);
        return false;
    }
    if (!ReadPngFile(file.get(), picture, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

bool WritePng(const std::string& path, const Picture& picture, std::string& error) {
    return WriteFile(
        path, [&](std::FILE* file) { return WritePngFile(file, picture); }, error);
}

// Every failure of the platform writer ends here. The platform's error code is taken before the
// stat call. A target that exists but is not a regular file gets its own message; anything else, a
// missing target included, reports the code.
bool WriteFile(const std::string& path, const std::function<bool(std::FILE*)>& write, std::string& error) {
    if (plat::WriteFileSafely(path.c_str(), write)) return true;
    const unsigned long code = plat::GetLastError();
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        error = path + " is not a regular file; not replaced";
    } else {
        error = "cannot write " + path + " (error " + std::to_string(code) + ")";
    }
    return false;
}

// Parses into a local copy, so `tolerance` is untouched on failure. "100" allows 100 pixels,
// "0.5%" half a percent, and "100,8" allows 100 pixels where a pixel differs only when a channel
// moves by more than 8.
bool ParseTolerance(const std::string& text, Tolerance& tolerance) {
    Tolerance t;
    const std::size_t comma = text.find(',');
    const std::string pixels = text.substr(0, comma);
    char* end = nullptr;
    t.pixels = std::strtod(pixels.c_str(), &end);
    // Refuses text with no leading number, negatives, NaN (which fails >= 0) and infinity. A share
    // above 100% is refused next, but a plain count has no upper limit.
    if (end == pixels.c_str() || !(t.pixels >= 0) || !std::isfinite(t.pixels)) return false;
    if (*end == '%') {
        t.percent = true;
        ++end;
        if (t.pixels > 100) return false;
    }
    if (*end != '\0') return false;
    if (comma != std::string::npos) {
        const std::string channel = text.substr(comma + 1);
        const long c = std::strtol(channel.c_str(), &end, 10);
        // An empty or partly numeric channel, as in "10," or "10,8x", is refused.
        if (channel.empty() || *end != '\0' || c < 0 || c > 255) return false;
        t.channel = static_cast<int>(c);
    }
    tolerance = t;
    return true;
}

// Pictures of different sizes never match: every pixel of the larger area counts as differing, and
// the largest difference is 255. Otherwise only pixels whose largest channel difference exceeds
// tolerance.channel are counted, while `largest` covers every unequal pixel.
Comparison Compare(const Picture& actual, const Picture& expected, const Tolerance& tolerance) {
    Comparison c;
    c.sameSize = actual.width == expected.width && actual.height == expected.height;
    const std::uint64_t width = std::max(actual.width, expected.width);
    const std::uint64_t height = std::max(actual.height, expected.height);
    c.total = width * height;
    if (!c.sameSize) {
        c.differing = c.total;
        c.largest = 255;
        return c;
    }
    const std::size_t n = actual.pixels.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (actual.pixels[i] == expected.pixels[i]) continue;
        const int d = ChannelDifference(actual.pixels[i], expected.pixels[i]);
        c.largest = std::max(c.largest, d);
        if (d > tolerance.channel) ++c.differing;
    }
    // For example, 0.5% of a 200 x 100 picture allows 0.005 x 20000 = 100 differing pixels. A
    // plain count is used as given.
    const double allowed =
        tolerance.percent ? tolerance.pixels / 100.0 * static_cast<double>(c.total) : tolerance.pixels;
    c.match = static_cast<double>(c.differing) <= allowed;
    return c;
}

// Starts all red, so whatever lies outside the overlap of the two pictures stays red. Inside the
// overlap a pixel becomes the dimmed reference only when its channel difference is within
// `channel`, the same test Compare counts by.
Picture DiffPicture(const Picture& actual, const Picture& expected, int channel) {
    Picture diff;
    diff.width = std::max(actual.width, expected.width);
    diff.height = std::max(actual.height, expected.height);
    diff.pixels.assign(std::size_t(diff.width) * diff.height, 0x00FF0000);
    for (int y = 0; y < std::min(actual.height, expected.height); ++y) {
        for (int x = 0; x < std::min(actual.width, expected.width); ++x) {
            const std::uint32_t a = actual.pixels[std::size_t(y) * actual.width + x];
            const std::uint32_t e = expected.pixels[std::size_t(y) * expected.width + x];
            if (ChannelDifference(a, e) > channel) continue;  // stays red
            // Each reference channel is divided by 3, e.g. 0x90C030 becomes 0x304010.
            const std::uint32_t dim = ((e >> 16 & 0xFF) / 3) << 16 | ((e >> 8 & 0xFF) / 3) << 8 | (e & 0xFF) / 3;
            diff.pixels[std::size_t(y) * diff.width + x] = dim;
        }
    }
    return diff;
}

}  // namespace grade
