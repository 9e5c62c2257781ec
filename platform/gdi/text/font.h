// Scaled fonts: one installed face at one cell height, average character
// width and escapement, with its glyphs rendered once (monochrome, no
// antialiasing) and kept as pixel runs, and the two operations text needs:
// measuring a string and drawing it on a 32-bit surface.
//
// Scaled fonts are shared: every request with the same parameters gets the
// same object, whichever thread asks, so recreating a font (as each change
// of text style does) neither matches nor renders anything again. All
// members are safe to call from several threads at once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "plat/types.h"

namespace plat::gdi::text {

// What a program asks for: the arguments of font creation that matter here.
struct FontParams {
    int height = 0;      // > 0 cell height, < 0 em height, 0 default
    int width = 0;       // average character width, 0 default
    int escapement = 0;  // tenths of a degree, counterclockwise
    int weight = 0;      // 0 default, 100..900
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    unsigned char pitchAndFamily = 0;
    std::string face;

    bool operator==(const FontParams&) const = default;
};

struct FontMetrics {
    int height = 0;  // cell height: ascent + descent
    int ascent = 0;
    int descent = 0;
    int internalLeading = 0;
    int externalLeading = 0;
    int aveCharWidth = 0;
    int maxCharWidth = 0;
    int weight = 0;
    bool italic = false;
    bool fixedPitch = false;
    unsigned char pitchAndFamily = 0;  // as a text metric reports it (bit 0 set: variable pitch)
    std::string family;                // the installed family that serves the font
};

// Where text goes: device pixels and the rectangle drawing is clipped to
// (device coordinates, right and bottom exclusive, inside the surface).
struct TextSurface {
    std::uint32_t* pixels = nullptr;
    int stride = 0;  // pixels from one row to the next
    RECT clip{};
};

// How text is painted: surface pixel values (blue in the low byte).
struct TextPaint {
    std::uint32_t text = 0;
    std::uint32_t background = 0;
    bool opaque = true;  // fill the character cells with the background first
};

class Glyph;
class FaceHandle;

class ScaledFont {
  public:
    // The shared font for `request`; never null. When no face can be loaded the
    // font still measures (every character has the average width) but draws
    // only its background box.
    static std::shared_ptr<ScaledFont> Get(const FontParams& request);

    const FontParams& request() const { return request_; }
    const FontMetrics& metrics() const { return metrics_; }

    // Width of `length` bytes of `text` along the baseline, in pixels.
    int Measure(const char* text, int length);

    // Draws `length` bytes of `text` with the reference point (x, y) in device
    // coordinates, placed on the string's cell box by `align` (left, centre
    // or right along the baseline; top, baseline or bottom across it).
    // Returns the string's advance along the baseline.
    int Draw(const TextSurface& surface, int x, int y, UINT align, const TextPaint& paint, const char* text,
             int length);

    ~ScaledFont();
    ScaledFont(const ScaledFont&) = delete;
    ScaledFont& operator=(const ScaledFont&) = delete;

    struct Impl;

  private:
    explicit ScaledFont(const FontParams& request);
    FontParams request_;
    FontMetrics metrics_;
    std::unique_ptr<Impl> impl_;
};

// Unit vector of a baseline at `escapement` tenths of a degree, in device
// space (y down); exact for multiples of 90 degrees.
struct Direction {
    double cos;
    double sin;
};
Direction BaselineDirection(int escapement);

// Decodes text bytes: UTF-8 sequences when they are valid, any other byte as a
// Latin-1 character. Returns the number of bytes consumed (at least 1) and
// stores the character in *out.
int DecodeChar(const unsigned char* text, int length, char32_t* out);

}  // namespace plat::gdi::text
