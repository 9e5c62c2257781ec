// The picture loader as a whole: any bytes as an image file, through the
// stream and the loader, then drawn stretched, shrunk and mirrored onto a
// small page.
#include <cstdint>
#include <cstring>

#include "fuzz_common.h"
#include "pictures/pictures_internal.h"
#include "plat/gdi.h"
#include "plat/kernel.h"
#include "plat/pictures.h"

using namespace plat;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Keeps each input fast: pictures of at most 256 kilopixels.
    static const bool limited = (pictures::SetPixelLimitForTesting(std::uint64_t{1} << 18), true);
    (void)limited;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!block) return 0;
    if (size > 0) {
        std::memcpy(GlobalLock(block), data, size);
        GlobalUnlock(block);
    }
    IStream* stream = nullptr;
    if (FAILED(CreateStreamOnHGlobal(block, TRUE, &stream))) {
        GlobalFree(block);
        return 0;
    }
    IPicture* picture = nullptr;
    OleLoadPicture(stream, static_cast<LONG>(size), FALSE, IID_IPicture, reinterpret_cast<void**>(&picture));
    stream->Release();
    if (!picture) return 0;

    static HDC dc = [] {
        HDC mem = CreateCompatibleDC(nullptr);
        SelectObject(mem, CreateCompatibleBitmap(nullptr, 64, 48));
        return mem;
    }();
    OLE_XSIZE_HIMETRIC w = 0;
    OLE_YSIZE_HIMETRIC h = 0;
    picture->get_Width(&w);
    picture->get_Height(&h);
    picture->Render(dc, 0, 0, 64, 48, 0, h, w, -h, nullptr);
    picture->Render(dc, 50, 40, -30, 7, w / 3, h / 2, w / 2, -h / 3, nullptr);
    picture->Release();
    return 0;
}
