// The metafile player: the first byte chooses how the rest is read, as the
// records of an enhanced metafile or of a placeable Windows metafile behind a
// fixed header (so that every input reaches the records), or as a whole
// file. Each metafile is played at two sizes, one of them mirrored.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_common.h"
#include "pictures/metafile.h"
#include "pictures/pictures_internal.h"
#include "plat/gdi.h"

using namespace plat;
using plat::pictures::Metafile;

namespace {

void Put16(std::vector<std::uint8_t>& b, unsigned v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

std::vector<std::uint8_t> EmfHeader() {
    std::vector<std::uint8_t> b;
    Put32(b, 1);
    Put32(b, 88);
    for (int v : {0, 0, 99, 49, 0, 0, 2646, 1323}) Put32(b, static_cast<std::uint32_t>(v));
    Put32(b, 0x464D4520u);
    Put32(b, 0x10000);
    Put32(b, 0);
    Put32(b, 0);
    Put16(b, 16);
    Put16(b, 0);
    for (int i = 0; i < 3; ++i) Put32(b, 0);
    for (int v : {1920, 1080, 508, 286}) Put32(b, static_cast<std::uint32_t>(v));
    return b;
}

std::vector<std::uint8_t> WmfHeader() {
    std::vector<std::uint8_t> b;
    Put32(b, 0x9AC6CDD7u);
    Put16(b, 0);
    for (int v : {0, 0, 100, 50, 96}) Put16(b, static_cast<unsigned>(v));
    Put32(b, 0);
    Put16(b, 0);
    Put16(b, 1);
    Put16(b, 9);
    Put16(b, 0x300);
    Put32(b, 0);
    Put16(b, 16);
    Put32(b, 0);
    Put16(b, 0);
    return b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool limited = (pictures::SetPixelLimitForTesting(std::uint64_t{1} << 16), true);
    (void)limited;
    if (size == 0) return 0;
    std::vector<std::uint8_t> file;
    if (data[0] == 0) {
        file = EmfHeader();
    } else if (data[0] == 1) {
        file = WmfHeader();
    }
    file.insert(file.end(), data + 1, data + size);
    std::unique_ptr<Metafile> metafile = Metafile::Load(file);
    if (!metafile) return 0;

    static HDC dc = [] {
        HDC mem = CreateCompatibleDC(nullptr);
        SelectObject(mem, CreateCompatibleBitmap(nullptr, 80, 60));
        return mem;
    }();
    metafile->Play(dc, 80, 0, 60, 0, RECT{0, 0, 80, 60});
    metafile->Play(dc, -40, 60, 25, 10, RECT{10, 5, 70, 50});
    return 0;
}
