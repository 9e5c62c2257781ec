// The text family's tables and helpers, shared with the tests: the eleven
// fonts (face name, pitch and family, weight, cell sizes), the justification
// flags, and how settings become a font request and alignment flags.
#pragma once

#include "plat/types.h"
#include "tulo.h"

// Font tables, indexed by font id; slots 11 to 15 are empty.
inline constexpr int TULO__FontSlots = 16;
inline constexpr int TULO__FontCount = 11;
inline constexpr int TULO__CharSizes = 11;

struct TULO__FontMetric {
    int width;
    int height;
};

extern const char* const font_name[TULO__FontSlots];
extern const int font_family[TULO__FontSlots];
extern const int font_weight[TULO__FontSlots];
extern const TULO__FontMetric font_metrics[TULO__FontCount][TULO__CharSizes];
// Justification 0, 1, 2 to the platform's alignment flags.
extern const int horiz_align[3];
extern const int vert_align[3];

namespace tulo {

// What CreateFontA is asked for from a window's text settings.
struct FontRequest {
    int height;
    int width;
    int escapement;
    int orientation;
    int weight;
    int pitchAndFamily;
    const char* face;
};
FontRequest TextFontRequest(const TextSettings& settings, int multX, int divX, int multY, int divY);

// Alignment flags for the justification and direction of `settings`, without
// the update-current-position flag.
plat::UINT TextAlignFlags(const TextSettings& settings);

}  // namespace tulo
