// The text family: the eleven fonts and their sizes, text settings and
// justification, measuring, drawing text at a point or at the current
// position, and the text stream `tuloout` drawn line by line.
//
// The font is one object shared by the four pages of a window; the alignment
// flags in the pages follow the settings lazily: `textAlignMode` records
// whether the pages hold the flags for outtextxy (0), for outtext with the
// update-current-position flag (1) or none since graphdefaults (2), and the two
// drawing calls re-apply them only when they need the other kind.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>

#include "drawing_internal.h"
#include "plat/gdi.h"
#include "text_internal.h"
#include "wintulo_internal.h"

using namespace plat;

const char* const font_name[TULO__FontSlots] = {"Console",     "Times New Roman", "Small Fonts",     "MS Sans Serif",
                                                "Arial",       "Script",          "Times New Roman", "Script",
                                                "Courier New", "Times New Roman", "Courier New Bold"};

const int font_family[TULO__FontSlots] = {1, 18, 50, 2, 34, 66, 2, 66, 2, 2, 2};

const int font_weight[TULO__FontSlots] = {700, 400, 400, 400, 400, 400, 400, 400, 400, 400, 700};

// Cell width and height in pixels, by font id (rows) and character size 0 to 10
// (columns); size 0, the user size, has no entry of its own.
// clang-format off
const TULO__FontMetric font_metrics[TULO__FontCount][TULO__CharSizes] = {
    {{ 0,  0},{ 8,  8},{16, 16},{24, 24},{32, 32},{40, 40},{48, 48},{56, 56},{64, 64},{72, 72},{80, 80}},
    {{ 0,  0},{13, 18},{14, 20},{16, 23},{22, 31},{29, 41},{36, 51},{44, 62},{55, 77},{66, 93},{88,124}},
    {{ 0,  0},{ 3,  5},{ 4,  6},{ 4,  6},{ 6,  9},{ 8, 12},{10, 15},{12, 18},{15, 22},{18, 27},{24, 36}},
    {{ 0,  0},{11, 19},{12, 21},{14, 24},{19, 32},{25, 42},{31, 53},{38, 64},{47, 80},{57, 96},{76,128}},
    {{ 0,  0},{13, 19},{14, 21},{16, 24},{22, 32},{29, 42},{36, 53},{44, 64},{55, 80},{66, 96},{88,128}},
    {{ 0,  0},{11, 19},{12, 21},{14, 24},{19, 32},{25, 42},{31, 53},{38, 64},{47, 80},{57, 96},{76,128}},
    {{ 0,  0},{11, 19},{12, 21},{14, 24},{19, 32},{25, 42},{31, 53},{38, 64},{47, 80},{57, 96},{76,128}},
    {{ 0,  0},{13, 18},{14, 20},{16, 23},{22, 31},{29, 41},{36, 51},{44, 62},{55, 77},{66, 93},{88,124}},
    {{ 0,  0},{11, 19},{12, 21},{14, 24},{19, 32},{25, 42},{31, 53},{38, 64},{47, 80},{57, 96},{76,128}},
    {{ 0,  0},{11, 19},{12, 21},{14, 24},{19, 32},{25, 42},{31, 53},{38, 64},{47, 80},{57, 96},{76,128}},
    {{ 0,  0},{11, 19},{12, 21},{14, 24},{19, 32},{25, 42},{31, 53},{38, 64},{47, 80},{57, 96},{76,128}},
};
// clang-format on

const int horiz_align[3] = {static_cast<int>(TA_LEFT), static_cast<int>(TA_CENTER), static_cast<int>(TA_RIGHT)};
const int vert_align[3] = {static_cast<int>(TA_BOTTOM), static_cast<int>(TA_BASELINE), static_cast<int>(TA_TOP)};

namespace {

// The text stream is never destroyed: a thread that still writes or draws it
// while another one ends the program meets a valid stream. It is made before
// any user object with static storage, so their constructors may use it too.
union StreamStorage {
    std::ostringstream stream;
    StreamStorage() : stream() {}
    ~StreamStorage() {}
};
__attribute__((init_priority(101))) StreamStorage g_tuloout;

}  // namespace

TULO_API constinit std::ostringstream& tuloout = g_tuloout.stream;

namespace tulo {

namespace {

// Settings outside the tables are brought into them: an unknown font id draws
// in font 0, a size beyond the table in the nearest table size, a
// justification beyond 0..2 in the nearest one.
int ValidFont(int font) {
    return font >= 0 && font < TULO__FontCount ? font : 0;
}
int ValidCharSize(int size) {
    return size < 0 ? 1 : std::min(size, TULO__CharSizes - 1);
}
int ValidJustify(int j) {
    return std::clamp(j, 0, 2);
}

// factor x size, truncated toward zero; a zero divisor asks for the face's
// default size (0).
int ScaledSize(int mult, int div, int size) {
    if (div == 0) return 0;
    const double v = std::trunc(static_cast<double>(mult) / div * size);
    return static_cast<int>(std::clamp(v, -1.0e6, 1.0e6));
}

void ApplyAlignment(const Frame& frame, UINT flags) {
    for (int i = 0; i < PAGE_COUNT; ++i) SetTextAlign(frame.page(i), flags);
}

// Builds the font of the window's text settings and selects it into all four
// pages; the font they held before is deleted (the default font survives).
void BuildFont(Frame& frame) {
    WindowData* wd = frame.window();
    const FontRequest r = TextFontRequest(wd->textSettings, wd->multX, wd->divX, wd->multY, wd->divY);
    HFONT font = CreateFontA(r.height, r.width, r.escapement, r.orientation, r.weight, 0, 0, 0, DEFAULT_CHARSET, 0, 0,
                             0, static_cast<DWORD>(r.pitchAndFamily), r.face);
    if (!font) return;
    HGDIOBJ previous[PAGE_COUNT] = {};
    for (int i = 0; i < PAGE_COUNT; ++i) previous[i] = SelectObject(frame.page(i), font);
    // Each distinct font let go of is deleted once, after all pages dropped it;
    // the stock default font ignores the deletion.
    for (int i = 0; i < PAGE_COUNT; ++i) {
        if (!previous[i] || previous[i] == font) continue;
        if (std::find(previous, previous + i, previous[i]) != previous + i) continue;
        DeleteObject(previous[i]);
    }
}

// Control characters (bytes 1 to 31: the line feed that ctime leaves, tabs,
// carriage returns) are neither drawn nor measured. Returns the text itself
// when it holds none, else its copy without them in `storage`.
std::string_view Printable(const char* text, std::size_t length, std::string& storage) {
    const std::string_view whole(text != nullptr ? text : "", text != nullptr ? length : 0);
    const auto control = [](char ch) { return static_cast<unsigned char>(ch) < 32; };
    if (std::none_of(whole.begin(), whole.end(), control)) return whole;
    storage.reserve(whole.size());
    for (char ch : whole) {
        if (!control(ch)) storage += ch;
    }
    return storage;
}

// Draws length bytes at (x, y) or, for outtext, at the current position.
void DrawText(bool atPosition, int x, int y, const char* raw, std::size_t rawLength,
              tulo::CallSite where = tulo::CallSite::current()) {
    std::string storage;
    const std::string_view printable = Printable(raw, rawLength, storage);
    const char* text = printable.data();
    const std::size_t length = printable.size();
    Frame frame(where);
    if (!frame) return;
    WindowData* wd = frame.window();
    const int mode = atPosition ? 1 : 0;
    if (wd->textAlignMode != mode) {
        wd->textAlignMode = mode;
        ApplyAlignment(frame, TextAlignFlags(wd->textSettings) | (atPosition ? TA_UPDATECP : 0u));
    }
    const int n = static_cast<int>(std::min<std::size_t>(length, INT32_MAX));
    if (atPosition) {
        TextOutA(frame.dc(), 0, 0, text, n);
    } else {
        TextOutA(frame.dc(), x, y, text, n);
    }
    frame.RefreshAll();
}

// Height of a line of text: the height of "X" in the active page's font.
int LineHeight(tulo::CallSite where = tulo::CallSite::current()) {
    Frame frame(where);
    if (!frame) return 0;
    SIZE size{0, 0};
    GetTextExtentPoint32A(frame.dc(), "X", 1, &size);
    return size.cy;
}

// The extent of text; printableOnly true measures it without its control
// characters (its width), false as given (its height, which is the cell's).
SIZE MeasureText(const char* raw, bool printableOnly, tulo::CallSite where = tulo::CallSite::current()) {
    SIZE size{0, 0};
    std::string storage;
    const std::string_view text =
        printableOnly ? Printable(raw, raw ? std::strlen(raw) : 0, storage) : std::string_view(raw ? raw : "");
    Frame frame(where);
    if (!frame) return size;
    GetTextExtentPoint32A(frame.dc(), text.data(), static_cast<int>(std::min<std::size_t>(text.size(), INT32_MAX)),
                          &size);
    return size;
}

}  // namespace

FontRequest TextFontRequest(const TextSettings& s, int multX, int divX, int multY, int divY) {
    const int font = ValidFont(s.font);
    const int size = ValidCharSize(s.charsize);
    FontRequest r{};
    if (size != 0) {
        r.width = font_metrics[font][size].width;
        r.height = font_metrics[font][size].height;
    } else {
        const int row = font == 0 ? 0 : 4;
        r.width = ScaledSize(multX, divX, font_metrics[font][row].width);
        r.height = ScaledSize(multY, divY, font_metrics[font][row].height);
    }
    // Tenths of a degree; reduced to one turn so that no direction overflows.
    const std::int64_t d = s.direction;
    r.escapement = static_cast<int>((d * 900) % 3600);
    r.orientation = static_cast<int>((d & 1) * 900);
    r.weight = font_weight[font];
    r.pitchAndFamily = font_family[font];
    r.face = font_name[font];
    return r;
}

UINT TextAlignFlags(const TextSettings& s) {
    const int h = ValidJustify(s.horiz);
    const int v = ValidJustify(s.vert);
    // Rotated text aligns relative to its own baseline: the screen's vertical
    // justification runs along it and the horizontal one across it.
    if (s.direction == 0) return static_cast<UINT>(horiz_align[h] | vert_align[v]);
    return static_cast<UINT>(horiz_align[v] | vert_align[h]);
}

}  // namespace tulo

extern "C" {

TULO_API void settextstyle(int font, int direction, int charsize) {
    tulo::Frame frame;
    if (!frame) return;
    WindowData* wd = frame.window();
    wd->textSettings.font = font;
    wd->textSettings.direction = direction;
    wd->textSettings.charsize = charsize;
    tulo::BuildFont(frame);
}

TULO_API void setusercharsize(int multX, int divX, int multY, int divY) {
    tulo::Frame frame;
    if (!frame) return;
    WindowData* wd = frame.window();
    wd->multX = multX;
    wd->divX = divX;
    wd->multY = multY;
    wd->divY = divY;
    tulo::BuildFont(frame);
}

TULO_API void settextjustify(int horiz, int vert) {
    tulo::Frame frame;
    if (!frame) return;
    WindowData* wd = frame.window();
    wd->textSettings.horiz = horiz;
    wd->textSettings.vert = vert;
    tulo::ApplyAlignment(frame, tulo::TextAlignFlags(wd->textSettings) | (wd->textAlignMode == 1 ? TA_UPDATECP : 0u));
}

TULO_API void gettextsettings(TextSettings* settings) {
    if (!settings) return;
    tulo::Frame frame;
    if (frame) *settings = frame.window()->textSettings;
}

TULO_API int textwidth(const char* text) {
    return tulo::MeasureText(text, true).cx;
}

TULO_API int textheight(const char* text) {
    return tulo::MeasureText(text, false).cy;
}

TULO_API void outtext(const char* text) {
    tulo::DrawText(true, 0, 0, text, text ? std::strlen(text) : 0);
}

TULO_API void outtextxy(int x, int y, const char* text) {
    tulo::DrawText(false, x, y, text, text ? std::strlen(text) : 0);
}

}  // extern "C"

TULO_API void outstreamxy(int x, int y, std::ostringstream& stream) {
    TULO__GetWindowDataPtr(nullptr);  // without a window, the message names this call
    // Take the text and empty the stream in one step; writing starts over.
    const std::string text = stream.str();
    stream.str(std::string());
    stream.clear();
    moveto(x, y);
    std::string line;
    for (char ch : text) {
        if (ch != '\n') {
            line += ch;
            continue;
        }
        if (!line.empty()) tulo::DrawText(true, 0, 0, line.data(), line.size());
        line.clear();
        y = tulo::AddSat(y, tulo::LineHeight());
        moveto(x, y);
    }
    if (!line.empty()) tulo::DrawText(true, 0, 0, line.data(), line.size());
}

TULO_API void outstream(std::ostringstream& stream) {
    TULO__GetWindowDataPtr(nullptr);  // without a window, the message names this call
    const int y = gety();
    const int x = getx();
    outstreamxy(x, y, stream);
}
