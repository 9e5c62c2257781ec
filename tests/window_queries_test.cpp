// The driver, mode and error queries, the per-window result code, the aspect
// ratio and what graphdefaults resets.
#include <gtest/gtest.h>

#include <cstring>

#include "window_helpers.h"

namespace {

using namespace window_test;

// detectgraph, getdrivername, getgraphmode, getmaxmode and restorecrtmode are called with no
// window open. Driver and mode start at -5, so a detectgraph that wrote nothing would fail both
// checks. A successful call leaves VGA and VGAHI in them.
TEST(DriverQueries, FixedAnswersNeedNoWindow) {
    int driver = -5, mode = -5;
    detectgraph(&driver, &mode);
    EXPECT_EQ(driver, VGA);
    EXPECT_EQ(mode, VGAHI);
    detectgraph(nullptr, nullptr);  // nowhere to store: nothing happens
    EXPECT_STREQ(getdrivername(), "EGAVGA");
    EXPECT_EQ(getgraphmode(), 2);
    EXPECT_EQ(getmaxmode(), 2);
    // Nothing is checked after restorecrtmode. The test only needs it to return when no window
    // exists.
    restorecrtmode();
}

TEST(DriverQueries, ErrorMessages) {
    const struct {
        int code;
        const char* text;
    } cases[] = {
        {grOk, "No error"},
        {grNoInitGraph, "Graphics not installed"},
        {grInvalidDriver, "Invalid device driver file"},
        {grNoFontMem, "Not enough meory to load font"},
        {grError, "Graphics error"},
        {grInvalidDeviceNum, "Invalid device number"},
        {1, nullptr},
        {-16, nullptr},
        {1 << 31, nullptr},
    };
    // Codes with no text must give a null pointer rather than a string. That covers 1, -16 and the
    // lowest int. The loop checks the pointer itself for those rows and compares text for the
    // rest.
    for (const auto& c : cases) {
        if (c.text == nullptr) {
            EXPECT_EQ(grapherrormsg(c.code), nullptr) << c.code;
        } else {
            EXPECT_STREQ(grapherrormsg(c.code), c.text) << c.code;
        }
    }
}

// Each row gives a driver, the expected low and high mode, and whether grInvalidDriver is
// recorded. Driver 0, -2, 11 and 1 << 30 are refused: both outputs become -1. A valid driver such
// as 5 gives the single mode 3.
TEST_F(WindowTest, ModeRangesByDriver) {
    ASSERT_GE(initwindow(64, 48, "modes", 0, 0, false, false), 0);
    const struct {
        int driver, lo, hi;
        bool error;
    } cases[] = {
        {-1, 0, 2, false}, {0, -1, -1, true}, {1, 0, 4, false},   {2, 0, 5, false},   {3, 0, 1, false},
        {4, 0, 1, false},  {5, 3, 3, false},  {6, 0, 1, false},   {7, 0, 0, false},   {8, 0, 5, false},
        {9, 0, 2, false},  {10, 0, 0, false}, {11, -1, -1, true}, {-2, -1, -1, true}, {1 << 30, -1, -1, true},
    };
    for (const auto& c : cases) {
        // The 99 starting values show that both outputs are written even for a refused driver.
        int lo = 99, hi = 99;
        getmoderange(c.driver, &lo, &hi);
        EXPECT_EQ(lo, c.lo) << "driver " << c.driver;
        EXPECT_EQ(hi, c.hi) << "driver " << c.driver;
        EXPECT_EQ(graphresult(), c.error ? grInvalidDriver : grOk) << "driver " << c.driver;
        // This second read returns grOk because the previous graphresult cleared the code. Each
        // row therefore starts with no error.
        EXPECT_EQ(graphresult(), grOk) << "driver " << c.driver;
    }
    getmoderange(0, nullptr, nullptr);  // nowhere to store, the error is still kept
    EXPECT_EQ(graphresult(), grInvalidDriver);
}

TEST_F(WindowTest, ModeNameIsTheCurrentWindowsSize) {
    initwindow(800, 600, "a", 0, 0, false, false);
    EXPECT_STREQ(getmodename(0), "800*600 VGAHI");
    initwindow(640, 480, "b", 0, 0, false, false);
    char* name = getmodename(3);
    EXPECT_STREQ(name, "640*480 VGAHI");
    // Ids grow by one per initwindow, so the current id minus one is the 800 x 600 window.
    setcurrentwindow(getcurrentwindow() - 1);
    EXPECT_STREQ(getmodename(0), "800*600 VGAHI");
    // The pointer kept from the earlier call now reads the new text. Each call writes into the
    // same buffer.
    EXPECT_STREQ(name, "800*600 VGAHI") << "one buffer, overwritten by the next call";
}

TEST_F(WindowTest, GraphDefaultsResetsTheStoredState) {
    // The sixth argument true opens the window double-buffered. The active-page check after
    // graphdefaults depends on it.
    initwindow(64, 48, "defaults", 0, 0, true, false);
    setaspectratio(3, 4);
    int x = 0, y = 0;
    getaspectratio(&x, &y);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 4);
    setfillstyle(13, RED);  // records grError
    setactivepage(3);
    setvisualpage(2);
    setrefreshingtulo(false);
    setlinestyle(DASHED_LINE, 0x1234, 5);

    // graphdefaults brings the aspect ratio back to 10000 by 10000 and clears the recorded error.
    // It sets drawing to page 1, showing to page 0 and refreshing on. The line becomes solid with
    // thickness 1, but the user pattern 0x1234 is kept.
    graphdefaults();
    getaspectratio(&x, &y);
    EXPECT_EQ(x, 10000);
    EXPECT_EQ(y, 10000);
    EXPECT_EQ(graphresult(), grOk);
    EXPECT_EQ(getactivepage(), 1) << "double-buffered: drawing goes to page 1";
    EXPECT_EQ(getvisualpage(), 0);
    EXPECT_EQ(getrefreshingtulo(), 1);
    LineSettings line{};
    getlinesettings(&line);
    EXPECT_EQ(line.style, SOLID_LINE);
    EXPECT_EQ(line.thickness, 1);
    EXPECT_EQ(line.pattern, 0x1234u) << "the user pattern is kept";
    TextSettings text{};
    gettextsettings(&text);
    EXPECT_EQ(text.font, DEFAULT_FONT);
    EXPECT_EQ(text.direction, HORIZ_DIR);
    EXPECT_EQ(text.charsize, 1);
    EXPECT_EQ(text.horiz, LEFT_TEXT);
    EXPECT_EQ(text.vert, TOP_TEXT);
    ViewportSettings view{};
    getviewsettings(&view);
    // The viewport is reset to span the whole 64 x 48 window, with clipping off.
    EXPECT_EQ(view.right, 64);
    EXPECT_EQ(view.bottom, 48);
    EXPECT_EQ(view.clip, 0);
    EXPECT_EQ(getcolor(), WHITE);
    EXPECT_EQ(converttorgb(LIGHTGRAY), 0xC0C0C0);
}

// Each of -1, 0 and 1 must return. The test passes just by finishing.
TEST(Delay, NegativeTimeDoesNotWait) {
    delay(-1);  // would be an endless wait if passed on as an unsigned time
    delay(0);
    delay(1);
}

}  // namespace
