// Drawing text on a window: where outtextxy and outtext put the text, how
// outtext moves the current position for each justification while outtextxy
// never does, the background box behind the letters, UTF-8 text, and the text
// stream drawn line by line.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>

#include "plat/gdi.h"
#include "window_helpers.h"

namespace {

using namespace window_test;

constexpr std::uint32_t kMagenta = Rgb(128, 0, 128);  // palette colour 5
constexpr std::uint32_t kGrey = Rgb(192, 192, 192);   // palette colour 7

class TextOutputTest : public WindowTest {
  protected:
    void SetUp() override {
        id_ = initwindow(kWidth, kHeight, "text", 0, 0, false, false);
        ASSERT_GE(id_, 0);
        setcolor(MAGENTA);
        setbkcolor(LIGHTGRAY);
        settextstyle(DEFAULT_FONT, HORIZ_DIR, 2);  // 16 x 16 cells
        settextjustify(LEFT_TEXT, TOP_TEXT);
    }
    // Paints the whole active page black again (device coordinates: no viewport set).
    void Clear() {
        {
            tulo::Frame frame;
            plat::PatBlt(frame.dc(), 0, 0, kWidth, kHeight, plat::BLACKNESS);
        }
        refreshalltulo();
    }
    // What the window shows once the drawing was refreshed.
    Screen Now() const { return Shown(id_); }
    // Bounding box of what is not black on the screen (right, bottom exclusive).
    plat::RECT Drawn() const {
        const Screen s = Now();
        plat::RECT r{kWidth, kHeight, 0, 0};
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                if (s.at(x, y) == kBlack) continue;
                r.left = std::min<plat::LONG>(r.left, x);
                r.top = std::min<plat::LONG>(r.top, y);
                r.right = std::max<plat::LONG>(r.right, x + 1);
                r.bottom = std::max<plat::LONG>(r.bottom, y + 1);
            }
        }
        return r;
    }
    static std::string Str(const plat::RECT& r) {
        std::ostringstream out;
        out << "(" << r.left << ", " << r.top << ") - (" << r.right << ", " << r.bottom << ")";
        return out.str();
    }
    static std::string At(int x, int y) {
        std::ostringstream out;
        out << "(" << x << ", " << y << ")";
        return out.str();
    }
    static std::string Pos() { return At(getx(), gety()); }

    static constexpr int kWidth = 240;
    static constexpr int kHeight = 120;
    int id_ = -1;
};

TEST_F(TextOutputTest, TextIsDrawnOnABoxOfTheBackgroundColour) {
    moveto(10, 10);
    outtext("AB");
    EXPECT_EQ(Str(Drawn()), Str({10, 10, 10 + 32, 10 + 16}));
    const Screen s = Now();
    int ink = 0;
    for (int y = 10; y < 26; ++y) {
        for (int x = 10; x < 42; ++x) {
            const std::uint32_t p = s.at(x, y);
            ASSERT_TRUE(p == kMagenta || p == kGrey) << "pixel (" << x << ", " << y << ") is 0x" << std::hex << p;
            ink += p == kMagenta;
        }
    }
    EXPECT_GT(ink, 20);
    EXPECT_EQ(Pos(), "(42, 10)");
}

TEST_F(TextOutputTest, OuttextMovesThePositionByJustificationAndOuttextxyNever) {
    struct Case {
        int horiz;
        int dx;  // for "abc", 48 pixels
    };
    const Case cases[] = {{LEFT_TEXT, 48}, {CENTER_TEXT, 0}, {RIGHT_TEXT, -48}};
    for (const Case& k : cases) {
        settextjustify(k.horiz, TOP_TEXT);
        moveto(100, 50);
        outtext("abc");
        EXPECT_EQ(Pos(), At(100 + k.dx, 50)) << "horiz " << k.horiz;
        outtextxy(5, 5, "abc");
        EXPECT_EQ(Pos(), At(100 + k.dx, 50)) << "outtextxy moved it, horiz " << k.horiz;
    }

    // Vertical text left-aligned along its baseline moves the position up the screen.
    settextstyle(DEFAULT_FONT, VERT_DIR, 2);
    settextjustify(LEFT_TEXT, BOTTOM_TEXT);
    moveto(100, 100);
    outtext("abc");
    EXPECT_EQ(Pos(), "(100, 52)");
}

TEST_F(TextOutputTest, OuttextxyPlacesTheTextByJustification) {
    struct Case {
        int horiz, vert;
        plat::RECT box;  // "ab" (32 x 16) at (100, 60)
    };
    const Case cases[] = {
        {LEFT_TEXT, TOP_TEXT, {100, 60, 132, 76}},
        {CENTER_TEXT, TOP_TEXT, {84, 60, 116, 76}},
        {RIGHT_TEXT, BOTTOM_TEXT, {68, 44, 100, 60}},
    };
    for (const Case& k : cases) {
        Clear();
        setbkcolor(LIGHTGRAY);
        settextjustify(k.horiz, k.vert);
        outtextxy(100, 60, "ab");
        EXPECT_EQ(Str(Drawn()), Str(k.box)) << "justify " << k.horiz << ", " << k.vert;
    }
    // Vertical centring puts the baseline on the point: the cell straddles it.
    Clear();
    setbkcolor(LIGHTGRAY);
    settextjustify(CENTER_TEXT, CENTER_TEXT);
    outtextxy(100, 60, "ab");
    const plat::RECT r = Drawn();
    EXPECT_LT(r.top, 60);
    EXPECT_GT(r.bottom, 60);
    EXPECT_EQ(r.bottom - r.top, 16);

    // Vertical text: the justification turns with it. (0, 2) aligns right along
    // the baseline and bottom across it, so the text reads upwards from below
    // the point, to its left.
    Clear();
    setbkcolor(LIGHTGRAY);
    settextstyle(DEFAULT_FONT, VERT_DIR, 2);
    settextjustify(LEFT_TEXT, TOP_TEXT);
    outtextxy(100, 60, "ab");
    EXPECT_EQ(Str(Drawn()), Str({84, 60, 100, 92}));
}

TEST_F(TextOutputTest, OuttextFollowsTheViewport) {
    setviewport(50, 20, 200, 100, 1);
    setbkcolor(LIGHTGRAY);
    moveto(0, 0);
    outtext("abcdefghijklmnop");  // 256 pixels: cut at the viewport's right edge
    EXPECT_EQ(Str(Drawn()), Str({50, 20, 200, 36}));
    EXPECT_EQ(Pos(), "(256, 0)");
}

TEST_F(TextOutputTest, Utf8TextShowsItsLetters) {
    const char* text = "\xC3\x81rv\xC3\xADzt\xC5\xB1r\xC5\x91";  // 9 letters in 13 bytes
    EXPECT_EQ(textwidth(text), 9 * 16);
    outtextxy(10, 10, text);
    EXPECT_EQ(Str(Drawn()), Str({10, 10, 10 + 9 * 16, 26}));
    EXPECT_EQ(textwidth("\xC1"), 16) << "a lone Latin-1 byte is one letter";
}

TEST_F(TextOutputTest, ControlCharactersDrawNothingAndHaveNoWidth) {
    // The line feed that ctime leaves, tabs, carriage returns and the rest of
    // bytes 1 to 31, wherever they stand.
    const std::string controls = "\n\t\r\x01\x1b\x1f";
    for (const std::string& text : {"ab" + controls, controls + "ab", "a" + controls + "b", controls}) {
        SCOPED_TRACE(::testing::PrintToString(text));
        const int letters = text.size() == controls.size() ? 0 : 2;
        EXPECT_EQ(textwidth(text.c_str()), letters * 16);
        Clear();
        outtextxy(10, 10, text.c_str());
        EXPECT_EQ(Str(Drawn()), letters ? Str({10, 10, 10 + letters * 16, 26}) : Str({kWidth, kHeight, 0, 0}));
        Clear();
        moveto(10, 40);
        outtext(text.c_str());
        EXPECT_EQ(Pos(), At(10 + letters * 16, 40));
        EXPECT_EQ(Str(Drawn()), letters ? Str({10, 40, 10 + letters * 16, 56}) : Str({kWidth, kHeight, 0, 0}));
    }
    // In the stream a line feed still starts a new line; the others vanish.
    Clear();
    tuloout << "a\tb\r\nc\x07";
    outstreamxy(5, 5, tuloout);
    EXPECT_EQ(Pos(), At(5 + 16, 5 + textheight("X")));
    EXPECT_EQ(Str(Drawn()), Str({5, 5, 5 + 32, 5 + 2 * textheight("X")}));
    EXPECT_EQ(textheight("\n"), textheight("X")) << "the height stays the cell's";
}

TEST_F(TextOutputTest, EmptyTextDrawsNothing) {
    moveto(30, 30);
    outtext("");
    outtextxy(5, 5, "");
    outtext(nullptr);
    outtextxy(5, 5, nullptr);
    EXPECT_EQ(Drawn().right, 0);
    EXPECT_EQ(Pos(), "(30, 30)");
}

TEST_F(TextOutputTest, StreamIsDrawnLineByLine) {
    const int h = textheight("X");
    tuloout << "a\nb";
    outstreamxy(5, 5, tuloout);
    EXPECT_EQ(tuloout.str(), "");
    EXPECT_EQ(Pos(), "(21, " + std::to_string(5 + h) + ")") << "after the b on the second line";
    EXPECT_EQ(Str(Drawn()), Str({5, 5, 21, 5 + 2 * h}));
    Screen s = Now();
    EXPECT_EQ(s.at(5, 5), kGrey);
    EXPECT_EQ(s.at(5, 5 + h), kGrey);

    // Formatted values go through the stream; a trailing line feed leaves the
    // position at the start of the next line, two in a row skip a line.
    Clear();
    tuloout << "n=" << 42 << "\n\nx\n";
    outstreamxy(10, 0, tuloout);
    EXPECT_EQ(Pos(), "(10, " + std::to_string(3 * h) + ")");
    s = Now();
    EXPECT_EQ(s.at(10, 0), kGrey);
    EXPECT_EQ(s.at(10, h), kBlack) << "the empty line is skipped, not drawn";
    EXPECT_EQ(s.at(10, 2 * h), kGrey);

    // outstream continues from the position.
    tuloout << "more";
    outstream(tuloout);
    EXPECT_EQ(Now().at(10, 3 * h), kGrey);
    EXPECT_EQ(Pos(), At(10 + 4 * 16, 3 * h));
}

TEST_F(TextOutputTest, EmptyStreamOnlyMovesThePosition) {
    outstreamxy(40, 30, tuloout);
    EXPECT_EQ(Pos(), "(40, 30)");
    moveto(7, 8);
    outstream(tuloout);
    EXPECT_EQ(Pos(), "(7, 8)");
    EXPECT_EQ(Drawn().right, 0);
}

TEST_F(TextOutputTest, StreamKeepsCharactersAfterANul) {
    tuloout << std::string("a\0b", 3);
    outstreamxy(0, 0, tuloout);
    EXPECT_GE(getx(), 32) << "the b after the nul is drawn too";
}

}  // namespace
