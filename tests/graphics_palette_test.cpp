// The global 16-entry palette as the classic calls see it: what setpalette and
// setrgbpalette change (later drawing, including the colours already chosen,
// never pixels already drawn), the record that getpalette fills, setallpalette
// with its "leave as it is" entries, the default palette that graphdefaults
// restores, the refused indexes; and setwindowtitle on the current window.
#include <gtest/gtest.h>

#include <string>

#include "plat/windowing.h"
#include "window_helpers.h"

namespace {

using namespace window_test;

class PaletteTest : public WindowTest {
  protected:
    void SetUp() override {
        id_ = initwindow(120, 80, "palette", 0, 0, false, false);
        ASSERT_GE(id_, 0);
    }
    int id_ = -1;
};

TEST_F(PaletteTest, SetPaletteChangesLaterDrawingOfTheIndex) {
    struct Case {
        const char* what;
        int color;     // given to setpalette
        int expected;  // RGB value that BLUE draws afterwards
    };
    const Case cases[] = {
        {"a palette colour names its default", RED, 0x000080},
        {"an RGB value", 0x123456, 0x123456},
        {"a marked RGB value", COLOR(5, 0, 0), 0x000005},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        graphdefaults();
        cleardevice();
        setcolor(BLUE);
        setfillstyle(SOLID_FILL, BLUE);
        putpixel(1, 1, BLUE);
        setpalette(BLUE, c.color);
        EXPECT_EQ(converttorgb(BLUE), c.expected);
        EXPECT_EQ(converttorgb(getpixel(1, 1)), 0x800000) << "a pixel already drawn keeps its colour";
        putpixel(2, 2, BLUE);
        line(10, 5, 30, 5);   // the drawing colour chosen before the change
        bar(40, 10, 50, 20);  // the fill colour chosen before the change
        EXPECT_EQ(converttorgb(getpixel(2, 2)), c.expected);
        EXPECT_EQ(converttorgb(getpixel(20, 5)), c.expected);
        EXPECT_EQ(converttorgb(getpixel(45, 15)), c.expected);
        EXPECT_EQ(getpixel(45, 15), BLUE) << "the pixel reads back as its index";
    }
    setrgbpalette(GREEN, 10, 20, 30 + 256);
    EXPECT_EQ(converttorgb(GREEN), 0x1E140A) << "the low 8 bits of each part";
}

TEST_F(PaletteTest, RecordsDefaultsAndRefusedCalls) {
    palettetype record{};
    getpalette(&record);
    EXPECT_EQ(record.size, 16);
    EXPECT_EQ(getpalettesize(), 16);
    palettetype* defaults = getdefaultpalette();
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(record.colors[i], converttorgb(i)) << i;
        EXPECT_EQ(defaults->colors[i], converttorgb(i)) << i;
    }
    defaults->colors[WHITE] = 0;
    EXPECT_EQ(getdefaultpalette()->colors[WHITE], 0xFFFFFF) << "a caller's change does not stick";

    // -1 leaves an entry alone; entries beyond size are not read.
    palettetype changes{};
    changes.size = 3;
    for (int& c : changes.colors) c = 0x0000FF;
    changes.colors[1] = -1;
    setallpalette(&changes);
    EXPECT_EQ(converttorgb(BLACK), 0x0000FF);
    EXPECT_EQ(converttorgb(BLUE), 0x800000);
    EXPECT_EQ(converttorgb(GREEN), 0x0000FF);
    EXPECT_EQ(converttorgb(CYAN), 0x808000);
    EXPECT_EQ(graphresult(), grOk);

    // Refused: nothing changes, grError is recorded.
    const auto refused = [](void (*call)()) {
        palettetype before{};
        getpalette(&before);
        call();
        palettetype after{};
        getpalette(&after);
        EXPECT_EQ(graphresult(), grError);
        for (int i = 0; i < 16; ++i) EXPECT_EQ(after.colors[i], before.colors[i]) << i;
    };
    refused([] { setpalette(16, RED); });
    refused([] { setpalette(-1, RED); });
    refused([] { setpalette(RED, -5); });
    refused([] { setrgbpalette(16, 1, 2, 3); });

    graphdefaults();
    getpalette(&record);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(record.colors[i], getdefaultpalette()->colors[i]) << i;
    setallpalette(nullptr);
    getpalette(nullptr);
}

TEST_F(PaletteTest, SetWindowTitleRenamesTheCurrentWindow) {
    const int other = initwindow(50, 40, "other", 0, 0, false, false);
    setcurrentwindow(id_);
    setwindowtitle("Score: 10");
    setwindowtitle(nullptr);
    char text[64] = {};
    plat::GetWindowTextA(Handle(id_), text, sizeof text);
    EXPECT_STREQ(text, "Score: 10");
    plat::GetWindowTextA(Handle(other), text, sizeof text);
    EXPECT_STREQ(text, "other");
}

}  // namespace
