// The colour model: the global 16-entry palette, the conversions between
// colour values and RGB values, the drawing and background colours of a
// window (kept in every page's text and background colour and its pen), and
// the reading of pixels back into colour values.
//
// A colour value 0 to 15 (read as unsigned) is a palette index; any other value
// is an RGB colour in its low 24 bits. Values that COLOR and getpixel make for
// colours outside the palette carry bits 24 and 25, so they never read as an
// index.
#include "drawing_internal.h"
#include "plat/gdi.h"
#include "wintulo_internal.h"

using namespace plat;

namespace {

// Marks an RGB value handed out as a colour value.
constexpr int kRgbMark = 0x03000000;

}  // namespace

namespace tulo {

constexpr COLORREF kDefaultColors[16] = {
    RGB(0, 0, 0),       RGB(0, 0, 128),     RGB(0, 128, 0),     RGB(0, 128, 128),
    RGB(128, 0, 0),     RGB(128, 0, 128),   RGB(128, 128, 0),   RGB(192, 192, 192),
    RGB(128, 128, 128), RGB(128, 128, 255), RGB(128, 255, 128), RGB(128, 255, 255),
    RGB(255, 128, 128), RGB(255, 128, 255), RGB(255, 255, 0),   RGB(255, 255, 255),
};

}  // namespace tulo

// All zero until the first graphdefaults (a new window) writes the defaults.
// Each entry is read and written whole by any thread.
constinit std::atomic<COLORREF> TULO__Colors[16] = {};

namespace tulo {

int ColorFromRGB(COLORREF rgb) {
    for (int i = 0; i < 16; ++i) {
        if (TULO__Colors[i] == rgb) return i;
    }
    return static_cast<int>(rgb & 0xFFFFFF) | kRgbMark;
}

}  // namespace tulo

extern "C" TULO_API int converttorgb(int color) {
    const unsigned value = static_cast<unsigned>(color);
    if (value <= 15) return static_cast<int>(TULO__Colors[value]);
    return static_cast<int>(value & 0xFFFFFF);
}

extern "C" TULO_API int COLOR(int r, int g, int b) {
    return tulo::ColorFromRGB(RGB(static_cast<BYTE>(r), static_cast<BYTE>(g), static_cast<BYTE>(b)));
}

extern "C" TULO_API void setcolor(int color) {
    const COLORREF rgb = static_cast<COLORREF>(converttorgb(color));
    // The colour, text colours and pens change under one hold of the lock;
    // pens that the pages already hold for these settings are kept.
    tulo::Frame frame;
    if (!frame) return;
    WindowData* wd = frame.window();
    wd->drawColor = color;
    for (int i = 0; i < PAGE_COUNT; ++i) SetTextColor(frame.page(i), rgb);
    if (!tulo::PensCurrent(frame)) tulo::SelectPens(frame, tulo::MakePens(wd));
}

extern "C" TULO_API void setbkcolor(int color) {
    const COLORREF rgb = static_cast<COLORREF>(converttorgb(color));
    tulo::Frame frame;
    if (!frame) return;
    frame.window()->bkColor = color;
    for (int i = 0; i < PAGE_COUNT; ++i) SetBkColor(frame.page(i), rgb);
}

extern "C" TULO_API int getcolor(void) {
    tulo::Frame frame;
    return frame ? frame.window()->drawColor : WHITE;
}

extern "C" TULO_API int getbkcolor(void) {
    tulo::Frame frame;
    return frame ? frame.window()->bkColor : BLACK;
}

extern "C" TULO_API int getmaxcolor(void) {
    return 15;
}

extern "C" TULO_API int getpixel(int x, int y) {
    COLORREF rgb;
    {
        tulo::Frame frame;
        if (!frame) return -1;
        rgb = GetPixel(frame.dc(), x, y);
    }
    if (rgb == CLR_INVALID) return -1;
    return tulo::ColorFromRGB(rgb);
}

// ---- the palette calls ----

namespace {

// Gives palette index `index` the RGB value `rgb`; the current window's
// drawing, background and fill colours that name the index take it at once
// (its pens, page colours and brush are made again), as later drawing would.
void SetPaletteEntry(int index, COLORREF rgb) {
    TULO__Colors[index] = rgb;
    if (TULO__CurrentWindow.load() == WINDOW_NONE) return;
    int draw, bk, fill, style;
    {
        tulo::Frame frame;
        if (!frame) return;
        const WindowData* wd = frame.window();
        draw = wd->drawColor;
        bk = wd->bkColor;
        fill = wd->fillColor;
        style = wd->fillStyle;
    }
    if (draw == index) setcolor(draw);
    if (bk == index) setbkcolor(bk);
    if ((fill == index || (style == EMPTY_FILL && bk == index)) && style != USER_FILL) setfillstyle(style, fill);
}

// Records grError for the current window, if there is one.
void PaletteError() {
    if (TULO__CurrentWindow.load() == WINDOW_NONE) return;
    tulo::Frame frame;
    if (frame) frame.window()->errorCode = grError;
}

}  // namespace

extern "C" TULO_API void getpalette(struct palettetype* palette) {
    if (palette == nullptr) return;
    palette->size = 16;
    for (int i = 0; i < 16; ++i) palette->colors[i] = static_cast<int>(TULO__Colors[i].load());
}

extern "C" TULO_API void setpalette(int index, int color) {
    if (index < 0 || index > 15 || color < 0) {
        PaletteError();
        return;
    }
    const COLORREF rgb =
        color <= 15 ? tulo::kDefaultColors[color] : static_cast<COLORREF>(static_cast<unsigned>(color) & 0xFFFFFF);
    SetPaletteEntry(index, rgb);
}

extern "C" TULO_API void setallpalette(const struct palettetype* palette) {
    if (palette == nullptr) return;
    const int n = palette->size < 16 ? palette->size : 16;
    for (int i = 0; i < n; ++i) {
        if (palette->colors[i] != -1) setpalette(i, palette->colors[i]);
    }
}

extern "C" TULO_API void setrgbpalette(int index, int red, int green, int blue) {
    if (index < 0 || index > 15) {
        PaletteError();
        return;
    }
    SetPaletteEntry(index, RGB(static_cast<BYTE>(red), static_cast<BYTE>(green), static_cast<BYTE>(blue)));
}

extern "C" TULO_API int getpalettesize(void) {
    return 16;
}

extern "C" TULO_API struct palettetype* getdefaultpalette(void) {
    // Filled again at every call, so that what a caller wrote into it never
    // becomes the answer of a later call.
    thread_local palettetype record;
    record.size = 16;
    for (int i = 0; i < 16; ++i) record.colors[i] = static_cast<int>(tulo::kDefaultColors[i]);
    return &record;
}
