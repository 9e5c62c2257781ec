// The text calls of the graphics device: font objects (CreateFontA and the
// stock fonts, the default font of every new device context), text output,
// measuring, alignment and text metrics. Matching, glyphs and painting live in
// the scaled fonts (font.h); this module turns handles and device-context
// state into their arguments.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "gdi/dc.h"
#include "gdi/text/font.h"
#include "gdi/text/font_object.h"
#include "plat/gdi.h"

namespace plat::gdi {

namespace {

// Font sizes beyond this many pixels are clamped: larger glyphs would only
// exhaust memory, never fit a window.
constexpr int kMaxFontPixels = 4096;

FontObject* MakeFont(const text::FontParams& request, int orientation, DWORD charSet, bool stock) {
    auto* font = new FontObject;
    font->request = request;
    font->orientation = orientation;
    font->charSet = static_cast<BYTE>(charSet);
    font->scaled = text::ScaledFont::Get(request);
    font->stock = stock;
    RegisterObject(font);
    return font;
}

// The font a device context draws with: its selected font, or the default one
// should the slot ever hold something else.
FontObject* FontOf(DeviceContext* dc) {
    if (dc->font && dc->font->kind == ObjectKind::Font) return static_cast<FontObject*>(dc->font);
    return static_cast<FontObject*>(StockFont(SYSTEM_FONT));
}

}  // namespace

FontObject::~FontObject() = default;

GdiObject* StockFont(int index) {
    // Made once, on first use, and kept for the whole process. The default
    // font is a plain sans-serif face with a 16-pixel cell.
    auto make = [](int height, int weight, unsigned char pitchAndFamily) {
        text::FontParams request;
        request.height = height;
        request.weight = weight;
        request.pitchAndFamily = pitchAndFamily;
        return MakeFont(request, 0, DEFAULT_CHARSET, true);
    };
    switch (index) {
        case SYSTEM_FONT:
        case DEVICE_DEFAULT_FONT: {
            static FontObject* const font = make(16, FW_NORMAL, VARIABLE_PITCH | FF_SWISS);
            return font;
        }
        case ANSI_VAR_FONT: {
            static FontObject* const font = make(13, FW_NORMAL, VARIABLE_PITCH | FF_SWISS);
            return font;
        }
        case DEFAULT_GUI_FONT: {
            static FontObject* const font = make(13, FW_NORMAL, VARIABLE_PITCH | FF_SWISS);
            return font;
        }
        case OEM_FIXED_FONT:
        case ANSI_FIXED_FONT:
        case SYSTEM_FIXED_FONT: {
            static FontObject* const font = make(16, FW_NORMAL, FIXED_PITCH | FF_MODERN);
            return font;
        }
        default:
            return nullptr;
    }
}

}  // namespace plat::gdi

namespace plat {

using gdi::DeviceContext;
using gdi::FontObject;

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD /*outPrecision*/, DWORD /*clipPrecision*/, DWORD /*quality*/,
                  DWORD pitchAndFamily, LPCSTR faceName) {
    gdi::text::FontParams request;
    request.height = std::clamp(height, -gdi::kMaxFontPixels, gdi::kMaxFontPixels);
    request.width = std::clamp(width, -gdi::kMaxFontPixels, gdi::kMaxFontPixels);
    request.escapement = escapement % 3600;
    request.weight = std::clamp(weight, 0, 1000);
    request.italic = italic != 0;
    request.underline = underline != 0;
    request.strikeOut = strikeOut != 0;
    request.pitchAndFamily = static_cast<unsigned char>(pitchAndFamily);
    if (faceName) request.face.assign(faceName, strnlen(faceName, 31));  // a face name holds at most 31 characters
    return gdi::ToHandle<HFONT>(gdi::MakeFont(request, orientation, charSet, false));
}

BOOL TextOutA(HDC hdc, int x, int y, LPCSTR text, int length) {
    DeviceContext* dc = gdi::ToDC(hdc);
    if (!dc || length < 0 || (!text && length > 0)) return FALSE;
    if (dc->device) return dc->device->Text(*dc, x, y, text, length);
    FontObject* font = gdi::FontOf(dc);
    const UINT align = dc->textAlign;
    const bool updateCP = (align & TA_UPDATECP) != 0;
    const POINT ref = updateCP ? dc->position : POINT{x, y};

    gdi::text::TextSurface surface{dc->surface.pixels, dc->surface.stride, dc->clip};
    gdi::text::TextPaint paint{gdi::ToPixel(dc->textColor), gdi::ToPixel(dc->bkColor), dc->bkMode == OPAQUE};
    // The reference point in device pixels, held within ±2^30: text that far
    // out never reaches a surface, and the painter's sums stay ints.
    const gdi::DevPoint at = dc->ToDev(ref.x, ref.y);
    const auto near = [](std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, -(1 << 30), 1 << 30)); };
    const int advance = font->scaled->Draw(surface, near(at.x), near(at.y), align, paint, text, length);

    if (updateCP) {
        // The position moves along the baseline: past the text when it was
        // aligned left, back to its start when aligned right, not when
        // centred. It stops at the ends of the int range.
        const gdi::text::Direction dir = gdi::text::BaselineDirection(font->request.escapement);
        const std::int64_t dx = std::llround(advance * dir.cos);
        const std::int64_t dy = std::llround(-advance * dir.sin);
        switch (align & TA_CENTER) {
            case TA_LEFT:
                dc->position.x = gdi::SaturateInt(dc->position.x + dx);
                dc->position.y = gdi::SaturateInt(dc->position.y + dy);
                break;
            case TA_RIGHT:
                dc->position.x = gdi::SaturateInt(dc->position.x - dx);
                dc->position.y = gdi::SaturateInt(dc->position.y - dy);
                break;
            default:
                break;
        }
    }
    return TRUE;
}

BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR text, int length, SIZE* size) {
    DeviceContext* dc = gdi::ToDC(hdc);
    if (!dc || !size || length < 0 || (!text && length > 0)) return FALSE;
    FontObject* font = gdi::FontOf(dc);
    size->cx = font->scaled->Measure(text, length);
    size->cy = font->scaled->metrics().height;
    return TRUE;
}

UINT SetTextAlign(HDC hdc, UINT align) {
    DeviceContext* dc = gdi::ToDC(hdc);
    if (!dc) return GDI_ERROR;
    const UINT old = dc->textAlign;
    dc->textAlign = align;
    return old;
}

UINT GetTextAlign(HDC hdc) {
    DeviceContext* dc = gdi::ToDC(hdc);
    return dc ? dc->textAlign : GDI_ERROR;
}

BOOL GetTextMetricsA(HDC hdc, TEXTMETRICA* tm) {
    DeviceContext* dc = gdi::ToDC(hdc);
    if (!dc || !tm) return FALSE;
    const FontObject* font = gdi::FontOf(dc);
    const gdi::text::FontMetrics& m = font->scaled->metrics();
    *tm = TEXTMETRICA{};
    tm->tmHeight = m.height;
    tm->tmAscent = m.ascent;
    tm->tmDescent = m.descent;
    tm->tmInternalLeading = m.internalLeading;
    tm->tmExternalLeading = m.externalLeading;
    tm->tmAveCharWidth = m.aveCharWidth;
    tm->tmMaxCharWidth = m.maxCharWidth;
    tm->tmWeight = m.weight;
    tm->tmOverhang = 0;
    tm->tmDigitizedAspectX = 96;
    tm->tmDigitizedAspectY = 96;
    tm->tmFirstChar = 0x20;
    tm->tmLastChar = 0xFF;
    tm->tmDefaultChar = '?';
    tm->tmBreakChar = ' ';
    tm->tmItalic = m.italic ? 1 : 0;
    tm->tmUnderlined = font->request.underline ? 1 : 0;
    tm->tmStruckOut = font->request.strikeOut ? 1 : 0;
    tm->tmPitchAndFamily = m.pitchAndFamily;
    tm->tmCharSet = font->charSet == DEFAULT_CHARSET ? static_cast<BYTE>(ANSI_CHARSET) : font->charSet;
    return TRUE;
}

}  // namespace plat
