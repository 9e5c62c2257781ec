// Icon and cursor files: a directory of images, of which the largest is
// drawn (the deepest colour among equally large ones). An image is either a
// bitmap with its AND mask (mask bits set let the page show) or a PNG file.
#include <cstring>

#include "pictures/pictures_internal.h"

namespace plat::pictures {

bool DecodeIcon(Bytes file, Image& out) {
    if (file.size() < 6 || U16(file.data()) != 0) return false;
    const unsigned type = U16(file.data() + 2), count = U16(file.data() + 4);
    if ((type != 1 && type != 2) || count == 0 || !Within(6, std::uint64_t{count} * 16, file.size())) return false;

    int best = -1;
    std::uint64_t bestArea = 0;
    unsigned bestDepth = 0;
    for (unsigned i = 0; i < count; ++i) {
        const std::uint8_t* e = file.data() + 6 + 16 * i;
        const std::uint64_t w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256;
        // Cursors keep their hot spot where icons keep planes and depth.
        const unsigned depth = type == 1 ? U16(e + 6) : 0;
        if (best < 0 || w * h > bestArea || (w * h == bestArea && depth > bestDepth)) {
            best = static_cast<int>(i);
            bestArea = w * h;
            bestDepth = depth;
        }
    }
    const std::uint8_t* e = file.data() + 6 + 16 * best;
    const std::uint32_t size = U32(e + 8), offset = U32(e + 12);
    if (!Within(offset, size, file.size())) return false;
    const Bytes data = file.subspan(offset, size);
    if (data.size() >= 8 && data[0] == 0x89 && std::memcmp(data.data() + 1, "PNG", 3) == 0) {
        return DecodePng(data, out);
    }
    const std::size_t headerBytes = DibHeaderBytes(data);
    if (headerBytes == 0 || headerBytes > data.size()) return false;
    return DecodeDib(data, data.subspan(headerBytes), out, true);
}

}  // namespace plat::pictures
