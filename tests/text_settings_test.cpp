// Fonts and text settings of a window: the font request built from the font
// tables, the sizes measured through textheight and textwidth, the user
// character size (zero divisors included), settings outside the tables, the
// alignment flags applied to the pages at once and lazily, and the settings
// record.
#include <gtest/gtest.h>

#include <string>

#include "plat/gdi.h"
#include "text_internal.h"
#include "window_helpers.h"

namespace {

using namespace window_test;

class TextSettingsTest : public WindowTest {
  protected:
    // SetUp asserts a non-negative id from initwindow so that no test runs without its window; the
    // WindowTest TearDown later checks every window's lock and closes all windows.
    void SetUp() override { ASSERT_GE(initwindow(200, 100, "text", 0, 0, false, false), 0); }
    WindowData* wd() const { return TULO__GetWindowDataPtr(nullptr); }
    // The alignment flags each page holds, as "f0 f1 f2 f3".
    std::string PageFlags() const {
        std::string s;
        for (int i = 0; i < PAGE_COUNT; ++i) {
            if (i) s += ' ';
            s += std::to_string(plat::GetTextAlign(wd()->pageDC[i]));
        }
        return s;
    }
    // All writes exactly four copies, so its string matches PageFlags only while PAGE_COUNT is 4.
    static std::string All(unsigned flags) {
        const std::string f = std::to_string(flags);
        return f + " " + f + " " + f + " " + f;
    }
};

// TextFontRequest is called directly, with no window, so each case tests only the mapping from
// settings and user factors to a font request.
TEST(TextTables, FontRequestsFollowTheTables) {
    struct Case {
        TextSettings settings;
        int multX, divX, multY, divY;
        tulo::FontRequest expected;
    };
    // Font 1 at size 0 with multX 3 and multY 2 starts from its default of 31 high and 22 wide,
    // giving 31 * 2 = 62 high and 22 * 3 = 66 wide: multY scales the height and multX the width.
    const Case cases[] = {
        {{0, 0, 3, 0, 2}, 1, 1, 1, 1, {24, 24, 0, 0, 700, 1, "Console"}},
        {{1, 0, 4, 0, 2}, 1, 1, 1, 1, {31, 22, 0, 0, 400, 18, "Times New Roman"}},
        {{4, 1, 2, 0, 2}, 1, 1, 1, 1, {21, 14, 900, 900, 400, 34, "Arial"}},
        {{4, 0, 0, 0, 2}, 1, 2, 1, 2, {16, 11, 0, 0, 400, 34, "Arial"}},
        {{1, 0, 0, 0, 2}, 3, 1, 2, 1, {62, 66, 0, 0, 400, 18, "Times New Roman"}},
        {{0, 0, 0, 0, 2}, 5, 1, 5, 1, {0, 0, 0, 0, 700, 1, "Console"}},  // font 0's user size is its default
        {{10, 0, 10, 0, 2}, 1, 1, 1, 1, {128, 76, 0, 0, 700, 2, "Courier New Bold"}},
        {{2, 0, 1, 0, 2}, 1, 1, 1, 1, {5, 3, 0, 0, 400, 50, "Small Fonts"}},
        {{5, 2, 7, 0, 2}, 1, 1, 1, 1, {64, 38, 1800, 0, 400, 66, "Script"}},
        {{3, 0, 3, 0, 2}, 7, 1, 7, 1, {24, 14, 0, 0, 400, 2, "MS Sans Serif"}},  // factors wait for size 0
        // A zero divisor asks for the face's default size on that axis.
        {{1, 0, 0, 0, 2}, 1, 0, 1, 1, {31, 0, 0, 0, 400, 18, "Times New Roman"}},
        {{1, 0, 0, 0, 2}, 1, 1, 1, 0, {0, 22, 0, 0, 400, 18, "Times New Roman"}},
        // Settings outside the tables: font 0, the nearest size.
        {{11, 0, 3, 0, 2}, 1, 1, 1, 1, {24, 24, 0, 0, 700, 1, "Console"}},
        {{-1, 0, 1, 0, 2}, 1, 1, 1, 1, {8, 8, 0, 0, 700, 1, "Console"}},
        {{1, 0, 11, 0, 2}, 1, 1, 1, 1, {124, 88, 0, 0, 400, 18, "Times New Roman"}},
        {{1, 0, -4, 0, 2}, 1, 1, 1, 1, {18, 13, 0, 0, 400, 18, "Times New Roman"}},
    };
    for (const Case& k : cases) {
        const TextSettings& s = k.settings;
        // The cases have no names, so the trace labels a failure with its font, direction and
        // size.
        SCOPED_TRACE("font " + std::to_string(s.font) + " dir " + std::to_string(s.direction) + " size " +
                     std::to_string(s.charsize));
        const tulo::FontRequest r = tulo::TextFontRequest(s, k.multX, k.divX, k.multY, k.divY);
        EXPECT_EQ(r.height, k.expected.height);
        EXPECT_EQ(r.width, k.expected.width);
        EXPECT_EQ(r.escapement, k.expected.escapement);
        EXPECT_EQ(r.orientation, k.expected.orientation);
        EXPECT_EQ(r.weight, k.expected.weight);
        EXPECT_EQ(r.pitchAndFamily, k.expected.pitchAndFamily);
        EXPECT_STREQ(r.face, k.expected.face);
    }
}

TEST(TextTables, AlignmentFlagsTurnWithTheDirection) {
    struct Case {
        int direction, horiz, vert;
        unsigned flags;
    };
    // The out-of-range {0, 7, -3} takes horiz 2 and vert 0, the nearest entries, so it expects 10,
    // the same as {0, 2, 0}.
    const Case cases[] = {
        {0, 1, 1, 30}, {1, 1, 1, 30}, {0, 0, 2, 0}, {1, 0, 2, 10},  {0, 2, 0, 10}, {1, 2, 1, 6},
        {0, 0, 0, 8},  {0, 0, 1, 24}, {1, 0, 0, 8}, {0, 7, -3, 10},  // beyond the table: the nearest entry
    };
    for (const Case& k : cases) {
        const TextSettings s{0, k.direction, 1, k.horiz, k.vert};
        EXPECT_EQ(tulo::TextAlignFlags(s), k.flags) << "dir " << k.direction << " h " << k.horiz << " v " << k.vert;
    }
}

TEST_F(TextSettingsTest, TextHeightGivesTheCellHeightOfEachStyle) {
    // Before any settextstyle the stock font is still in the pages, and it measures 16 high.
    EXPECT_EQ(textheight("X"), 16) << "before any settextstyle: the default font";
    struct Case {
        int font, direction, charsize;
        int multX, divX, multY, divY;
        int height;
    };
    const Case cases[] = {
        {1, 0, 4, 1, 1, 1, 1, 31}, {0, 0, 3, 1, 1, 1, 1, 24},  {4, 0, 0, 1, 2, 1, 2, 16},
        {1, 0, 0, 3, 1, 2, 1, 62}, {4, 1, 2, 1, 1, 1, 1, 21},  {2, 0, 10, 1, 1, 1, 1, 36},
        {5, 0, 6, 1, 1, 1, 1, 53}, {10, 1, 9, 1, 1, 1, 1, 96}, {0, 0, 0, 1, 0, 1, 0, 16},  // zero divisors: default
        {1, 0, 0, 1, 0, 1, 0, 16},
    };
    for (const Case& k : cases) {
        // The factors are set before the style, so they are already in place when a style with
        // size 0 selects the user size.
        setusercharsize(k.multX, k.divX, k.multY, k.divY);
        settextstyle(k.font, k.direction, k.charsize);
        EXPECT_EQ(textheight("Hg"), k.height) << "font " << k.font << " size " << k.charsize;
        // The empty string measures as high as "Hg": the height comes from the cell, not from the
        // characters.
        EXPECT_EQ(textheight(""), k.height);
    }
}

TEST_F(TextSettingsTest, FontZeroIsFixedPitchAndWidthsAddUp) {
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 3);
    // Font 0 is 8 pixels per size step, so size 3 gives 24 for every character, and the widths are
    // the character count times 24.
    EXPECT_EQ(textwidth("i"), 24);
    EXPECT_EQ(textwidth("Grafika"), 7 * 24);
    EXPECT_EQ(textwidth("iiii"), textwidth("MMMM"));
    EXPECT_EQ(textwidth(""), 0);
    EXPECT_EQ(textwidth(nullptr), 0);

    // Vertical text is measured along its own baseline.
    settextstyle(DEFAULT_FONT, VERT_DIR, 2);
    // With VERT_DIR the width runs along the vertical baseline, so three characters at size 2
    // measure 3 * 16, and the height is still one cell of 16.
    EXPECT_EQ(textwidth("abc"), 3 * 16);
    EXPECT_EQ(textheight("abc"), 16);
}

TEST_F(TextSettingsTest, UserSizeWaitsWhileATableSizeIsSelected) {
    settextstyle(TRIPLEX_FONT, HORIZ_DIR, 3);
    setusercharsize(4, 1, 4, 1);
    // Table size 3 is still selected, so the height stays 23 after the new factors.
    EXPECT_EQ(textheight("X"), 23);
    settextstyle(TRIPLEX_FONT, HORIZ_DIR, USER_CHAR_SIZE);
    EXPECT_EQ(textheight("X"), 4 * 31);
    // The height goes from 4 * 31 = 124 back to 31, the default of font 1 at the user size.
    setusercharsize(1, 1, 1, 1);  // rebuilt at once while the user size is selected
    EXPECT_EQ(textheight("X"), 31);
}

TEST_F(TextSettingsTest, SettingsAreStoredUnchanged) {
    settextstyle(42, 3, 99);
    settextjustify(-1, 5);
    TextSettings s{};
    gettextsettings(&s);
    EXPECT_EQ(s.font, 42);
    EXPECT_EQ(s.direction, 3);
    EXPECT_EQ(s.charsize, 99);
    EXPECT_EQ(s.horiz, -1);
    EXPECT_EQ(s.vert, 5);
    // Font 42 falls back to font 0 and size 99 to size 10, giving 10 * 8 = 80.
    EXPECT_EQ(textheight("X"), 80) << "font 0 at the largest size";
    // This draws only to show that output does not stop on the unchanged settings; nothing is
    // checked afterwards.
    outtextxy(10, 10, "still drawable");
}

TEST_F(TextSettingsTest, JustifyAppliesToAllPagesAndKeepsTheUpdateFlagOfOuttext) {
    settextjustify(CENTER_TEXT, CENTER_TEXT);
    // CENTER_TEXT on both axes is 30 on every page; the value appears before any text is drawn.
    EXPECT_EQ(PageFlags(), All(30));
    outtext("");  // switches the pages to the outtext alignment
    EXPECT_EQ(wd()->textAlignMode, 1);
    // The mode outtext sets adds 1 to the flags, so 30 becomes 31.
    EXPECT_EQ(PageFlags(), All(31));
    settextjustify(LEFT_TEXT, TOP_TEXT);
    // LEFT_TEXT and TOP_TEXT map to 0, and the 1 is the bit that the current mode adds.
    EXPECT_EQ(PageFlags(), All(1));
    EXPECT_EQ(wd()->textAlignMode, 1) << "settextjustify does not change the mode";
}

TEST_F(TextSettingsTest, DrawingReappliesTheAlignmentOnlyWhenItsKindChanges) {
    settextjustify(RIGHT_TEXT, BOTTOM_TEXT);  // 10
    // The sentinel overwrites every page's flags directly, so an unchanged sentinel after a call
    // shows that the call applied nothing.
    const plat::UINT sentinel = plat::TA_CENTER | plat::TA_BASELINE;
    auto mark = [&] {
        for (plat::HDC page : wd()->pageDC) plat::SetTextAlign(page, sentinel);
    };

    outtext("a");
    EXPECT_EQ(PageFlags(), All(11)) << "the first outtext applies its alignment";
    mark();
    outtext("b");
    EXPECT_EQ(PageFlags(), All(sentinel)) << "a second outtext applies nothing";
    outtextxy(50, 50, "c");
    // outtextxy applies the flags without the outtext bit, so 11 becomes 10.
    EXPECT_EQ(PageFlags(), All(10));
    mark();
    outtextxy(60, 60, "d");
    EXPECT_EQ(PageFlags(), All(sentinel));
    outtext("e");
    EXPECT_EQ(PageFlags(), All(11));

    // A change of direction alone does not re-apply the flags.
    settextjustify(LEFT_TEXT, TOP_TEXT);
    settextstyle(DEFAULT_FONT, VERT_DIR, 1);
    outtext("f");
    // Vertical text with LEFT_TEXT and TOP_TEXT would map to 10, yet the pages keep the 1 that
    // settextjustify wrote for horizontal text.
    EXPECT_EQ(PageFlags(), All(1)) << "still the flags of horizontal text";

    // graphdefaults marks the alignment as not applied: the next output applies it.
    mark();
    graphdefaults();
    // Mode 2 means no alignment has been applied, so the next outtext writes the flags over the
    // sentinel and sets mode 1.
    EXPECT_EQ(wd()->textAlignMode, 2);
    outtext("g");
    EXPECT_EQ(PageFlags(), All(1));
    EXPECT_EQ(wd()->textAlignMode, 1);
}

TEST_F(TextSettingsTest, GraphdefaultsKeepsTheFontOfThePages) {
    settextstyle(TRIPLEX_FONT, HORIZ_DIR, 4);
    graphdefaults();
    // graphdefaults resets the stored settings but leaves the size 4 triplex font in the pages,
    // and textheight measures that font: 31 rather than the 16 of the stock font.
    EXPECT_EQ(textheight("X"), 31);
    TextSettings s{};
    gettextsettings(&s);
    EXPECT_EQ(s.font, DEFAULT_FONT);
    EXPECT_EQ(s.charsize, 1);
}

TEST_F(TextSettingsTest, RebuildingAFontDeletesTheOneItReplaces) {
    plat::HGDIOBJ stock = plat::GetStockObject(plat::SYSTEM_FONT);
    EXPECT_EQ(plat::GetCurrentObject(wd()->pageDC[0], plat::OBJ_FONT), stock);
    settextstyle(TRIPLEX_FONT, HORIZ_DIR, 4);
    plat::HGDIOBJ first = plat::GetCurrentObject(wd()->pageDC[0], plat::OBJ_FONT);
    EXPECT_EQ(plat::GetObjectType(stock), plat::OBJ_FONT) << "the default font survives";
    // The new factors rebuild the font even though table size 4 is selected, so a new object
    // replaces the first one.
    setusercharsize(1, 2, 1, 2);
    plat::HGDIOBJ second = plat::GetCurrentObject(wd()->pageDC[0], plat::OBJ_FONT);
    EXPECT_NE(second, first);
    // GetObjectType returns 0 for a handle that was deleted.
    EXPECT_EQ(plat::GetObjectType(first), 0u) << "the replaced font is deleted";
    // Every page holds the same rebuilt font.
    for (plat::HDC page : wd()->pageDC) EXPECT_EQ(plat::GetCurrentObject(page, plat::OBJ_FONT), second);
}

TEST(TextSettingsNoWindow, NullSettingsPointerNeedsNoWindow) {
    // This is a plain TEST with no fixture, so it closes any window left open to be sure that none
    // is current.
    closegraph(WINDOW_ALL);
    ASSERT_EQ(getcurrentwindow(), WINDOW_NONE);
    // SUCCEED is reached only if gettextsettings returns before looking up a window; without a
    // window, such a lookup ends the program with status 1.
    gettextsettings(nullptr);  // would end the program if it looked for a window
    SUCCEED();
}

}  // namespace
