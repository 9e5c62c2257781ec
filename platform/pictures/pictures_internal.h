// What the picture loader's modules share: the decoded raster image, the size
// limits every decoder checks before it allocates, the decoders themselves and
// the drawing of a raster image onto a device context.
//
// Every decoder reads only inside the bytes it is given, checks sizes in
// 64-bit arithmetic before it allocates, and answers false (leaving nothing
// behind) for a lying header, a truncated file or a decoder error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

#include "plat/types.h"

namespace plat {
struct IPicture;
}
namespace plat::gdi {
class DeviceContext;
}

namespace plat::pictures {

using Bytes = std::span<const std::uint8_t>;

// The largest picture: sides of at most 32768 pixels and at most 1 GiB of
// 32-bit pixels.
constexpr std::int64_t kMaxSide = 32768;
constexpr std::uint64_t kMaxPixelBytes = std::uint64_t{1} << 30;

// Whether a picture of width x height may be decoded: both positive, within
// the limits above (and within the lower limit set for fuzzing, if any). A
// refusal for the limits is remembered for TooLargeRefused.
bool SizeAllowed(std::int64_t width, std::int64_t height);
// Whether a size was refused for the limits on this thread since the last
// ForgetTooLarge: the picture could not be made, not merely not decoded.
bool TooLargeRefused();
void ForgetTooLarge();
// Lowers the pixel limit for the current process (fuzzing keeps inputs
// fast); 0 restores the default.
void SetPixelLimitForTesting(std::uint64_t maxPixels);

// Little-endian readers over a byte span; callers check the bounds first.
inline std::uint16_t U16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t U32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::int16_t I16(const std::uint8_t* p) {
    return static_cast<std::int16_t>(U16(p));
}
inline std::int32_t I32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(U32(p));
}
// Whether [offset, offset + length) lies inside a buffer of `size` bytes.
inline bool Within(std::uint64_t offset, std::uint64_t length, std::uint64_t size) {
    return offset <= size && length <= size - offset;
}

// A decoded picture: rows top to bottom, one uint32_t per pixel holding
// alpha, red, green, blue from the high byte down, colour premultiplied by
// alpha. `opaque` is true when every alpha is 255.
struct Image {
    struct Free {
        void operator()(std::uint32_t* p) const { std::free(p); }
    };
    int width = 0;
    int height = 0;
    bool opaque = true;
    std::unique_ptr<std::uint32_t[], Free> pixels;
    // The size the picture will be drawn at, set before decoding (0: not
    // known): a decoder may then keep the picture reduced by a whole factor,
    // never below that size, so that memory follows what is drawn.
    std::int64_t wantWidth = 0, wantHeight = 0;
    // The picture's own size (width and height are smaller when reduced); 0
    // when not reduced.
    std::int64_t fullWidth = 0, fullHeight = 0;

    // Allocates width x height pixels after SizeAllowed; zeroed (fully
    // transparent) when asked. False when refused or out of memory.
    bool Allocate(std::int64_t w, std::int64_t h, bool zero);
    // The whole factor a picture of w x h may be reduced by for wantWidth x
    // wantHeight (1: not at all).
    int ReductionFor(std::int64_t w, std::int64_t h) const;
    // Allocates a picture of w x h (sides checked against kMaxSide) reduced by
    // `factor`: ceil(w / factor) x ceil(h / factor) pixels, fullWidth and
    // fullHeight set when factor > 1.
    bool AllocateReduced(std::int64_t w, std::int64_t h, int factor, bool zero);
    std::uint32_t* Row(int y) const { return pixels.get() + static_cast<std::size_t>(y) * width; }
    // Sets `opaque` from the alpha bytes.
    void UpdateOpaque();
};

// Shrinks a picture by a whole factor as its rows arrive, so that only the
// reduced picture and one band of sums are held: each pixel of the result is
// the average of the factor x factor source pixels it covers (fewer at the
// right and bottom edges). Rows come in order, top-down or bottom-up.
class RowReducer {
  public:
    // `out` already allocated reduced (AllocateReduced) from a picture `width`
    // pixels wide.
    RowReducer(Image& out, int width, int factor);
    // Source row `y` (0 at the top), `width` pixels.
    void Add(int y, const std::uint32_t* row);
    // Writes the last band; call once after the last row.
    void Finish();

  private:
    void Flush();
    Image& out_;
    int width_;
    int factor_;
    int band_ = -1;                      // the output row being summed
    std::vector<std::uint64_t> sums_;    // a, r, g, b per output column
    std::vector<std::uint64_t> counts_;  // source pixels summed per output column
};

// Premultiplies a straight-alpha pixel.
std::uint32_t Premultiply(std::uint32_t argb);

// ---- decoders ----
// A BMP file (starting with "BM").
bool DecodeBmp(Bytes file, Image& out);
// A device-independent bitmap: `header` starts at its header (and holds the
// colour table or bit-field masks after it); `bits` holds the pixel rows.
// With iconMask the header's height counts the colour rows and the AND-mask
// rows below them (in `bits` after the colour rows): mask bits set leave the
// pixel transparent, and 32-bit pixels keep their alpha when any is set.
bool DecodeDib(Bytes header, Bytes bits, Image& out, bool iconMask = false);
// Bytes a packed DIB's header and colour table take (where its rows start),
// or 0 when the header cannot be read.
std::size_t DibHeaderBytes(Bytes header);
bool DecodeJpeg(Bytes file, Image& out);
bool DecodeGif(Bytes file, Image& out);
bool DecodePng(Bytes file, Image& out);
// An icon or cursor file: its largest image.
bool DecodeIcon(Bytes file, Image& out);

// The picture in `data` (any format the loader knows) holding one reference,
// or null. A raster picture may be held reduced toward wantWidth x
// wantHeight pixels (0: kept whole), never below that size.
IPicture* LoadPicture(Bytes data, std::int64_t wantWidth = 0, std::int64_t wantHeight = 0);

// ---- drawing ----
// Draws the source rectangle [sx0, sx1) x [sy0, sy1) of `image` (pixels; a
// reversed pair mirrors) into the destination rectangle at device (x, y) of
// w x h pixels (negative: mirrored) of `dc`, clipped by the context's clip.
// 1:1 copies exactly, enlarging repeats pixels, shrinking averages the source
// pixels whose centres fall into each destination pixel. Transparent pixels
// are composited over the page.
void DrawImage(gdi::DeviceContext& dc, const Image& image, std::int64_t x, std::int64_t y, std::int64_t w,
               std::int64_t h, std::int64_t sx0, std::int64_t sy0, std::int64_t sx1, std::int64_t sy1);

}  // namespace plat::pictures
