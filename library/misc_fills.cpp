// Fill styles and patterns: the brush each fill pattern id makes, the user
// 8 x 8 pattern, and the readers of the fill settings.
//
// Like pens, brushes are owned by the page device contexts they are selected
// into. setfillstyle changes the active page only, setfillpattern all four.
// Two-colour pattern brushes paint their 0 bits in the page's text colour
// (which the filling primitives switch to the fill colour) and their 1 bits in
// the page's background colour.
#include "drawing_internal.h"
#include "plat/gdi.h"
#include "wintulo_internal.h"

using namespace plat;

namespace {

// The rows handed to the platform for the built-in two-colour patterns, top to
// bottom, bit 7 leftmost; a 0 bit is painted in the fill colour.
struct BuiltinPattern {
    int id;
    BYTE rows[8];
};
constexpr BuiltinPattern kPatterns[] = {
    {SLASH_FILL, {0x1F, 0x3E, 0x7C, 0xF8, 0xF1, 0xE3, 0xC7, 0x8F}},
    {BKSLASH_FILL, {0xF8, 0x7C, 0x3E, 0x1F, 0x8F, 0xC7, 0xE3, 0xF1}},
    {INTERLEAVE_FILL, {0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC}},
    {WIDE_DOT_FILL, {0x7F, 0xFF, 0xF7, 0xFF, 0x7F, 0xFF, 0xF7, 0xFF}},
    {CLOSE_DOT_FILL, {0x77, 0xFF, 0xDD, 0xFF, 0x77, 0xFF, 0xDD, 0xFF}},
};

// An 8 x 8 monochrome bitmap of the rows; each row is a 16-bit word whose
// first byte holds the pixels and whose second byte (filler) is not drawn.
HBITMAP MakePatternBitmap(const BYTE rows[8], BYTE filler) {
    BYTE words[16];
    for (int i = 0; i < 8; ++i) {
        words[2 * i] = rows[i];
        words[2 * i + 1] = filler;
    }
    return CreateBitmap(8, 8, 1, 1, words);
}

HBRUSH MakePatternBrush(const BYTE rows[8], BYTE filler) {
    const HBITMAP bitmap = MakePatternBitmap(rows, filler);
    if (bitmap == nullptr) return nullptr;
    const HBRUSH brush = CreatePatternBrush(bitmap);  // keeps its own copy
    DeleteObject(bitmap);
    return brush;
}

// The brush of fill pattern id 0 to 11 in RGB colour c; null if it cannot be made.
HBRUSH MakeFillBrush(const WindowData* wd, int pattern, COLORREF c) {
    switch (pattern) {
        case EMPTY_FILL:
            return CreateSolidBrush(static_cast<COLORREF>(converttorgb(wd->bkColor)));
        case SOLID_FILL:
            return CreateSolidBrush(c);
        case LINE_FILL:
            return CreateHatchBrush(HS_HORIZONTAL, c);
        case LTSLASH_FILL:
            return CreateHatchBrush(HS_BDIAGONAL, c);
        case LTBKSLASH_FILL:
            return CreateHatchBrush(HS_FDIAGONAL, c);
        case HATCH_FILL:
            return CreateHatchBrush(HS_CROSS, c);
        case XHATCH_FILL:
            return CreateHatchBrush(HS_DIAGCROSS, c);
        default:
            for (const BuiltinPattern& p : kPatterns) {
                if (p.id == pattern) return MakePatternBrush(p.rows, 0xFF);
            }
            return nullptr;
    }
}

}  // namespace

extern "C" TULO_API void setfillstyle(int pattern, int color) {
    tulo::Frame frame;
    if (!frame) return;
    WindowData* wd = frame.window();
    const COLORREF c = static_cast<COLORREF>(converttorgb(color));
    if (static_cast<unsigned>(pattern) > USER_FILL) {
        wd->errorCode = grError;
        return;
    }
    if (pattern == USER_FILL) return;  // made only by setfillpattern
    // A page that still holds the brush made for these settings keeps it.
    const int page = wd->activePage;
    const COLORREF key = pattern == EMPTY_FILL ? static_cast<COLORREF>(converttorgb(wd->bkColor)) : c;
    if (wd->madeBrushes[page] != nullptr && wd->madeBrushStyle[page] == pattern && wd->madeBrushColor[page] == key &&
        GetCurrentObject(frame.dc(), OBJ_BRUSH) == wd->madeBrushes[page]) {
        wd->fillColor = color;
        wd->fillStyle = pattern;
        return;
    }
    const HBRUSH brush = MakeFillBrush(wd, pattern, c);
    if (brush == nullptr) return;  // the page keeps its brush and the settings stay
    wd->fillColor = color;
    wd->fillStyle = pattern;
    DeleteObject(SelectObject(frame.dc(), brush));
    wd->madeBrushes[page] = brush;
    wd->madeBrushStyle[page] = pattern;
    wd->madeBrushColor[page] = key;
}

extern "C" TULO_API void setfillpattern(const char* pattern, int color) {
    WindowData* wd = TULO__GetWindowDataPtr(nullptr);
    if (pattern == nullptr) return;  // nothing to copy: the settings stay
    BYTE rows[8];
    for (int i = 0; i < 8; ++i) rows[i] = static_cast<BYTE>(~static_cast<BYTE>(pattern[i]));
    const HBITMAP bitmap = MakePatternBitmap(rows, 0x00);
    {
        tulo::Frame frame(wd);
        if (frame) {
            for (int i = 0; i < 8; ++i) wd->userFillPattern[i] = pattern[i];
            wd->fillStyle = USER_FILL;
            wd->fillColor = color;
            for (int i = 0; i < PAGE_COUNT; ++i) {
                wd->madeBrushes[i] = nullptr;
                const HBRUSH brush = CreatePatternBrush(bitmap);
                if (brush != nullptr) DeleteObject(SelectObject(frame.page(i), brush));
            }
        }
    }
    DeleteObject(bitmap);
}

extern "C" TULO_API void getfillpattern(char* pattern) {
    tulo::Frame frame;
    if (!frame || pattern == nullptr) return;
    for (int i = 0; i < 8; ++i) pattern[i] = frame.window()->userFillPattern[i];
}

extern "C" TULO_API void getfillsettings(FillSettings* settings) {
    tulo::Frame frame;
    if (!frame || settings == nullptr) return;
    *settings = FillSettings{frame.window()->fillStyle, frame.window()->fillColor};
}
