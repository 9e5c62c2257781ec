// Loading metafiles: the placeable header and the standard header of a
// Windows metafile, the header record of an enhanced one, and a walk over
// every record to make sure each lies inside the file and the file ends with
// its end record (a file cut short, even at a record's end, is refused). The frame and the
// size come from the headers (a Windows metafile without the placeable
// header takes them from its first window origin and extent).
#include "pictures/metafile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "pictures/metafile_player.h"

namespace plat::pictures {

namespace {

constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7u;
constexpr std::uint32_t kEmfSignature = 0x464D4520u;  // " EMF"
constexpr unsigned kMetaSetWindowOrg = 0x020B, kMetaSetWindowExt = 0x020C;

LONG ToHimetric(double v) {
    const double hm = std::fabs(v);
    return static_cast<LONG>(std::clamp(hm, 1.0, 2.0e9));
}

}  // namespace

std::unique_ptr<Metafile> Metafile::LoadWmf(Bytes data) {
    std::size_t at = 0;
    bool placeable = false;
    double left = 0, top = 0, width = 0, height = 0, inch = 1440;
    if (data.size() >= 22 && U32(data.data()) == kPlaceableKey) {
        placeable = true;
        left = I16(data.data() + 6);
        top = I16(data.data() + 8);
        width = static_cast<double>(I16(data.data() + 10)) - left;
        height = static_cast<double>(I16(data.data() + 12)) - top;
        if (U16(data.data() + 14) != 0) inch = U16(data.data() + 14);
        at = 22;
    }
    if (!Within(at, 18, data.size())) return nullptr;
    const std::uint8_t* h = data.data() + at;
    const unsigned type = U16(h), headerWords = U16(h + 2), version = U16(h + 4);
    if ((type != 1 && type != 2) || headerWords != 9 || (version != 0x100 && version != 0x300)) return nullptr;
    std::unique_ptr<Metafile> mf(new (std::nothrow) Metafile());
    if (!mf) return nullptr;
    mf->objects_ = U16(h + 10);
    const std::size_t first = at + 18;
    std::size_t i = first, end = 0;
    bool haveOrg = false, haveExt = false;
    double orgX = 0, orgY = 0, extX = 0, extY = 0;
    while (i < data.size()) {
        if (!Within(i, 6, data.size())) return nullptr;
        const std::uint64_t words = U32(data.data() + i);
        const unsigned function = U16(data.data() + i + 4);
        if (words < 3 || !Within(i, words * 2, data.size())) return nullptr;
        if (function == 0) {
            end = i;
            break;
        }
        if (!placeable && words >= 5 && (function == kMetaSetWindowOrg || function == kMetaSetWindowExt)) {
            const double y = I16(data.data() + i + 6), x = I16(data.data() + i + 8);
            if (function == kMetaSetWindowOrg && !haveOrg) {
                orgX = x;
                orgY = y;
                haveOrg = true;
            } else if (function == kMetaSetWindowExt && !haveExt) {
                extX = x;
                extY = y;
                haveExt = true;
            }
        }
        i += static_cast<std::size_t>(words * 2);
    }
    if (end == 0) return nullptr;  // cut short: no end record
    if (!placeable) {
        if (!haveExt) return nullptr;
        left = orgX;
        top = orgY;
        width = extX;
        height = extY;
        inch = 96;
    }
    if (width == 0 || height == 0) return nullptr;
    mf->enhanced_ = false;
    mf->frameLeft_ = left;
    mf->frameTop_ = top;
    mf->frameWidth_ = width;
    mf->frameHeight_ = height;
    mf->hmWidth_ = ToHimetric(width * 2540 / inch);
    mf->hmHeight_ = ToHimetric(height * 2540 / inch);
    mf->bytes_.assign(data.begin(), data.end());
    mf->first_ = first;
    mf->end_ = end;
    return mf;
}

std::unique_ptr<Metafile> Metafile::LoadEmf(Bytes data) {
    if (data.size() < 88 || U32(data.data()) != 1 || U32(data.data() + 40) != kEmfSignature) return nullptr;
    const std::uint32_t headerSize = U32(data.data() + 4);
    if (headerSize < 88 || headerSize % 4 != 0 || headerSize > data.size()) return nullptr;
    // A file shorter than its header says was cut short.
    if (U32(data.data() + 48) > data.size()) return nullptr;
    std::size_t i = 0, end = 0;
    while (i < data.size()) {
        if (!Within(i, 8, data.size())) return nullptr;
        const std::uint32_t type = U32(data.data() + i), size = U32(data.data() + i + 4);
        if (size < 8 || size % 4 != 0 || !Within(i, size, data.size())) return nullptr;
        if (type == 14) {  // end of file
            end = i + size;
            break;
        }
        i += size;
    }
    if (end == 0) return nullptr;  // cut short: no end-of-file record
    const std::uint8_t* h = data.data();
    const double boundsL = I32(h + 8), boundsT = I32(h + 12), boundsR = I32(h + 16), boundsB = I32(h + 20);
    const double frameL = I32(h + 24), frameT = I32(h + 28), frameR = I32(h + 32), frameB = I32(h + 36);
    const double devX = I32(h + 72), devY = I32(h + 76), mmX = I32(h + 80), mmY = I32(h + 84);
    std::unique_ptr<Metafile> mf(new (std::nothrow) Metafile());
    if (!mf) return nullptr;
    if (devX > 0 && devY > 0 && mmX > 0 && mmY > 0) {
        mf->pxPerMmX_ = devX / mmX;
        mf->pxPerMmY_ = devY / mmY;
    }
    // The frame (hundredths of a millimetre) in reference pixels; the
    // bounds (reference pixels, inclusive) when the frame is empty.
    double left = frameL * mf->pxPerMmX_ / 100, top = frameT * mf->pxPerMmY_ / 100;
    double width = (frameR - frameL) * mf->pxPerMmX_ / 100, height = (frameB - frameT) * mf->pxPerMmY_ / 100;
    LONG hmW = ToHimetric(frameR - frameL), hmH = ToHimetric(frameB - frameT);
    if (!(width > 0) || !(height > 0)) {
        left = boundsL;
        top = boundsT;
        width = boundsR - boundsL + 1;
        height = boundsB - boundsT + 1;
        hmW = ToHimetric(width * 2540 / 96);
        hmH = ToHimetric(height * 2540 / 96);
    }
    if (!(width > 0) || !(height > 0)) return nullptr;
    mf->enhanced_ = true;
    mf->objects_ = U16(h + 56);
    mf->frameLeft_ = left;
    mf->frameTop_ = top;
    mf->frameWidth_ = width;
    mf->frameHeight_ = height;
    mf->hmWidth_ = hmW;
    mf->hmHeight_ = hmH;
    mf->bytes_.assign(data.begin(), data.end());
    mf->first_ = headerSize;
    mf->end_ = std::min(end, data.size());
    return mf;
}

std::unique_ptr<Metafile> Metafile::Load(Bytes data) {
    if (data.size() >= 44 && U32(data.data()) == 1 && U32(data.data() + 40) == kEmfSignature) return LoadEmf(data);
    return LoadWmf(data);
}

void Metafile::Play(HDC dc, double ax, double bx, double ay, double by, const RECT& clip) const {
    Player player(*this, dc, ax, bx, ay, by, clip);
    if (enhanced_) {
        player.PlayEmf();
    } else {
        player.PlayWmf();
    }
}

}  // namespace plat::pictures
