// Pens, line styles and the write mode: the four built-in dash tables, the
// dash table of a 16-bit user pattern, the making of the pens that every page
// device context owns, setlinestyle/getlinesettings and setwritemode.
//
// The window keeps no pen handles: each page owns the pen selected into it,
// and selecting a new one destroys the one it replaces. The write mode lives
// only in the page device contexts.
#include "drawing_internal.h"
#include "plat/gdi.h"
#include "wintulo_internal.h"

using namespace plat;

namespace tulo {

const DashTable SOLID = {2, {16, 0}};
const DashTable DOTTED = {2, {3, 4}};
const DashTable CENTER = {4, {3, 4, 7, 4}};
const DashTable DASHED = {2, {7, 4}};

namespace {

// A geometric pen with bevel joins, square caps and a user dash table.
constexpr DWORD kPenStyle = PS_GEOMETRIC | PS_JOIN_BEVEL | PS_ENDCAP_SQUARE | PS_USERSTYLE;

// Number of equal bits at the bottom of p (p's lowest bit decides which).
int RunLength(unsigned p, unsigned bit) {
    int n = 0;
    while (n < 16 && (p & 1u) == bit) {
        p >>= 1;
        ++n;
    }
    return n;
}

}  // namespace

DashTable CreateUserStyle(unsigned pattern) {
    DashTable table{};
    unsigned p = pattern & 0xFFFFu;
    if (p == 0) {
        table.count = 2;
        table.lengths[0] = 0;
        table.lengths[1] = 16;
        return table;
    }
    auto append = [&table](int length) { table.lengths[table.count++] = static_cast<DWORD>(length); };
    const int lead = RunLength(p, 0);
    p >>= lead;
    int consumed = lead;
    for (;;) {
        const int ones = RunLength(p, 1);
        p >>= ones;
        consumed += ones;
        append(ones - 1);  // the square caps lengthen each dash by one pixel
        if (p == 0) break;
        const int zeros = RunLength(p, 0);
        p >>= zeros;
        consumed += zeros;
        append(zeros + 1);  // ... and shorten each gap by one
    }
    if (consumed != 16) append(17 - consumed);  // the pattern's top zero bits
    // Move the low zero bits to the end of the period.
    if (table.count % 2 == 0) {
        table.lengths[table.count - 1] += static_cast<DWORD>(lead);
    } else {
        append(lead + 1);
    }
    return table;
}

PenSet MakePens(const WindowData* wd) {
    const LOGBRUSH brush{BS_SOLID, static_cast<COLORREF>(converttorgb(wd->drawColor)), 0};
    DashTable table;
    switch (wd->lineStyle) {
        case DOTTED_LINE:
            table = DOTTED;
            break;
        case CENTER_LINE:
            table = CENTER;
            break;
        case DASHED_LINE:
            table = DASHED;
            break;
        case USERBIT_LINE:
            table = CreateUserStyle(wd->linePattern);
            break;
        default:  // SOLID_LINE, and styles that have no table of their own
            table = SOLID;
            break;
    }
    // A width below 1 would reach the platform as an enormous unsigned width.
    const DWORD width = wd->lineThickness > 0 ? static_cast<DWORD>(wd->lineThickness) : 1u;
    // A user pattern without set bits lights nothing. Its table {0, 16} would
    // still light one pixel per period (the caps of the zero-length dash).
    const bool blank = wd->lineStyle == USERBIT_LINE && (wd->linePattern & 0xFFFFu) == 0;
    PenSet pens{};
    for (HPEN& pen : pens.pen) {
        pen = blank ? static_cast<HPEN>(GetStockObject(NULL_PEN))
                    : ExtCreatePen(kPenStyle, width, &brush, table.count, table.lengths);
    }
    return pens;
}

void SelectPens(const Frame& frame, const PenSet& pens) {
    WindowData* wd = frame.window();
    for (int i = 0; i < PAGE_COUNT; ++i) {
        wd->madePens[i] = nullptr;
        if (pens.pen[i] == nullptr) continue;  // not made: the page keeps a working pen
        DeleteObject(SelectObject(frame.page(i), pens.pen[i]));
        wd->madePens[i] = pens.pen[i];
    }
    wd->madePenColor = static_cast<COLORREF>(converttorgb(wd->drawColor));
    wd->madePenStyle = wd->lineStyle;
    wd->madePenPattern = wd->linePattern;
    wd->madePenThickness = wd->lineThickness;
}

bool PensCurrent(const Frame& frame) {
    const WindowData* wd = frame.window();
    if (wd->madePenColor != static_cast<COLORREF>(converttorgb(wd->drawColor)) || wd->madePenStyle != wd->lineStyle ||
        wd->madePenPattern != wd->linePattern || wd->madePenThickness != wd->lineThickness) {
        return false;
    }
    for (int i = 0; i < PAGE_COUNT; ++i) {
        if (wd->madePens[i] == nullptr || GetCurrentObject(frame.page(i), OBJ_PEN) != wd->madePens[i]) return false;
    }
    return true;
}

void DeletePens(const PenSet& pens) {
    for (HPEN pen : pens.pen) DeleteObject(pen);
}

void CreateNewPen(tulo::CallSite where) {
    WindowData* wd = TULO__GetWindowDataPtr(nullptr, where);
    Frame frame(wd);
    if (!frame || PensCurrent(frame)) return;
    SelectPens(frame, MakePens(wd));
}

}  // namespace tulo

extern "C" TULO_API void setlinestyle(int linestyle, unsigned pattern, int thickness) {
    tulo::Frame frame;
    if (!frame) return;
    WindowData* wd = frame.window();
    wd->lineStyle = linestyle;
    wd->linePattern = pattern;
    wd->lineThickness = thickness;
    if (!tulo::PensCurrent(frame)) tulo::SelectPens(frame, tulo::MakePens(wd));
}

extern "C" TULO_API void getlinesettings(LineSettings* settings) {
    tulo::Frame frame;
    if (!frame || settings == nullptr) return;
    const WindowData* wd = frame.window();
    *settings = LineSettings{{wd->lineStyle}, {wd->linePattern}, wd->lineThickness};
}

extern "C" TULO_API void setwritemode(int mode) {
    tulo::Frame frame;
    if (!frame) return;
    if (mode == COPY_PUT) {
        SetROP2(frame.dc(), R2_COPYPEN);
    } else if (mode == XOR_PUT) {
        SetROP2(frame.dc(), R2_XORPEN);
    }
}
