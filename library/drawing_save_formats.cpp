// writeimagefile's PNG and JPEG files: the page rectangle's pixels encoded
// by the name's ending (.png; .jpg and .jpeg with quality 90, in any letter
// case) and written beside the file, then renamed into place.
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "image_internal.h"
#include "plat/gdi.h"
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

// Writes through `write` beside the file and renames the result into place
// (a failed write leaves the old file as it was); a symbolic link's target is
// the file replaced, and nothing but a regular file is. (The shared safe
// write of the kernel layer takes this over once it is there.)
bool WriteFileBeside(const char* path, const std::function<bool(std::FILE*)>& write) {
    std::string target = path;
    struct stat st;
    if (lstat(path, &st) == 0 && S_ISLNK(st.st_mode)) {
        char* real = realpath(path, nullptr);
        if (real == nullptr) return false;
        target = real;
        std::free(real);
    }
    if (stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return false;
    const std::string temporary = target + ".tmp-" + std::to_string(getpid());
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    std::FILE* f = fdopen(fd, "wb");
    if (f == nullptr) {
        close(fd);
        unlink(temporary.c_str());
        return false;
    }
    bool ok = write(f);
    ok = std::fclose(f) == 0 && ok;
    if (ok) ok = std::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) unlink(temporary.c_str());
    return ok;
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
    written = WriteFileBeside(name, [&](std::FILE* f) {
        return format == Format::Png ? plat::pictures::EncodePng(f, pixels.data(), w, h)
                                     : plat::pictures::EncodeJpeg(f, pixels.data(), w, h, 90);
    });
    return true;
}

}  // namespace tulo
