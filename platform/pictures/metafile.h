// Windows metafiles (with or without the placeable header) and enhanced
// metafiles, played through our own graphics device.
//
// A metafile is kept as its bytes, checked once when loaded (headers, and
// every record inside the file); playing walks the records again and maps
// each one that has an operation here onto the device calls, skipping the
// others.
#pragma once

#include <memory>
#include <vector>

#include "pictures/pictures_internal.h"

namespace plat::pictures {

class Metafile {
  public:
    // The metafile in `data`, or null when it is not one or is broken
    // (a header that lies, a record that runs past the end of the file).
    static std::unique_ptr<Metafile> Load(Bytes data);

    bool enhanced() const { return enhanced_; }
    // The picture's size in hundredths of a millimetre.
    LONG hmWidth() const { return hmWidth_; }
    LONG hmHeight() const { return hmHeight_; }

    // Plays the records into `dc`, whose logical coordinates are taken as the
    // device pixels the picture is drawn in: the picture's frame, as
    // fractions (u, v) from its top-left corner, lands at (ax * u + bx,
    // ay * v + by). Everything the records select or create is gone again
    // afterwards; `clip` (logical, right/bottom exclusive) bounds what is
    // drawn.
    void Play(HDC dc, double ax, double bx, double ay, double by, const RECT& clip) const;

  private:
    Metafile() = default;
    bool enhanced_ = false;
    LONG hmWidth_ = 0;
    LONG hmHeight_ = 0;
    // The frame in the records' reference space (logical units of a Windows
    // metafile, device pixels of the recording device for an enhanced one).
    double frameLeft_ = 0, frameTop_ = 0, frameWidth_ = 1, frameHeight_ = 1;
    // Reference pixels per millimetre of an enhanced metafile's recording device.
    double pxPerMmX_ = 96 / 25.4, pxPerMmY_ = 96 / 25.4;
    // The file; records run from `first_` to `end_`.
    std::vector<std::uint8_t> bytes_;
    std::size_t first_ = 0;
    std::size_t end_ = 0;
    unsigned objects_ = 0;  // size of the object table

    friend class Player;
    static std::unique_ptr<Metafile> LoadWmf(Bytes data);
    static std::unique_ptr<Metafile> LoadEmf(Bytes data);
};

}  // namespace plat::pictures
