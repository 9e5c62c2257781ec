// Fuzzes the BMP reader: any bytes as a file, read with ReadDIBFile; a DIB it
// accepts is then queried, drawn into a bitmap and converted back, so that
// every size it let through is also used.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

#include "plat/gdi.h"
#include "plat/kernel.h"
#include "tulo.h"

// fontconfig keeps a few bytes of its configuration parse for the rest of the
// process; that is not a leak of ours.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const int fd = memfd_create("bmp", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, 0) != 0) return 0;
    if (size > 0 && pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    plat::HANDLE file = plat::CreateFileA(path, plat::GENERIC_READ, plat::FILE_SHARE_READ, nullptr, plat::OPEN_EXISTING,
                                          plat::FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == plat::INVALID_HANDLE_VALUE) return 0;
    tulo_hdib dib = ReadDIBFile(file);
    plat::CloseHandle(file);
    if (dib == nullptr) return 0;

    char* header = LockDIB(dib);
    const long long width = DIBWidth(header), height = DIBHeight(header);
    volatile unsigned sink = DIBNumColors(header) + PaletteSize(header);
    volatile char last = *(FindDIBBits(header) - 1);
    (void)sink;
    (void)last;
    UnlockDIB(dib);
    // Decoding makes a bitmap of the full size: keep it small enough for the run.
    if (width * height <= (1 << 18)) {
        if (tulo_hbitmap bitmap = DIBToBitmap(dib, nullptr)) {
            DestroyDIB(BitmapToDIB(bitmap, nullptr));
            plat::DeleteObject(reinterpret_cast<plat::HBITMAP>(bitmap));
        }
        DestroyDIB(ChangeDIBFormat(dib, 0, 0));
    }
    DestroyDIB(dib);
    return 0;
}
