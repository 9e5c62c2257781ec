// The BMP reader: LoadDIB (a named file) and ReadDIBFile (an open file, from
// its current position) into a packed DIB in movable memory.
//
// Every size in the file is checked before it is used: products and sums are
// formed in 64 bits; the colour count may not exceed what the bit count
// allows; the width must be positive, the height not 0 (negative: rows stored
// top-down, uncompressed only), both at most 65536; the colour
// table and the pixel rows must lie inside the file; only uncompressed and
// run-length data are taken. A header longer than 40 bytes is read as its
// first 40 (the rest is skipped) and stored as a 40-byte header, so that the
// block always holds exactly what its header describes.
#include <cstring>

#include "dib_internal.h"
#include "plat/windowing.h"

using namespace plat;
using namespace tulo::dib;

namespace {

constexpr std::uint64_t kMaxSide = 65536;
constexpr DWORD kSequentialScan = 0x08000000;

bool ReadAll(HANDLE file, void* buffer, std::uint64_t bytes) {
    DWORD done = 0;
    return bytes <= 0xFFFFFFFFu && ReadFile(file, buffer, static_cast<DWORD>(bytes), &done, nullptr) && done == bytes;
}

// The file position, or -1.
std::int64_t Position(HANDLE file) {
    LONG high = 0;
    SetLastError(NO_ERROR);
    const DWORD low = SetFilePointer(file, 0, &high, FILE_CURRENT);
    if (low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) return -1;
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<DWORD>(high)) << 32) | low);
}

bool Seek(HANDLE file, std::uint64_t to) {
    LONG high = static_cast<LONG>(to >> 32);
    SetLastError(NO_ERROR);
    const DWORD low = SetFilePointer(file, static_cast<LONG>(to & 0xFFFFFFFFu), &high, FILE_BEGIN);
    return !(low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR);
}

// The header fields of a file this reader takes, or false.
bool Acceptable(BITMAPINFOHEADER& h, std::uint64_t* colors, std::uint64_t* image) {
    if (h.biSize < kInfoHeaderSize) return false;  // the 12-byte core header among others
    // Rows are stored bottom-up, or top-down (a negative height) when uncompressed.
    const std::int64_t height = h.biHeight < 0 ? -static_cast<std::int64_t>(h.biHeight) : h.biHeight;
    if (h.biWidth <= 0 || height == 0) return false;
    if (h.biHeight < 0 && h.biCompression != BI_RGB) return false;
    if (static_cast<std::uint64_t>(h.biWidth) > kMaxSide || static_cast<std::uint64_t>(height) > kMaxSide) {
        return false;
    }
    const unsigned bits = h.biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    switch (h.biCompression) {
        case BI_RGB:
            break;
        case BI_RLE8:
            if (bits != 8) return false;
            break;
        case BI_RLE4:
            if (bits != 4) return false;
            break;
        default:
            return false;
    }
    // Colours: biClrUsed, else a full table for 8 bits or fewer and none above.
    const std::uint64_t allowed = bits <= 8 ? (1u << bits) : 256;
    *colors = h.biClrUsed != 0 ? h.biClrUsed : (bits <= 8 ? (1u << bits) : 0);
    if (*colors > allowed) return false;
    if (h.biCompression == BI_RGB) {
        // Uncompressed rows always take stride x height, whatever the file says.
        *image = Stride(static_cast<std::uint64_t>(h.biWidth), bits) * static_cast<std::uint64_t>(height);
    } else {
        if (h.biSizeImage == 0) return false;
        *image = h.biSizeImage;
    }
    return *image <= 0xFFFFFFFFu;
}

}  // namespace

extern "C" TULO_API tulo_hdib ReadDIBFile(tulo_hfile fileHandle) {
    HANDLE file = static_cast<HANDLE>(fileHandle);
    if (file == nullptr || file == INVALID_HANDLE_VALUE) return nullptr;
    const std::int64_t start = Position(file);
    DWORD sizeHigh = 0;
    SetLastError(NO_ERROR);
    const DWORD sizeLow = GetFileSize(file, &sizeHigh);
    if (start < 0 || (sizeLow == INVALID_FILE_SIZE && GetLastError() != NO_ERROR)) return nullptr;
    const std::uint64_t fileSize = (static_cast<std::uint64_t>(sizeHigh) << 32) | sizeLow;
    if (fileSize < static_cast<std::uint64_t>(start)) return nullptr;
    const std::uint64_t available = fileSize - static_cast<std::uint64_t>(start);
    // Too short for the two headers: refused before any read, so that a FIFO
    // or device (whose size is 0) is never waited on.
    if (available < sizeof(BITMAPFILEHEADER) + kInfoHeaderSize) return nullptr;

    HGLOBAL block = GlobalAlloc(GHND, kInfoHeaderSize + 256 * sizeof(RGBQUAD));
    if (block == nullptr) return nullptr;
    auto refuse = [&]() -> tulo_hdib {
        GlobalFree(block);
        return nullptr;
    };
    BITMAPFILEHEADER fh;
    BITMAPINFOHEADER h;
    if (!ReadAll(file, &fh, sizeof fh) || fh.bfType != 0x4D42) return refuse();
    if (!ReadAll(file, &h, sizeof h)) return refuse();
    std::uint64_t colors = 0, image = 0;
    if (!Acceptable(h, &colors, &image)) return refuse();
    const std::uint64_t tableBytes = colors * sizeof(RGBQUAD);
    const std::uint64_t tableEnd = sizeof fh + std::uint64_t(h.biSize) + tableBytes;
    const std::uint64_t pixelsAt = fh.bfOffBits != 0 ? fh.bfOffBits : tableEnd;
    if (tableEnd > available || pixelsAt + image > available) return refuse();

    const std::uint64_t extra = h.biSize - kInfoHeaderSize;
    h.biSize = kInfoHeaderSize;
    h.biClrUsed = static_cast<DWORD>(colors);
    h.biSizeImage = static_cast<DWORD>(image);
    HGLOBAL grown = GlobalReAlloc(block, static_cast<std::size_t>(kInfoHeaderSize + tableBytes + image), 0);
    if (grown == nullptr) return refuse();
    block = grown;
    char* p = static_cast<char*>(GlobalLock(block));
    if (p == nullptr) return refuse();
    std::memcpy(p, &h, sizeof h);
    const bool ok =
        (extra == 0 || Seek(file, static_cast<std::uint64_t>(start) + sizeof fh + kInfoHeaderSize + extra)) &&
        ReadAll(file, p + kInfoHeaderSize, tableBytes) &&
        (fh.bfOffBits == 0 || Seek(file, static_cast<std::uint64_t>(start) + fh.bfOffBits)) &&
        ReadAll(file, p + kInfoHeaderSize + tableBytes, image);
    GlobalUnlock(block);
    if (!ok) return refuse();
    return Handle(block);
}

extern "C" TULO_API tulo_hdib LoadDIB(const char* filename) {
    SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    HANDLE file = CreateFileA(filename, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | kSequentialScan, nullptr);
    tulo_hdib dib = nullptr;
    if (file == INVALID_HANDLE_VALUE) {
        SetCursor(LoadCursorA(nullptr, IDC_ARROW));
        showerrorbox("File not found");
        return nullptr;
    }
    dib = ReadDIBFile(file);
    CloseHandle(file);
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    return dib;
}
