// The graphics state as the page shows it: colour values and the palette, the
// pens made from line styles and user patterns, the write mode, the fill
// settings and their error code, the viewport with its offsets and clipping,
// the current position and the window metrics.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "drawing_internal.h"
#include "plat/gdi.h"
#include "plat/windowing.h"
#include "window_helpers.h"

namespace {

using namespace window_test;

constexpr int kW = 200;
constexpr int kH = 120;

class StateTest : public WindowTest {
  protected:
    void SetUp() override {
        // The window is kW by kH. A negative id ends the test here, before its body runs.
        id_ = initwindow(kW, kH, "state", 0, 0, false, false);
        ASSERT_GE(id_, 0);
    }
    // Kept so the window-metrics test can look up this window's handle.
    int id_ = -1;
};

// Row y of the active page from x0 to x1 inclusive: '#' where the pixel has
// colour `lit`, '.' elsewhere.
std::string Row(int y, int x0, int x1, int lit = WHITE) {
    // Builds the string one pixel at a time, so Row(5, 0, 3) with only x = 0 and x = 2 lit gives
    // "#.#.". The bounds are inclusive, so the string has x1 - x0 + 1 characters.
    std::string row;
    for (int x = x0; x <= x1; ++x) row += getpixel(x, y) == lit ? '#' : '.';
    return row;
}

// The pixels a user pattern lights in one 16-pixel period: bit i of the
// pattern, rotated so that the pattern's leading zero bits come last.
std::string PatternRow(unsigned pattern, int length) {
    // Only the low 16 bits are used, so 0x100FF gives the same row as 0x00FF.
    unsigned p = pattern & 0xFFFF;
    int lead = 0;
    // Counts the trailing zero bits. The p != 0 test ends the loop for pattern 0, which then gives
    // an all-dot row.
    while (p != 0 && (p & 1) == 0) {
        p >>= 1;
        ++lead;
    }
    // Worked example: 0xFF00 has 8 leading zero bits, so it rotates to (0x00FF | 0x0000) & 0xFFFF
    // = 0x00FF.
    const unsigned rotated = p == 0 ? 0 : ((pattern & 0xFFFF) >> lead | (pattern & 0xFFFF) << (16 - lead)) & 0xFFFF;
    std::string row;
    // Bit x % 16 decides pixel x, so bit 0 is the leftmost pixel of each period. With 0x00FF the
    // first eight pixels of every 16 are lit.
    for (int x = 0; x < length; ++x) row += (rotated >> (x % 16)) & 1 ? '#' : '.';
    return row;
}

// ---- colour values ----

TEST(ColorBeforeAnyWindow, PaletteIsAllBlack) {
    // Runs in a fresh process so that no window has filled the palette yet.
    EXPECT_EXIT(
        {
            const bool zero = converttorgb(WHITE) == 0 && converttorgb(RED) == 0 && COLOR(0, 0, 0) == 0 &&
                              COLOR(255, 255, 255) == 0x03FFFFFF;
            std::exit(zero ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(StateTest, ColorAndConvertToRgbFollowThePalette) {
    struct ColorCase {
        int r, g, b, expected;
    };
    // COLOR gives the palette index when the RGB value matches a palette entry, as (128, 0, 0)
    // gives RED. Otherwise it gives 0x03 in the top byte with blue, green and red below, red
    // lowest: (10, 20, 30) gives 0x031E140A. Each component is cut to its low byte, so 261 gives
    // 5, -1 gives 0xFF, and 511 gives 0xFF in the blue byte.
    const ColorCase colors[] = {{0, 0, 0, BLACK},           {255, 255, 255, WHITE},       {128, 0, 0, RED},
                                {192, 192, 192, LIGHTGRAY}, {255, 255, 0, YELLOW},        {128, 128, 255, LIGHTBLUE},
                                {1, 0, 0, 0x03000001},      {261, 0, 0, 0x03000005},      {-1, 0, 0, 0x030000FF},
                                {10, 20, 30, 0x031E140A},   {0, 0, 255 + 256, 0x03FF0000}};
    for (const ColorCase& c : colors) {
        EXPECT_EQ(COLOR(c.r, c.g, c.b), c.expected) << "COLOR(" << c.r << ", " << c.g << ", " << c.b << ")";
    }

    struct RgbCase {
        int color, rgb;
    };
    // Palette indices 0 to 15 map to a packed value with red in the low byte: BLUE is 0x800000 and
    // RED is 0x000080. Every other value keeps only its low 24 bits. 16 stays 16, 0x03000080 and
    // 0x7F123456 lose their top byte, -1 gives 0xFFFFFF and INT32_MIN gives 0.
    const RgbCase rgbs[] = {{BLACK, 0},           {BLUE, 0x800000},       {RED, 0x000080}, {LIGHTBLUE, 0xFF8080},
                            {WHITE, 0xFFFFFF},    {-1, 0xFFFFFF},         {16, 16},        {0x03000080, 0x80},
                            {0x0000FF, 0x0000FF}, {0x7F123456, 0x123456}, {INT32_MIN, 0}};
    for (const RgbCase& c : rgbs) EXPECT_EQ(converttorgb(c.color), c.rgb) << "converttorgb(" << c.color << ")";
    // The palette indices run from 0 to 15.
    EXPECT_EQ(getmaxcolor(), 15);
}

TEST_F(StateTest, SetColorAndSetBkColorStoreTheValueUnconverted) {
    // COLOR of light grey already returns the LIGHTGRAY index, so getcolor reports that index, not
    // an RGB value.
    setcolor(COLOR(192, 192, 192));
    EXPECT_EQ(getcolor(), LIGHTGRAY);
    setcolor(0x00FF00);
    EXPECT_EQ(getcolor(), 0x00FF00);
    setbkcolor(0x03000001);
    EXPECT_EQ(getbkcolor(), 0x03000001);
}

TEST_F(StateTest, PixelsReadBackAsColorValues) {
    putpixel(1, 1, RED);
    putpixel(2, 1, 0x0000FF);  // above 15: RGB, pure red
    putpixel(3, 1, COLOR(10, 20, 30));
    putpixel(4, 1, 0x03000001);  // marked RGB (1, 0, 0): not palette colour 1
    // A palette colour reads back as its index. RGB values come back in COLOR's marked form, so
    // the plain 0x0000FF written above reads as 0x030000FF.
    EXPECT_EQ(getpixel(1, 1), RED);
    EXPECT_EQ(getpixel(2, 1), 0x030000FF);
    EXPECT_EQ(getpixel(3, 1), 0x031E140A);
    EXPECT_EQ(getpixel(4, 1), 0x03000001);
    // Coordinates just past each edge (x = -1, x = kW, y = kH) read as -1.
    EXPECT_EQ(getpixel(-1, 0), -1);
    EXPECT_EQ(getpixel(kW, 0), -1);
    EXPECT_EQ(getpixel(0, kH), -1);
}

TEST_F(StateTest, GetDisplayColorProbesAndRestoresTheCornerPixel) {
    // The colour is probed at the viewport's (0, 0). The check that the GREEN pixel survives shows
    // the corner is put back after each probe.
    putpixel(0, 0, GREEN);
    EXPECT_EQ(getdisplaycolor(RED), RED);
    EXPECT_EQ(getdisplaycolor(COLOR(10, 20, 30)), 0x031E140A);
    EXPECT_EQ(getpixel(0, 0), GREEN);

    // With (0, 0) outside the page nothing can be probed or changed.
    setviewport(-10, -10, kW, kH, 0);
    EXPECT_EQ(getdisplaycolor(RED), -1);
    setviewport(0, 0, kW, kH, 0);
    // The full viewport is restored first, so this reads page (0, 0) and shows the failed probe
    // wrote nothing.
    EXPECT_EQ(getpixel(0, 0), GREEN);
}

// ---- line styles ----

TEST(UserStyle, DashTablesOfTypicalPatterns) {
    // Each case pairs a 16-bit pattern with the dash table expected for it. Entries alternate
    // between dash length and gap length.
    struct Case {
        unsigned pattern;
        std::vector<plat::DWORD> lengths;
    };
    // Worked example: 0x8001 has no leading zeros, so bits 0 and 15 are set. Dash 0 lights bit 0,
    // gap 15 leaves bits 1 to 14 unlit, dash 0 lights bit 15, and gap 1 leaves nothing. The
    // lengths add up to 16. 0xFF00 gives the same {7, 9} as 0x00FF because the table starts at the
    // first set bit.
    const Case cases[] = {
        {0x0000, {0, 16}},
        {0xFFFF, {15, 1}},
        {0x00FF, {7, 9}},
        {0xFF00, {7, 9}},
        {0x5555, {0, 2, 0, 2, 0, 2, 0, 2, 0, 2, 0, 2, 0, 2, 0, 2}},
        {0xAAAA, {0, 2, 0, 2, 0, 2, 0, 2, 0, 2, 0, 2, 0, 2, 0, 2}},
        {0x0F0F, {3, 5, 3, 5}},
        {0xF0F0, {3, 5, 3, 5}},
        {0x8001, {0, 15, 0, 1}},
        {0x100FF, {7, 9}},  // only the low 16 bits count
    };
    for (const Case& c : cases) {
        // The table exposes `count` entries in `lengths`. Only those entries are compared.
        const tulo::DashTable t = tulo::CreateUserStyle(c.pattern);
        EXPECT_EQ(std::vector<plat::DWORD>(t.lengths, t.lengths + t.count), c.lengths)
            << "pattern 0x" << std::hex << c.pattern;
    }
}

TEST(UserStyle, EveryPatternGivesOnePixelPerBitRotatedToItsFirstSetBit) {
    // A dash of length n lights n + 1 pixels (square caps), a gap of length n
    // leaves n - 1 unlit; replaying the table must give back the pattern.
    for (unsigned p = 1; p <= 0xFFFF; ++p) {
        const tulo::DashTable t = tulo::CreateUserStyle(p);
        // Dashes and gaps come in pairs. Sixteen bits hold at most eight runs of set bits, so the
        // count is even and at most 16.
        ASSERT_TRUE(t.count >= 2 && t.count <= 16 && t.count % 2 == 0) << "pattern 0x" << std::hex << p;
        unsigned lit = 0;
        unsigned sum = 0;
        for (plat::DWORD i = 0; i < t.count; ++i) {
            if (i % 2 == 0) {
                // The bound is inclusive, so a dash of length n lights n + 1 bits. The % 16 wraps
                // bits past the period back to its start.
                for (plat::DWORD k = 0; k <= t.lengths[i]; ++k) lit |= 1u << ((sum + k) % 16);
            }
            // Gaps add to the running position but light nothing.
            sum += t.lengths[i];
        }
        // The pattern p is at least 1, so the trailing-zero count below always stops.
        int lead = 0;
        while (((p >> lead) & 1) == 0) ++lead;
        // This is the same rotation PatternRow uses, so the table is checked against the shape the
        // drawing tests expect.
        const unsigned rotated = ((p >> lead) | (p << (16 - lead))) & 0xFFFF;
        // ASSERT stops at the first failing pattern instead of reporting thousands of them.
        ASSERT_EQ(sum, 16u) << "pattern 0x" << std::hex << p;
        ASSERT_EQ(lit, rotated) << "pattern 0x" << std::hex << p;
    }
}

TEST_F(StateTest, UserPatternsLightOnePixelPerBit) {
    const unsigned patterns[] = {0xFFFF, 0x00FF, 0xFF00, 0x5555, 0xAAAA, 0x0F0F, 0xF0F0, 0x8001, 0x0000};
    int y = 2;
    for (unsigned p : patterns) {
        setlinestyle(USERBIT_LINE, p, NORM_WIDTH);
        // The line runs to x = 60, well past the 32 pixels checked.
        line(0, y, 60, y);
        // Two periods, away from the end of the line.
        EXPECT_EQ(Row(y, 0, 31), PatternRow(p, 32)) << "pattern 0x" << std::hex << p;
        // The row above stays unlit, so a NORM_WIDTH user-style line is one pixel high.
        EXPECT_EQ(Row(y - 1, 0, 31), std::string(32, '.')) << "pattern 0x" << std::hex << p;
        // Rows are four apart. Nine patterns starting at y = 2 stay inside the 120-pixel height.
        y += 4;
    }
}

TEST_F(StateTest, BuiltInStylesLightTheirDashesAtThicknessOne) {
    struct Case {
        int style;
        std::string period;
    };
    // Dotted repeats 4 lit and 3 unlit (a period of 7). Dashed repeats 8 lit and 3 unlit. The
    // centre-line period has two dashes of different lengths.
    const Case cases[] = {
        {SOLID_LINE, "#"}, {DOTTED_LINE, "####..."}, {CENTER_LINE, "####...########..."}, {DASHED_LINE, "########..."}};
    int y = 2;
    for (const Case& c : cases) {
        setlinestyle(c.style, 0, NORM_WIDTH);
        line(0, y, 100, y);
        std::string expected;
        while (expected.size() < 36) expected += c.period;
        EXPECT_EQ(Row(y, 0, 35), expected.substr(0, 36)) << "style " << c.style;
        y += 4;
    }
}

TEST_F(StateTest, LineSettingsAreStoredUnchanged) {
    // Bit 16 of the pattern is kept in the settings. The drawn row below still matches 0x00FF
    // because drawing uses only the low 16 bits.
    setlinestyle(USERBIT_LINE, 0x100FF, 1);
    LineSettings s{};
    getlinesettings(&s);
    EXPECT_EQ(s.style, USERBIT_LINE);
    EXPECT_EQ(s.pattern, 0x100FFu);
    EXPECT_EQ(s.thickness, 1);
    line(0, 5, 60, 5);
    EXPECT_EQ(Row(5, 0, 31), PatternRow(0x00FF, 32));

    // A pattern given with a built-in style, and a negative thickness, are both reported back as
    // given.
    setlinestyle(DOTTED_LINE, 0x1234, -3);
    getlinesettings(&s);
    EXPECT_EQ(s.style, DOTTED_LINE);
    EXPECT_EQ(s.pattern, 0x1234u);
    EXPECT_EQ(s.thickness, -3);
    getlinesettings(nullptr);  // no record: nothing to fill
}

TEST_F(StateTest, ThicknessBelowOneDrawsOnePixelWideLines) {
    for (int thickness : {0, -3, INT32_MIN}) {
        // The page is cleared each round, so lines from earlier thicknesses cannot satisfy the
        // checks.
        cleardevice();
        setlinestyle(SOLID_LINE, 0, thickness);
        line(10, 10, 50, 10);
        // The rows above and below stay dark and row 10 is lit from 10 to 49, so each thickness
        // below one draws a single row.
        EXPECT_EQ(Row(9, 10, 49), std::string(40, '.')) << "thickness " << thickness;
        EXPECT_EQ(Row(10, 10, 49), std::string(40, '#')) << "thickness " << thickness;
        EXPECT_EQ(Row(11, 10, 49), std::string(40, '.')) << "thickness " << thickness;
    }
}

TEST_F(StateTest, StyleWithoutTableDrawsSolid) {
    // Style 9 is expected to draw solid.
    setlinestyle(9, 0, NORM_WIDTH);
    line(0, 3, 60, 3);
    EXPECT_EQ(Row(3, 0, 31), std::string(32, '#'));
}

TEST_F(StateTest, SetColorRemakesThePensOfAllPagesInTheUserStyle) {
    // The user style is set before the colour changes. Each page must then draw red with that same
    // pattern.
    setlinestyle(USERBIT_LINE, 0x00FF, NORM_WIDTH);
    setcolor(RED);
    for (int page = 0; page < PAGE_COUNT; ++page) {
        setactivepage(page);
        line(0, 4, 60, 4);
        EXPECT_EQ(Row(4, 0, 31, RED), PatternRow(0x00FF, 32)) << "page " << page;
    }
}

TEST_F(StateTest, WriteModeBelongsToTheActivePage) {
    setwritemode(XOR_PUT);
    setwritemode(2);  // not a write mode: XOR stays
    // Two XOR passes of the same line cancel, so the row goes back to black, end point included.
    line(0, 5, 40, 5);
    line(0, 5, 40, 5);
    EXPECT_EQ(Row(5, 0, 40), std::string(41, '.')) << "XOR twice restores page 0";

    // Page 1 keeps its own write mode. Only page 0 was switched to XOR, so page 1 draws in copy
    // mode.
    setactivepage(1);
    line(0, 5, 40, 5);
    line(0, 5, 40, 5);
    EXPECT_EQ(Row(5, 0, 39), std::string(40, '#')) << "page 1 still copies";

    setactivepage(0);
    // Page 0 is black after the XOR passes, so two copy-mode lines leave the row lit.
    setwritemode(COPY_PUT);
    line(0, 5, 40, 5);
    line(0, 5, 40, 5);
    EXPECT_EQ(Row(5, 0, 39), std::string(40, '#'));
}

// ---- fill settings ----

TEST_F(StateTest, FillSettingsAndTheirErrorCode) {
    struct Case {
        int pattern, color;
        FillSettings expected;
        int result;
    };
    // The cases run in order, and each expectation depends on the rows before it. After
    // CLOSE_DOT_FILL with 0x123456 is stored, USER_FILL reports grOk and changes nothing. Pattern
    // 13 and pattern -1 report grError and also keep the earlier settings.
    const Case cases[] = {
        {SOLID_FILL, RED, {SOLID_FILL, RED}, grOk},
        {EMPTY_FILL, LIGHTBLUE, {EMPTY_FILL, LIGHTBLUE}, grOk},
        {CLOSE_DOT_FILL, 0x123456, {CLOSE_DOT_FILL, 0x123456}, grOk},
        {USER_FILL, MAGENTA, {CLOSE_DOT_FILL, 0x123456}, grOk},  // changes nothing
        {13, BLUE, {CLOSE_DOT_FILL, 0x123456}, grError},
        {-1, BLUE, {CLOSE_DOT_FILL, 0x123456}, grError},
    };
    for (const Case& c : cases) {
        setfillstyle(c.pattern, c.color);
        FillSettings s{};
        getfillsettings(&s);
        EXPECT_EQ(s.pattern, c.expected.pattern) << "setfillstyle(" << c.pattern << ", " << c.color << ")";
        EXPECT_EQ(s.color, c.expected.color) << "setfillstyle(" << c.pattern << ", " << c.color << ")";
        EXPECT_EQ(graphresult(), c.result) << "setfillstyle(" << c.pattern << ", " << c.color << ")";
        // The second read expects grOk, so the error code is cleared once it has been read.
        EXPECT_EQ(graphresult(), grOk);
    }
}

TEST_F(StateTest, RejectedFillStyleKeepsTheBrush) {
    setfillstyle(SOLID_FILL, RED);
    setfillstyle(13, GREEN);
    // The rejected style leaves the solid red brush in use, so the bar is red, not green.
    bar(0, 0, 10, 10);
    EXPECT_EQ(getpixel(5, 5), RED);
}

TEST_F(StateTest, UserFillPatternIsKeptAndReportedAsGiven) {
    const char pattern[8] = {'\x81', 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, '\x81'};
    setfillpattern(pattern, RED);
    char back[8] = {};
    // The eight bytes come back as given.
    getfillpattern(back);
    EXPECT_EQ(std::string(back, 8), std::string(pattern, 8));
    FillSettings s{};
    getfillsettings(&s);
    EXPECT_EQ(s.pattern, USER_FILL);
    EXPECT_EQ(s.color, RED);

    // Null pointers are ignored.
    setfillpattern(nullptr, GREEN);
    // Null pointers are passed to each of the three calls.
    getfillpattern(nullptr);
    getfillsettings(nullptr);
    getfillsettings(&s);
    // The colour is still RED, so setfillpattern with a null pattern changed nothing.
    EXPECT_EQ(s.color, RED);
}

TEST_F(StateTest, SetFillStyleChangesOnlyTheActivePageBrush) {
    // A new window: page 0 has the white brush of the start state, pages 1 to 3
    // the stock white brush.
    setfillstyle(SOLID_FILL, GREEN);
    bar(0, 0, 10, 10);
    EXPECT_EQ(getpixel(5, 5), GREEN);
    setactivepage(1);
    // Page 1 was not touched by setfillstyle, so its bar is still white.
    bar(0, 0, 10, 10);
    EXPECT_EQ(getpixel(5, 5), WHITE);
}

TEST_F(StateTest, EmptyFillKeepsTheBackgroundOfItsMoment) {
    setbkcolor(GREEN);
    setfillstyle(EMPTY_FILL, LIGHTBLUE);
    setbkcolor(CYAN);
    bar(0, 0, 10, 10);
    // EMPTY_FILL takes the background colour in force when setfillstyle runs, GREEN here. Setting
    // CYAN afterwards does not change what the bar draws.
    EXPECT_EQ(getpixel(5, 5), GREEN);
}

// ---- viewport and position ----

TEST_F(StateTest, ViewportOffsetsAndClips) {
    struct Case {
        int clip;
        int x, y;       // put at these viewport coordinates
        int px, py;     // lands on this page pixel
        bool expected;  // whether it lands at all
    };
    // The viewport is (10, 20) to (110, 120). With clipping, viewport x runs from 0 to 99: x = 99
    // lands on page 109, while x = 100 (page 110) is cut off. The same holds for y. Without
    // clipping, (100, 50) still lands at (110, 70) and (-1, -1) lands at (9, 19).
    const Case cases[] = {
        {1, 0, 0, 10, 20, true},       {1, 99, 99, 109, 119, true}, {1, 100, 99, 110, 119, false},
        {1, 99, 100, 109, 120, false}, {1, -1, 0, 9, 20, false},    {0, 100, 50, 110, 70, true},
        {0, -1, -1, 9, 19, true},
    };
    for (const Case& c : cases) {
        cleardevice();
        setviewport(10, 20, 110, 120, c.clip);
        // setviewport moves the current position to the viewport's (0, 0).
        EXPECT_EQ(getx(), 0);
        EXPECT_EQ(gety(), 0);
        putpixel(c.x, c.y, WHITE);
        // The full viewport is restored before reading, so getpixel takes page coordinates.
        setviewport(0, 0, kW, kH, 0);
        EXPECT_EQ(getpixel(c.px, c.py) == WHITE, c.expected)
            << "clip " << c.clip << ", putpixel(" << c.x << ", " << c.y << ")";
    }
}

TEST_F(StateTest, ClipRegionLimitsReadingToo) {
    putpixel(5, 5, RED);
    setviewport(10, 10, 50, 50, 1);
    // Viewport (-5, -5) is page (5, 5). It lies outside the clip and reads as -1 even though it
    // holds RED.
    EXPECT_EQ(getpixel(-5, -5), -1);
    EXPECT_EQ(getpixel(0, 0), BLACK);
    setviewport(10, 10, 50, 50, 0);
    // Without clipping, the same viewport coordinates read the RED pixel.
    EXPECT_EQ(getpixel(-5, -5), RED);
}

TEST_F(StateTest, ViewSettingsAreReportedAsGiven) {
    ViewportSettings v{};
    getviewsettings(&v);
    // The default viewport's right and bottom are kW and kH, not kW - 1 and kH - 1.
    EXPECT_EQ((std::vector<int>{v.left, v.top, v.right, v.bottom, v.clip}), (std::vector<int>{0, 0, kW, kH, 0}));
    setviewport(50, 40, 10, 5, 7);  // inverted, any non-zero clip
    getviewsettings(&v);
    EXPECT_EQ((std::vector<int>{v.left, v.top, v.right, v.bottom, v.clip}), (std::vector<int>{50, 40, 10, 5, 7}));
    // getmaxx and getmaxy follow the page size, not the inverted viewport set just before.
    EXPECT_EQ(getmaxx(), kW - 1);
    EXPECT_EQ(getmaxy(), kH - 1);
    getviewsettings(nullptr);
}

TEST_F(StateTest, InvertedClipRectangleClipsToTheSameArea) {
    setviewport(50, 40, 10, 5, 1);  // origin (50, 40), clip [10, 50) x [5, 40)
    putpixel(-1, -1, WHITE);        // page (49, 39): inside
    putpixel(0, 0, WHITE);          // page (50, 40): outside
    setviewport(0, 0, kW, kH, 0);
    EXPECT_EQ(getpixel(49, 39), WHITE);
    EXPECT_EQ(getpixel(50, 40), BLACK);
}

// Each page keeps its own current position.
TEST_F(StateTest, CurrentPositionMovesPerPage) {
    moveto(10, 10);
    // (10, 10) moved by (5, -3) gives (15, 7).
    moverel(5, -3);
    EXPECT_EQ(getx(), 15);
    EXPECT_EQ(gety(), 7);
    setactivepage(1);
    EXPECT_EQ(getx(), 0);
    EXPECT_EQ(gety(), 0);
    moveto(3, 4);
    setactivepage(0);
    // The moveto on page 1 left page 0's position alone.
    EXPECT_EQ(getx(), 15);
    EXPECT_EQ(gety(), 7);

    // setviewport resets the position on every page, not only the active one. The loop checks each
    // page.
    setviewport(20, 20, 60, 60, 1);
    for (int page = 0; page < PAGE_COUNT; ++page) {
        setactivepage(page);
        EXPECT_EQ(getx(), 0) << "page " << page;
        EXPECT_EQ(gety(), 0) << "page " << page;
    }
}

TEST_F(StateTest, WindowMetricsMatchTheOpenedWindow) {
    // The window's outer size, frame included, is what getwindowwidth and getwindowheight report.
    const plat::RECT outer = plat::testing::OuterRect(Handle(id_));
    EXPECT_EQ(getwindowwidth(), outer.right - outer.left);
    EXPECT_EQ(getwindowheight(), outer.bottom - outer.top);
    // The largest client area that fits leaves room for the same frame.
    const int frameX = getwindowwidth() - kW;
    const int frameY = getwindowheight() - kH;
    EXPECT_EQ(getmaxwidth(), plat::GetSystemMetrics(plat::SM_CXSCREEN) - frameX);
    EXPECT_EQ(getmaxheight(), plat::GetSystemMetrics(plat::SM_CYSCREEN) - frameY);
}

}  // namespace
