// Image blocks: imagesize, getimage and putimage. A block is a 24-byte header
// (the bitmap description: type, width, height, row bytes, planes, bits per
// pixel, and 32 bits that are never read) followed by the pixel rows, top row
// first, in the page's own format.
//
// The pixels always sit right behind the header, and putimage reads them
// there, so a block may be copied, saved and loaded again. The header keeps
// its 24 bytes on every build; its last field holds the low 32 bits of the
// pixel address for the record's sake only.
//
// Pixels move straight between the block and the page, once: getimage writes
// 0 for the part of the rectangle that lies off the page, and putimage reads
// only the rows and columns that land inside the clip, combining them with the
// page in the same pass. Nothing is allocated, so a block put mostly off the
// page costs what its visible part costs.
//
// A rectangle whose block would not fit in 32 bits, or whose sides exceed the
// largest bitmap the pages allow (32768 pixels), gives imagesize 0 and makes
// getimage write nothing. putimage draws nothing for a header that is not one
// getimage writes for 32-bit pages: type 0, one plane, 32 bits per pixel, row
// bytes 4 x width, width and height from 1 to 32768. The block's length cannot
// be known, so its header is all that can be checked.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "image_internal.h"
#include "plat/gdi.h"
#include "wintulo_internal.h"

using namespace plat;

namespace {

struct BlockHeader {
    std::int32_t bmType;
    std::int32_t bmWidth;
    std::int32_t bmHeight;
    std::int32_t bmWidthBytes;
    std::uint16_t bmPlanes;
    std::uint16_t bmBitsPixel;
    std::uint32_t bmBits;  // low 32 bits of the pixels' address; never read
};
static_assert(sizeof(BlockHeader) == 24);
constexpr std::uint64_t kHeaderBytes = sizeof(BlockHeader);

constexpr std::int64_t kMaxSide = 32768;  // the largest bitmap side the pages allow

// The header and size of a block of w x h pixels on `page`; not ok when the
// page's format cannot be read, the block would not fit in 32 bits, or a side
// is beyond kMaxSide.
struct Format {
    bool ok = false;
    BlockHeader header{};
    std::uint64_t bytes = 0;
};
Format BlockFormat(HDC page, std::int64_t w, std::int64_t h) {
    Format f;
    BITMAP format{};
    if (w > kMaxSide || h > kMaxSide) return f;
    if (GetObjectA(GetCurrentObject(page, OBJ_BITMAP), sizeof format, &format) == 0) return f;
    const std::uint64_t bits = std::uint64_t(format.bmPlanes) * format.bmBitsPixel;
    const std::uint64_t rowBytes = ((std::uint64_t(w) * bits + 15) / 16) * 2;
    f.bytes = kHeaderBytes + rowBytes * std::uint64_t(h);
    if (f.bytes > 0xFFFFFFFFu) return f;
    f.header = BlockHeader{0,
                           static_cast<std::int32_t>(w),
                           static_cast<std::int32_t>(h),
                           static_cast<std::int32_t>(rowBytes),
                           format.bmPlanes,
                           format.bmBitsPixel,
                           0};
    f.ok = true;
    return f;
}

// Whether putimage can draw a block with this header.
bool Drawable(const BlockHeader& h) {
    return h.bmType == 0 && h.bmPlanes == 1 && h.bmBitsPixel == 32 && h.bmWidth >= 1 && h.bmWidth <= kMaxSide &&
           h.bmHeight >= 1 && h.bmHeight <= kMaxSide && std::int64_t(h.bmWidthBytes) == 4 * std::int64_t(h.bmWidth);
}

std::int64_t Side(int a, int b) {
    return std::llabs(static_cast<std::int64_t>(b) - a) + 1;
}

}  // namespace

namespace tulo {

Scratch::Scratch(HDC page, std::int64_t width, std::int64_t height) {
    if (width > INT32_MAX || height > INT32_MAX) return;
    dc = CreateCompatibleDC(page);
    if (dc == nullptr) return;
    bitmap = CreateCompatibleBitmap(page, static_cast<int>(width), static_cast<int>(height));
    if (bitmap != nullptr) old = SelectObject(dc, bitmap);
}

Scratch::~Scratch() {
    if (old != nullptr) SelectObject(dc, old);
    if (bitmap != nullptr) DeleteObject(bitmap);
    if (dc != nullptr) DeleteDC(dc);
}

}  // namespace tulo

extern "C" TULO_API unsigned imagesize(int left, int top, int right, int bottom) {
    tulo::Frame frame;
    if (!frame) return 0;
    const Format f = BlockFormat(frame.dc(), Side(left, right), Side(top, bottom));
    return f.ok ? static_cast<unsigned>(f.bytes) : 0;
}

extern "C" TULO_API void getimage(int left, int top, int right, int bottom, void* bitmap) {
    tulo::Frame frame;
    if (!frame || bitmap == nullptr) return;
    Format f = BlockFormat(frame.dc(), Side(left, right), Side(top, bottom));
    if (!f.ok) return;
    auto* block = static_cast<unsigned char*>(bitmap);
    f.header.bmBits = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(block + kHeaderBytes));
    std::memcpy(block, &f.header, sizeof f.header);
    GetPixelBlock(frame.dc(), left, top, f.header.bmWidth, f.header.bmHeight, block + kHeaderBytes,
                  f.header.bmWidthBytes);
}

extern "C" TULO_API void putimage(int left, int top, const void* bitmap, int op) {
    static constexpr DWORD kRops[] = {SRCCOPY, SRCINVERT, SRCPAINT, SRCAND, NOTSRCCOPY};
    if (bitmap == nullptr) return;
    BlockHeader header;
    std::memcpy(&header, bitmap, sizeof header);
    tulo::Frame frame;
    if (!frame) return;
    if (static_cast<unsigned>(op) < 5 && Drawable(header)) {
        PutPixelBlock(frame.dc(), left, top, header.bmWidth, header.bmHeight,
                      static_cast<const unsigned char*>(bitmap) + kHeaderBytes, header.bmWidthBytes,
                      kRops[static_cast<unsigned>(op)]);
    }
    frame.RefreshAll();
}
