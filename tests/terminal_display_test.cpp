// The terminal display's own parts, without a terminal: what the terminal's
// bytes become for getch and the mouse functions (through the same calls the
// other displays use, into a window on the in-memory display), where a window
// goes in the terminal's cells, and what the encoder writes for the palette.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "display/terminal/terminal_frame.h"
#include "display/terminal/terminal_input.h"
#include "plat/testing.h"
#include "tulo.h"
#include "window_helpers.h"

namespace {

using plat::display::terminal::DeliverAll;
using plat::display::terminal::FitWindow;
using plat::display::terminal::FrameEncoder;
using plat::display::terminal::Graphics;
using plat::display::terminal::InputEvent;
using plat::display::terminal::InputParser;
using plat::display::terminal::Layout;

// The window of these tests fills 20 x 7 cells.
const Layout kLayout{20, 7, 320, 200};

class TerminalInput : public ::testing::Test {
  protected:
    void SetUp() override { id_ = initwindow(320, 200, "terminal"); }
    void TearDown() override { closegraph(id_); }

    // Feeds `chunks` as separate reads, then lets the Escape time-out pass.
    void Type(const std::vector<std::string>& chunks) {
        InputParser parser;
        std::vector<InputEvent> events;
        for (const std::string& chunk : chunks) parser.Feed(chunk.data(), chunk.size(), events);
        parser.Flush(events);
        DeliverAll(window_test::Handle(id_), events, kLayout);
        ASSERT_TRUE(plat::testing::Sync(window_test::Handle(id_)));
    }

    std::vector<int> Keys() {
        std::vector<int> codes;
        while (kbhit()) codes.push_back(getch());
        return codes;
    }

    int id_ = -1;
};

TEST_F(TerminalInput, KeysReachGetchWithTheCodesOfTheOtherDisplays) {
    struct Case {
        std::vector<std::string> typed;
        std::vector<int> codes;
    };
    const Case cases[] = {
        {{"aZ7 "}, {'a', 'Z', '7', ' '}},
        {{"\r", "\x7f", "\b", "\t"}, {13, 8, 8, 9}},
        {{"\x1b"}, {27}},                   // Escape alone, after the time-out
        {{"\x1b", "\x1b[A"}, {27, 0, 72}},  // Escape, then Up
        {{"\x1b["}, {27, '['}},             // a sequence cut short
        {{"\x1b[", "B"}, {0, 80}},          // a sequence split across reads
        {{"\x1b[D\x1b[C\x1bOA"}, {0, 75, 0, 77, 0, 72}},
        {{"\x1b[H\x1b[1~\x1bOH", "\x1b[F\x1b[4~"}, {0, 71, 0, 71, 0, 71, 0, 79, 0, 79}},
        {{"\x1b[5~\x1b[6~\x1b[2~\x1b[3~"}, {0, 73, 0, 81, 0, 82, 0, 83}},
        {{"\x1bOP\x1b[[B\x1b[13~\x1bOS\x1b[15~\x1b[17~\x1b[20~"}, {0, 59, 0, 60, 0, 61, 0, 62, 0, 63, 0, 64, 0, 67}},
        {{"\x1b[1;5A\x1b[3;2~"}, {0, 72, 0, 83}},  // with modifiers
        {{"\x01\x1a\n"}, {1, 26, 10}},             // Ctrl+A, Ctrl+Z, Ctrl+J
        {{"\x1bx"}, {}},                           // Alt+X: a menu key, not input
        {{"a\x1b[Zb"}, {'a', 9, 'b'}},             // Shift+Tab
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& s : c.typed) shown += s;
        SCOPED_TRACE(::testing::PrintToString(shown));
        Type(c.typed);
        EXPECT_EQ(Keys(), c.codes);
    }
}

TEST_F(TerminalInput, MouseReportsReachTheWindowThroughTheScaling) {
    // Cell (5, 2) from 0 is window point (88, 71) of 20 x 7 cells over 320 x 200.
    struct Case {
        std::string report;
        int kind;
    };
    const Case cases[] = {
        {"\x1b[<0;6;3M", WM_LBUTTONDOWN}, {"\x1b[<0;6;3m", WM_LBUTTONUP},   {"\x1b[<2;6;3M", WM_RBUTTONDOWN},
        {"\x1b[<2;6;3m", WM_RBUTTONUP},   {"\x1b[<1;6;3M", WM_MBUTTONDOWN}, {"\x1b[<1;6;3m", WM_MBUTTONUP},
        {"\x1b[<35;6;3M", WM_MOUSEMOVE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.report));
        clearmouseclick(c.kind);
        Type({c.report});
        ASSERT_TRUE(ismouseclick(c.kind));
        int x = -1, y = -1;
        getmouseclick(c.kind, x, y);
        EXPECT_EQ(x, 88);
        EXPECT_EQ(y, 71);
    }
    // The wheel, both ways.
    for (const char* report : {"\x1b[<64;6;3M", "\x1b[<65;6;3M"}) {
        clearmouseclick(WM_MOUSEWHEEL);
        Type({report});
        EXPECT_TRUE(ismouseclick(WM_MOUSEWHEEL)) << report;
    }
    // The last cell of the window, and a press beside the picture (nothing).
    Type({"\x1b[<0;20;7M"});
    int x = -1, y = -1;
    getmouseclick(WM_LBUTTONDOWN, x, y);
    EXPECT_EQ(x, 312);
    EXPECT_EQ(y, 185);
    Type({"\x1b[<0;21;3M", "\x1b[<0;3;8M"});
    EXPECT_FALSE(ismouseclick(WM_LBUTTONDOWN));
}

TEST(TerminalLayout, WindowsKeepTheirSizeOrShrinkToFitKeepingTheirProportions) {
    struct Case {
        int width, height, termCols, termRows, cellW, cellH;
        int cols, rows;
    };
    const Case cases[] = {
        {320, 200, 100, 30, 16, 32, 20, 7},  // fits: its own size in cells
        {640, 480, 80, 24, 8, 16, 64, 24},   // too tall: 0.8 of it
        {2000, 100, 80, 24, 8, 16, 80, 2},   // too wide
        {1, 1, 80, 24, 8, 16, 1, 1},        {640, 480, 1, 1, 8, 16, 1, 1},
    };
    for (const Case& c : cases) {
        const Layout l = FitWindow(c.width, c.height, c.termCols, c.termRows, c.cellW, c.cellH);
        EXPECT_EQ(l.cols, c.cols) << c.width << " x " << c.height;
        EXPECT_EQ(l.rows, c.rows) << c.width << " x " << c.height;
    }
}

// Sixteen stripes of the palette, 16 pixels wide, drawn into cells of 8 pixels:
// every colour arrives exactly and no blend of two appears.
TEST(TerminalEncoder, SymbolsShowThePaletteColoursExactlyWhenScaled) {
    const std::uint32_t palette[16] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0,
                                       0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
    const int width = 256, height = 32;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) pixels[static_cast<std::size_t>(y) * width + x] = 0xFF000000u | palette[x / 16];
    }
    FrameEncoder encoder(Graphics::Symbols, nullptr);
    const std::string& out = encoder.Encode(pixels.data(), width, Layout{16, 1, width, height}, 8, 16);
    std::set<std::uint32_t> seen;
    const std::regex colour("\x1b\\[(?:[34]8;2;\\d+;\\d+;\\d+;?)+m");
    const std::regex triple("[34]8;2;(\\d+);(\\d+);(\\d+)");
    for (std::sregex_iterator it(out.begin(), out.end(), colour), end; it != end; ++it) {
        const std::string sgr = it->str();
        for (std::sregex_iterator t(sgr.begin(), sgr.end(), triple); t != end; ++t) {
            seen.insert(
                static_cast<std::uint32_t>(std::stoi((*t)[1]) << 16 | std::stoi((*t)[2]) << 8 | std::stoi((*t)[3])));
        }
    }
    EXPECT_EQ(seen, std::set<std::uint32_t>(std::begin(palette), std::end(palette))) << out;
}

TEST(TerminalEncoder, SixelsAreOneDeviceControlString) {
    std::vector<std::uint32_t> pixels(64 * 32, 0xFF800000u);
    FrameEncoder encoder(Graphics::Sixels, nullptr);
    const std::string& out = encoder.Encode(pixels.data(), 64, Layout{8, 2, 64, 32}, 8, 16);
    ASSERT_GT(out.size(), 4u);
    EXPECT_EQ(out.substr(0, 2), "\x1bP");
    EXPECT_EQ(out.substr(out.size() - 2), "\x1b\\");
    EXPECT_NE(out.find("#0;2;50;0;0"), std::string::npos) << "red as a sixel colour (percent)";
}

}  // namespace
