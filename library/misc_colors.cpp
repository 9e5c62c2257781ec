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

// All zero until the first graphdefaults writes the defaults. Each entry is
// read and written whole by any thread.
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
