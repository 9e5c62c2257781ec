// The text calls of the graphics device on a plain pixel surface: cell sizes
// and widths of created fonts, the fallback of faces that are not installed,
// monochrome glyphs on an opaque cell box, the alignment flags for horizontal
// and rotated text, the movement of the current position, character decoding,
// clipping, and the default font of a fresh device context.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "gdi/surface.h"
#include "gdi/text/font.h"
#include "plat/gdi.h"

namespace {

using namespace plat;

constexpr std::uint32_t kUntouched = 0x123456;
constexpr COLORREF kInk = RGB(255, 0, 0);    // pixel 0xFF0000
constexpr COLORREF kPaper = RGB(0, 0, 255);  // pixel 0x0000FF
constexpr std::uint32_t kInkPixel = 0xFF0000;
constexpr std::uint32_t kPaperPixel = 0x0000FF;

// A surface device context over memory the test can read.
class Canvas {
  public:
    Canvas(int width, int height) : width_(width), height_(height), pixels_(width * height, kUntouched) {
        dc_ = gdi::CreateSurfaceDC({pixels_.data(), width, height, width});
        SetTextColor(dc_, kInk);
        SetBkColor(dc_, kPaper);
    }
    ~Canvas() {
        HGDIOBJ old = SelectObject(dc_, GetStockObject(SYSTEM_FONT));
        gdi::DeleteSurfaceDC(dc_);
        if (old != GetStockObject(SYSTEM_FONT)) DeleteObject(old);
    }
    HDC dc() const { return dc_; }
    std::uint32_t at(int x, int y) const { return pixels_[y * width_ + x]; }

    // Selects a new font; the canvas deletes the one it replaces.
    void Use(HFONT font) {
        HGDIOBJ old = SelectObject(dc_, font);
        if (old && old != GetStockObject(SYSTEM_FONT)) DeleteObject(old);
    }
    void Clear() { std::fill(pixels_.begin(), pixels_.end(), kUntouched); }

    // Bounding box of every pixel that was painted (right and bottom exclusive).
    RECT Painted() const {
        RECT r{width_, height_, 0, 0};
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                if (at(x, y) == kUntouched) continue;
                r.left = std::min<LONG>(r.left, x);
                r.top = std::min<LONG>(r.top, y);
                r.right = std::max<LONG>(r.right, x + 1);
                r.bottom = std::max<LONG>(r.bottom, y + 1);
            }
        }
        return r;
    }
    int Count(std::uint32_t pixel) const { return static_cast<int>(std::count(pixels_.begin(), pixels_.end(), pixel)); }

  private:
    int width_;
    int height_;
    std::vector<std::uint32_t> pixels_;
    HDC dc_;
};

std::string Str(const RECT& r) {
    std::ostringstream out;
    out << "(" << r.left << ", " << r.top << ") - (" << r.right << ", " << r.bottom << ")";
    return out.str();
}

HFONT Font(int height, int width, int escapement, int weight, DWORD pitchAndFamily, const char* face) {
    return CreateFontA(height, width, escapement, escapement, weight, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, pitchAndFamily,
                       face);
}

SIZE Extent(HDC dc, const char* text) {
    SIZE size{-1, -1};
    EXPECT_TRUE(GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &size));
    return size;
}

TEXTMETRICA Metrics(HDC dc) {
    TEXTMETRICA tm{};
    EXPECT_TRUE(GetTextMetricsA(dc, &tm));
    return tm;
}

// The eleven fonts of the library: each height is the cell height, each width
// the average character width, whatever face serves the name.
struct FontCase {
    const char* face;
    DWORD pitchAndFamily;
    int weight;
    int height;
    int width;
};
const FontCase kLibraryFonts[] = {
    {"Console", 1, 700, 24, 24},       {"Times New Roman", 18, 400, 31, 22}, {"Small Fonts", 50, 400, 6, 4},
    {"MS Sans Serif", 2, 400, 24, 14}, {"Arial", 34, 400, 21, 14},           {"Script", 66, 400, 64, 38},
    {"Courier New", 2, 400, 128, 76},  {"Courier New Bold", 2, 700, 19, 11}, {"Times New Roman", 2, 400, 5, 3},
};

TEST(TextFont, CellHeightAndAverageWidthAreWhatWasAskedFor) {
    Canvas c(8, 8);
    for (const FontCase& f : kLibraryFonts) {
        SCOPED_TRACE(std::string(f.face) + " " + std::to_string(f.height) + "x" + std::to_string(f.width));
        c.Use(Font(f.height, f.width, 0, f.weight, f.pitchAndFamily, f.face));
        const TEXTMETRICA tm = Metrics(c.dc());
        EXPECT_EQ(tm.tmHeight, f.height);
        EXPECT_EQ(tm.tmAscent + tm.tmDescent, f.height);
        EXPECT_EQ(tm.tmAveCharWidth, f.width);
        EXPECT_EQ(Extent(c.dc(), "Xg").cy, f.height);
        EXPECT_EQ(Extent(c.dc(), "").cx, 0);
        EXPECT_EQ(Extent(c.dc(), "").cy, f.height) << "an empty string still has the font's height";
    }
}

TEST(TextFont, FixedPitchFacesAdvanceByTheRequestedWidth) {
    struct Case {
        const char* face;
        DWORD pitchAndFamily;
        int weight;
        int width;
    };
    const Case cases[] = {
        {"Console", 1, 700, 24}, {"Console", 1, 700, 8}, {"Courier New", 2, 400, 13}, {"Courier New Bold", 2, 700, 80}};
    Canvas c(8, 8);
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.face) + " width " + std::to_string(k.width));
        c.Use(Font(k.width, k.width, 0, k.weight, k.pitchAndFamily, k.face));
        const TEXTMETRICA tm = Metrics(c.dc());
        EXPECT_EQ(tm.tmPitchAndFamily & TMPF_FIXED_PITCH, 0) << "the bit set would mean variable pitch";
        for (const char* s : {"i", "W", "m", ".", " ", "iiii", "WWWW"}) {
            EXPECT_EQ(Extent(c.dc(), s).cx, k.width * static_cast<int>(std::strlen(s))) << '"' << s << '"';
        }
    }
}

TEST(TextFont, FacesThatAreNotInstalledFallBackByPitchFamilyAndWeight) {
    Canvas c(8, 8);
    // Font 0 of the library: its face is not installed; it must come out bold and fixed-pitch.
    c.Use(Font(16, 0, 0, FW_BOLD, FIXED_PITCH, "Console"));
    TEXTMETRICA tm = Metrics(c.dc());
    EXPECT_EQ(tm.tmPitchAndFamily & TMPF_FIXED_PITCH, 0);
    EXPECT_EQ(tm.tmWeight, FW_BOLD);
    EXPECT_EQ(Extent(c.dc(), "il").cx, Extent(c.dc(), "MW").cx);

    // A trailing style word is read as the weight.
    c.Use(Font(16, 0, 0, FW_NORMAL, VARIABLE_PITCH, "Courier New Bold"));
    tm = Metrics(c.dc());
    EXPECT_EQ(tm.tmWeight, FW_BOLD);
    EXPECT_EQ(tm.tmPitchAndFamily & TMPF_FIXED_PITCH, 0) << "the face named is a fixed-pitch one";

    // A variable-pitch request for a missing face gets a proportional face.
    for (DWORD pf : {VARIABLE_PITCH | FF_ROMAN, VARIABLE_PITCH | FF_SWISS, VARIABLE_PITCH | FF_SCRIPT,
                     VARIABLE_PITCH | FF_MODERN}) {
        c.Use(Font(16, 0, 0, FW_NORMAL, pf, "No Such Face Anywhere"));
        EXPECT_NE(Extent(c.dc(), "iiii").cx, Extent(c.dc(), "WWWW").cx) << "pitch and family " << pf;
    }
}

TEST(TextFont, SizeZeroAndNegativeHeightsFollowTheirMeaning) {
    Canvas c(8, 8);
    c.Use(Font(0, 0, 0, 0, 0, ""));
    const int defaultHeight = Metrics(c.dc()).tmHeight;
    EXPECT_GT(defaultHeight, 8);
    EXPECT_LT(defaultHeight, 30);

    // A negative height is the em height: the cell is taller than that.
    c.Use(Font(-20, 0, 0, 0, VARIABLE_PITCH | FF_SWISS, "Arial"));
    const TEXTMETRICA tm = Metrics(c.dc());
    EXPECT_GT(tm.tmHeight, 20);
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 20);
}

TEST(TextFont, FreshContextDrawsInAReadableDefaultFont) {
    Canvas c(8, 8);
    const TEXTMETRICA tm = Metrics(c.dc());
    EXPECT_EQ(tm.tmHeight, 16);
    EXPECT_GT(Extent(c.dc(), "Hello").cx, 5 * 4);
    EXPECT_EQ(GetTextAlign(c.dc()), TA_LEFT | TA_TOP | TA_NOUPDATECP);
    EXPECT_EQ(GetCurrentObject(c.dc(), OBJ_FONT), GetStockObject(SYSTEM_FONT));
    DeleteObject(GetStockObject(SYSTEM_FONT));
    EXPECT_EQ(Metrics(c.dc()).tmHeight, 16) << "deleting the stock font changes nothing";
}

TEST(TextFont, OpaqueTextPaintsOnlyInkAndPaperInsideItsCellBox) {
    Canvas c(200, 60);
    c.Use(Font(24, 16, 0, FW_BOLD, FIXED_PITCH, "Console"));
    ASSERT_TRUE(TextOutA(c.dc(), 10, 20, "Hag", 3));
    const RECT box = c.Painted();
    EXPECT_EQ(Str(box), Str(RECT{10, 20, 10 + 48, 20 + 24}));
    int ink = 0;
    for (int y = box.top; y < box.bottom; ++y) {
        for (int x = box.left; x < box.right; ++x) {
            const std::uint32_t p = c.at(x, y);
            ASSERT_TRUE(p == kInkPixel || p == kPaperPixel)
                << "pixel (" << x << ", " << y << ") is 0x" << std::hex << p;
            ink += p == kInkPixel;
        }
    }
    EXPECT_GT(ink, 48) << "the glyphs are drawn";

    // Transparent mode leaves the paper out: only ink is painted.
    c.Clear();
    SetBkMode(c.dc(), TRANSPARENT);
    TextOutA(c.dc(), 10, 20, "Hag", 3);
    EXPECT_EQ(c.Count(kPaperPixel), 0);
    EXPECT_EQ(c.Count(kInkPixel), ink);
}

TEST(TextFont, UnderlineAndStrikeOutCrossTheWholeString) {
    struct Case {
        bool underline;
        bool below;  // the line lies below the baseline (underline) or above it (strike-out)
    };
    for (const Case& k : {Case{true, true}, Case{false, false}}) {
        Canvas c(120, 40);
        c.Use(CreateFontA(24, 10, 0, 0, FW_NORMAL, 0, k.underline, !k.underline, DEFAULT_CHARSET, 0, 0, 0, FIXED_PITCH,
                          "Courier New"));
        SetBkMode(c.dc(), TRANSPARENT);
        SetTextAlign(c.dc(), TA_LEFT | TA_BASELINE);
        TextOutA(c.dc(), 10, 30, "a b", 3);  // the space has no ink of its own
        int fullRow = -1;
        for (int y = 0; y < 40 && fullRow < 0; ++y) {
            bool full = true;
            for (int x = 10; x < 40 && full; ++x) full = c.at(x, y) == kInkPixel;
            if (full) fullRow = y;
        }
        ASSERT_GE(fullRow, 0) << (k.underline ? "no underline" : "no strike-out");
        EXPECT_EQ(fullRow >= 30, k.below) << "line at row " << fullRow;
        EXPECT_EQ(c.at(9, fullRow), kUntouched);
        EXPECT_EQ(c.at(40, fullRow), kUntouched);
    }
}

// The reference point on the cell box, for each alignment (horizontal text).
TEST(TextFont, AlignmentPlacesTheReferencePointOnTheCellBox) {
    Canvas c(300, 120);
    c.Use(Font(24, 10, 0, FW_NORMAL, FIXED_PITCH, "Courier New"));
    const int ascent = Metrics(c.dc()).tmAscent;
    const int width = 50, height = 24;  // "Hello"
    struct Case {
        UINT align;
        int left;
        int top;
    };
    const int x = 150, y = 60;
    const Case cases[] = {
        {TA_LEFT | TA_TOP, x, y},
        {TA_CENTER | TA_TOP, x - width / 2, y},
        {TA_RIGHT | TA_TOP, x - width, y},
        {TA_LEFT | TA_BOTTOM, x, y - height},
        {TA_LEFT | TA_BASELINE, x, y - ascent},
        {TA_CENTER | TA_BASELINE, x - width / 2, y - ascent},
        {TA_RIGHT | TA_BOTTOM, x - width, y - height},
    };
    for (const Case& k : cases) {
        c.Clear();
        SetTextAlign(c.dc(), k.align);
        TextOutA(c.dc(), x, y, "Hello", 5);
        EXPECT_EQ(Str(c.Painted()), Str(RECT{k.left, k.top, k.left + width, k.top + height})) << "align " << k.align;
    }
}

// Vertical text (escapement 900) reads upwards: the flags act along and across its baseline.
TEST(TextFont, VerticalTextRunsUpwardsWithItsAlignmentTurned) {
    Canvas c(120, 200);
    c.Use(Font(20, 10, 900, FW_NORMAL, FIXED_PITCH, "Courier New"));
    const int ascent = Metrics(c.dc()).tmAscent;
    const int length = 40, height = 20;  // "Text" along the baseline, the cell across it
    EXPECT_EQ(Extent(c.dc(), "Text").cx, length) << "measured along the baseline";
    EXPECT_EQ(Extent(c.dc(), "Text").cy, height);
    struct Case {
        UINT align;
        RECT box;
    };
    const int x = 60, y = 100;
    const Case cases[] = {
        {TA_LEFT | TA_TOP, {x, y - length, x + height, y}},
        {TA_RIGHT | TA_TOP, {x, y, x + height, y + length}},
        {TA_CENTER | TA_TOP, {x, y - length / 2, x + height, y + length / 2}},
        {TA_LEFT | TA_BOTTOM, {x - height, y - length, x, y}},
        {TA_LEFT | TA_BASELINE, {x - ascent, y - length, x - ascent + height, y}},
    };
    for (const Case& k : cases) {
        c.Clear();
        SetTextAlign(c.dc(), k.align);
        TextOutA(c.dc(), x, y, "Text", 4);
        EXPECT_EQ(Str(c.Painted()), Str(k.box)) << "align " << k.align;
    }

    // The first letter sits at the bottom: the ink of "T   " lies in the lowest cell.
    c.Clear();
    SetTextAlign(c.dc(), TA_LEFT | TA_TOP);
    SetBkMode(c.dc(), TRANSPARENT);
    TextOutA(c.dc(), x, y, "T   ", 4);
    const RECT ink = c.Painted();
    EXPECT_GE(ink.top, y - 10) << "ink of 'T' at " << Str(ink);
    EXPECT_LE(ink.bottom, y);
}

TEST(TextFont, UpdateCurrentPositionMovesAlongTheBaseline) {
    struct Case {
        int escapement;
        UINT horizontal;
        POINT after;  // from (100, 100), "abc" 30 pixels long
    };
    const Case cases[] = {
        {0, TA_LEFT, {130, 100}},  {0, TA_RIGHT, {70, 100}},    {0, TA_CENTER, {100, 100}},
        {900, TA_LEFT, {100, 70}}, {900, TA_RIGHT, {100, 130}}, {900, TA_CENTER, {100, 100}},
    };
    Canvas c(200, 200);
    for (const Case& k : cases) {
        c.Use(Font(20, 10, k.escapement, FW_NORMAL, FIXED_PITCH, "Courier New"));
        SetTextAlign(c.dc(), k.horizontal | TA_BASELINE | TA_UPDATECP);
        MoveToEx(c.dc(), 100, 100, nullptr);
        c.Clear();
        TextOutA(c.dc(), 5, 5, "abc", 3);  // coordinates are ignored
        POINT p{};
        GetCurrentPositionEx(c.dc(), &p);
        EXPECT_EQ(p.x, k.after.x) << "escapement " << k.escapement << " align " << k.horizontal;
        EXPECT_EQ(p.y, k.after.y) << "escapement " << k.escapement << " align " << k.horizontal;
        EXPECT_GE(c.Painted().right, 60) << "drawn at the position, not at (5, 5)";
    }
}

TEST(TextFont, ViewportOriginAndClipApply) {
    Canvas c(100, 60);
    c.Use(Font(20, 10, 0, FW_NORMAL, FIXED_PITCH, "Courier New"));
    SetViewportOrgEx(c.dc(), 30, 10, nullptr);
    TextOutA(c.dc(), 0, 0, "ab", 2);
    EXPECT_EQ(Str(c.Painted()), Str(RECT{30, 10, 50, 30}));

    // Text crossing the surface's edges is cut there; nothing is written outside.
    c.Clear();
    SetViewportOrgEx(c.dc(), 0, 0, nullptr);
    TextOutA(c.dc(), -15, -5, "abcdefghijklmnop", 16);
    TextOutA(c.dc(), 90, 50, "abcdef", 6);
    const RECT all = c.Painted();
    EXPECT_EQ(Str(all), Str(RECT{0, 0, 100, 60}));

    // A clip region limits drawing to it.
    c.Clear();
    HRGN clip = CreateRectRgn(40, 0, 45, 60);
    SelectClipRgn(c.dc(), clip);
    TextOutA(c.dc(), 0, 20, "abcdefghij", 10);
    EXPECT_EQ(Str(c.Painted()), Str(RECT{40, 20, 45, 40}));
    SelectClipRgn(c.dc(), nullptr);
    DeleteObject(clip);
}

TEST(TextFont, BadArgumentsFailWithoutDrawing) {
    Canvas c(40, 40);
    SIZE size{};
    EXPECT_FALSE(TextOutA(nullptr, 0, 0, "a", 1));
    EXPECT_FALSE(TextOutA(c.dc(), 0, 0, nullptr, 3));
    EXPECT_FALSE(TextOutA(c.dc(), 0, 0, "a", -1));
    EXPECT_TRUE(TextOutA(c.dc(), 0, 0, nullptr, 0));
    EXPECT_FALSE(GetTextExtentPoint32A(c.dc(), "a", 1, nullptr));
    EXPECT_FALSE(GetTextExtentPoint32A(nullptr, "a", 1, &size));
    EXPECT_EQ(SetTextAlign(nullptr, TA_CENTER), GDI_ERROR);
    EXPECT_EQ(c.Painted().right, 0) << "nothing drawn";

    // Absurd sizes are kept to what a screen can show instead of exhausting memory.
    c.Use(Font(1 << 30, 1 << 30, 0, 400, 0, "Arial"));
    EXPECT_LE(Metrics(c.dc()).tmHeight, 4096);
    EXPECT_TRUE(TextOutA(c.dc(), 0, 0, "W", 1));
}

// Text bytes: UTF-8 when valid, any other byte a Latin-1 character.
TEST(TextFont, DecodesUtf8AndFallsBackToLatin1) {
    struct Case {
        const char* bytes;
        std::u32string chars;
    };
    const Case cases[] = {
        {"A", U"A"},
        {"\xC3\x81rv\xC3\xADzt\xC5\xB1r\xC5\x91", U"Árvíztűrő"},
        {"\xE2\x82\xAC", U"€"},
        {"\xF0\x9F\x98\x80", U"\U0001F600"},
        {"\xC1rv\xEDzt", U"\u00C1rv\u00EDzt"},    // Latin-1 bytes
        {"\xC3", U"\u00C3"},                      // cut short
        {"\xC0\x80", U"\u00C0\u0080"},            // overlong
        {"\xED\xA0\x80", U"\u00ED\u00A0\u0080"},  // a surrogate
        {"\xE2\x82"
         "A",
         U"\u00E2\u0082A"},  // a broken sequence
    };
    for (const Case& k : cases) {
        std::u32string decoded;
        const auto* p = reinterpret_cast<const unsigned char*>(k.bytes);
        const int n = static_cast<int>(std::strlen(k.bytes));
        for (int i = 0; i < n;) {
            char32_t ch = 0;
            i += gdi::text::DecodeChar(p + i, n - i, &ch);
            decoded += ch;
        }
        EXPECT_TRUE(decoded == k.chars) << "bytes \"" << k.bytes << "\"";
    }

    // The letters of a UTF-8 string measure as the letters, not as their bytes.
    Canvas c(8, 8);
    c.Use(Font(20, 10, 0, FW_NORMAL, FIXED_PITCH, "Courier New"));
    EXPECT_EQ(Extent(c.dc(), "\xC3\x81rv\xC3\xADzt\xC5\xB1r\xC5\x91").cx, 9 * 10);
    EXPECT_EQ(Extent(c.dc(), "\xC1rv\xEDzt").cx, 6 * 10);
}

TEST(TextFont, AccentedLettersDrawDifferentlyFromPlainOnes) {
    Canvas c(60, 40);
    c.Use(Font(30, 0, 0, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, "Arial"));
    SetBkMode(c.dc(), TRANSPARENT);
    TextOutA(c.dc(), 5, 5, "A", 1);
    const int plain = c.Count(kInkPixel);
    c.Clear();
    TextOutA(c.dc(), 5, 5, "\xC3\x81", 2);
    EXPECT_GT(c.Count(kInkPixel), plain) << "the acute accent adds ink";
}

}  // namespace

namespace {

// The cell box (the face's ascent and descent) holds every glyph at every
// size, across the baseline: text refreshed by its cell never leaves ink
// outside it. Capitals with accents and rings, descenders and the bar reach
// furthest; hinting may snap them a row beyond the outline's extent.
TEST(TextFont, EveryGlyphStaysInsideTheCell) {
    const char* text = "\xC3\x81\xC3\x85\xC5\x90\xC5\xB0\xC3\x87\xC3\x89gjpqy|_";
    const int n = static_cast<int>(std::strlen(text));
    for (const FontCase& f : kLibraryFonts) {
        for (int height = 6; height <= 128; height += height < 40 ? 1 : 11) {
            for (int escapement : {0, 900}) {
                SCOPED_TRACE(std::string(f.face) + " height " + std::to_string(height) + " escapement " +
                             std::to_string(escapement));
                const int along = 2 * height * n, across = height + 20;
                Canvas c(escapement == 0 ? along : across, escapement == 0 ? across : along);
                c.Use(Font(height, 0, escapement, f.weight, f.pitchAndFamily, f.face));
                SetBkMode(c.dc(), TRANSPARENT);
                SetTextAlign(c.dc(), TA_TOP | TA_LEFT);
                const int x = 10, y = escapement == 0 ? 10 : along - 10;
                TextOutA(c.dc(), x, y, text, n);
                const RECT ink = c.Painted();
                if (escapement == 0) {
                    EXPECT_GE(ink.top, y) << "ink " << Str(ink);
                    EXPECT_LE(ink.bottom, y + height) << "ink " << Str(ink);
                } else {
                    EXPECT_GE(ink.left, x) << "ink " << Str(ink);
                    EXPECT_LE(ink.right, x + height) << "ink " << Str(ink);
                }
                if (::testing::Test::HasFailure()) return;
            }
        }
    }
}

}  // namespace
