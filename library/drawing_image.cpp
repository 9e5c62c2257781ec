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
// A rectangle whose block would not fit in 32 bits, or whose scratch bitmap
// cannot be made, gives imagesize 0 and makes getimage write nothing.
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

// The size of a block of w x h pixels on `page`, without making anything: 0
// when it would not fit in 32 bits.
std::uint64_t BlockBytes(HDC page, std::int64_t w, std::int64_t h) {
    BITMAP format{};
    if (GetObjectA(GetCurrentObject(page, OBJ_BITMAP), sizeof format, &format) == 0) return 0;
    const std::uint64_t bits = std::uint64_t(format.bmPlanes) * format.bmBitsPixel;
    const std::uint64_t rowBytes = ((std::uint64_t(w) * bits + 15) / 16) * 2;
    const std::uint64_t total = kHeaderBytes + rowBytes * std::uint64_t(h);
    return total > 0xFFFFFFFFu ? 0 : total;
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
    const std::int64_t w = Side(left, right), h = Side(top, bottom);
    tulo::Frame frame;
    if (!frame) return 0;
    if (BlockBytes(frame.dc(), w, h) == 0) return 0;
    tulo::Scratch scratch(frame.dc(), w, h);
    if (!scratch) return 0;
    BitBlt(scratch.dc, 0, 0, static_cast<int>(w), static_cast<int>(h), frame.dc(), left, top, SRCCOPY);
    BITMAP bm{};
    GetObjectA(scratch.bitmap, sizeof bm, &bm);
    frame.Unlock();
    return static_cast<unsigned>(std::uint64_t(bm.bmWidthBytes) * std::uint64_t(bm.bmHeight) + kHeaderBytes);
}

extern "C" TULO_API void getimage(int left, int top, int right, int bottom, void* bitmap) {
    const std::int64_t w = Side(left, right), h = Side(top, bottom);
    tulo::Frame frame;
    if (!frame || bitmap == nullptr) return;
    if (BlockBytes(frame.dc(), w, h) == 0) return;
    tulo::Scratch scratch(frame.dc(), w, h);
    if (!scratch) return;
    BitBlt(scratch.dc, 0, 0, static_cast<int>(w), static_cast<int>(h), frame.dc(), left, top, SRCCOPY);
    BITMAP bm{};
    if (GetObjectA(scratch.bitmap, sizeof bm, &bm) == 0) return;
    auto* block = static_cast<unsigned char*>(bitmap);
    const BlockHeader header{bm.bmType,
                             bm.bmWidth,
                             bm.bmHeight,
                             bm.bmWidthBytes,
                             bm.bmPlanes,
                             bm.bmBitsPixel,
                             static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(block + kHeaderBytes))};
    std::memcpy(block, &header, sizeof header);
    GetBitmapBits(scratch.bitmap, bm.bmWidthBytes * bm.bmHeight, block + kHeaderBytes);
    frame.Unlock();
}

extern "C" TULO_API void putimage(int left, int top, const void* bitmap, int op) {
    static constexpr DWORD kRops[] = {SRCCOPY, SRCINVERT, SRCPAINT, SRCAND, NOTSRCCOPY};
    if (bitmap == nullptr) return;
    BlockHeader header;
    std::memcpy(&header, bitmap, sizeof header);
    tulo::Frame frame;
    if (!frame) return;
    {
        tulo::Scratch scratch(frame.dc(), header.bmWidth, header.bmHeight);
        if (scratch && static_cast<unsigned>(op) < 5 && header.bmWidthBytes > 0) {
            // The pixels behind the header: as many bytes as the header says
            // its rows take, and no more than the scratch bitmap holds.
            BITMAP bm{};
            GetObjectA(scratch.bitmap, sizeof bm, &bm);
            const std::uint64_t claimed = std::uint64_t(header.bmWidthBytes) * std::uint64_t(header.bmHeight);
            const std::uint64_t room = std::uint64_t(bm.bmWidthBytes) * std::uint64_t(bm.bmHeight);
            SetBitmapBits(scratch.bitmap, static_cast<DWORD>(claimed < room ? claimed : room),
                          static_cast<const unsigned char*>(bitmap) + kHeaderBytes);
            BitBlt(frame.dc(), left, top, header.bmWidth, header.bmHeight, scratch.dc, 0, 0,
                   kRops[static_cast<unsigned>(op)]);
        }
    }
    frame.RefreshAll();
}
