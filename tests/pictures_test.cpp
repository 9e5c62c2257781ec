// readimagefile and readipicture: every format drawn at the expected place and
// size, the rectangle's corners in either order, the active page that is not
// shown, the viewport and its clipping, the open dialog, and the files that
// draw nothing (missing, not a picture, truncated).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <functional>

#include "picture_files.h"
#include "plat/dialogs.h"
#include "window_helpers.h"

using namespace window_test;
using namespace picture_files;

namespace {

constexpr std::uint32_t kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu, kGreen = 0xFF00FF00u, kWhite = 0xFFFFFFFFu,
                        kBlackA = 0xFF000000u;

// The squeezed 200 x 100 picture drawn at (10, 20): four 50 x 50 quadrants.
::testing::AssertionResult QuadrantsAt(const Screen& s, int x, int y, const Picture& p, int tolerance = 0) {
    const struct {
        int x, y;
        std::uint32_t colour;
    } parts[] = {{0, 0, p.at(0, 0)}, {50, 0, p.at(199, 0)}, {0, 50, p.at(0, 99)}, {50, 50, p.at(199, 99)}};
    for (const auto& part : parts) {
        const std::uint32_t want = part.colour & 0x00FFFFFFu;
        if (tolerance == 0) {
            auto r = AreaIs(s, x + part.x, y + part.y, x + part.x + 50, y + part.y + 50, want);
            if (!r) return r;
            continue;
        }
        // Lossy files: the middle of each quadrant, channel by channel.
        const std::uint32_t got = s.at(x + part.x + 25, y + part.y + 25);
        for (int shift = 0; shift < 24; shift += 8) {
            const int d = static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF);
            if (d > tolerance || d < -tolerance) {
                return ::testing::AssertionFailure() << "quadrant at (" << part.x << ", " << part.y << ") is 0x"
                                                     << std::hex << got << ", expected 0x" << want;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

class PictureTest : public WindowTest {
  protected:
    void SetUp() override {
        plat::testing::ResetFileDialogs();
        id_ = initwindow(320, 240, "pictures", 0, 0, false, false);
        ASSERT_GE(id_, 0);
    }
    void TearDown() override {
        plat::testing::ResetFileDialogs();
        WindowTest::TearDown();
    }
    int id_ = -1;
    const Picture quadrants_ = Quadrants(200, 100, kRed, kBlue, kGreen, kWhite);
};

TEST_F(PictureTest, EveryFormatFillsTheRectangleSqueezedToHalfItsWidth) {
    const Picture twoColours = Quadrants(200, 100, kWhite, kBlackA, kBlackA, kWhite);
    const struct Case {
        const char* name;
        std::function<Bytes(const Picture&)> make;
        bool twoColours;
        int tolerance;
    } cases[] = {
        {"bmp 24-bit", [](const Picture& p) { return MakeBmp(p, Bmp::Rgb24); }, false, 0},
        {"bmp 8-bit", [](const Picture& p) { return MakeBmp(p, Bmp::Pal8); }, false, 0},
        {"bmp 4-bit", [](const Picture& p) { return MakeBmp(p, Bmp::Pal4); }, false, 0},
        {"bmp 1-bit", [](const Picture& p) { return MakeBmp(p, Bmp::Pal1); }, true, 0},
        {"bmp 8-bit run-length", [](const Picture& p) { return MakeBmp(p, Bmp::Rle8); }, false, 0},
        {"bmp 4-bit run-length", [](const Picture& p) { return MakeBmp(p, Bmp::Rle4); }, false, 0},
        {"bmp 32-bit top-down bit fields", [](const Picture& p) { return MakeBmp(p, Bmp::TopDown32Bitfields); }, false,
         0},
        {"bmp 16-bit 5-6-5", [](const Picture& p) { return MakeBmp(p, Bmp::Bitfields565); }, false, 0},
        {"bmp core header 24-bit", [](const Picture& p) { return MakeBmp(p, Bmp::Core24); }, false, 0},
        {"bmp core header 8-bit", [](const Picture& p) { return MakeBmp(p, Bmp::Pal8Core); }, false, 0},
        {"png", MakePng, false, 0},
        {"gif", [](const Picture& p) { return MakeGif(p); }, false, 0},
        {"gif interlaced", [](const Picture& p) { return MakeGif(p, true); }, false, 0},
        {"jpeg", [](const Picture& p) { return MakeJpeg(p); }, false, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Picture& p = c.twoColours ? twoColours : quadrants_;
        TempFile file(c.make(p));
        cleardevice();
        readimagefile(file.c_str(), 10, 20, 109, 119);
        const Screen s = Shown(id_);
        EXPECT_TRUE(QuadrantsAt(s, 10, 20, p, c.tolerance));
        // Nothing outside the 100 x 100 rectangle.
        EXPECT_TRUE(AreaIs(s, 0, 0, 320, 20, kBlack));
        EXPECT_TRUE(AreaIs(s, 0, 20, 10, 120, kBlack));
        EXPECT_TRUE(AreaIs(s, 110, 20, 320, 120, kBlack));
        EXPECT_TRUE(AreaIs(s, 0, 120, 320, 240, kBlack));
    }
}

TEST_F(PictureTest, ReversedCornersKeepTheSizeAndStartAtTheFirstCorner) {
    TempFile file(MakeBmp(quadrants_, Bmp::Rgb24));
    readimagefile(file.c_str(), 109, 119, 10, 20);
    const Screen s = Shown(id_);
    EXPECT_TRUE(QuadrantsAt(s, 109, 119, quadrants_));
    EXPECT_TRUE(AreaIs(s, 0, 0, 320, 119, kBlack));
    EXPECT_TRUE(AreaIs(s, 0, 119, 109, 240, kBlack));
}

TEST_F(PictureTest, DrawsOnTheActivePageAndShowsWhenThatPageIsShown) {
    TempFile file(MakePng(quadrants_));
    setactivepage(1);
    readimagefile(file.c_str(), 10, 20, 109, 119);
    EXPECT_TRUE(AreaIs(Shown(id_), 0, 0, 320, 240, kBlack)) << "the visual page is untouched";
    setvisualpage(1);
    EXPECT_TRUE(QuadrantsAt(Shown(id_), 10, 20, quadrants_));
}

TEST_F(PictureTest, TheRectangleIsRelativeToTheViewportAndClippedByIt) {
    TempFile file(MakeBmp(quadrants_, Bmp::Rgb24));
    setviewport(50, 40, 100, 90, 1);
    readimagefile(file.c_str(), 0, 0, 99, 99);
    const Screen s = Shown(id_);
    EXPECT_TRUE(AreaIs(s, 50, 40, 100, 90, kRed & 0xFFFFFF));
    EXPECT_TRUE(AreaIs(s, 100, 0, 320, 240, kBlack));
    EXPECT_TRUE(AreaIs(s, 0, 90, 320, 240, kBlack));
    EXPECT_TRUE(AreaIs(s, 0, 0, 50, 240, kBlack));

    setviewport(50, 40, 100, 90, 0);
    cleardevice();
    readimagefile(file.c_str(), 0, 0, 99, 99);
    EXPECT_TRUE(QuadrantsAt(Shown(id_), 50, 40, quadrants_)) << "without clipping the whole picture shows";
}

// Nothing is drawn or printed, and graphresult tells grIOerror. A FIFO and
// /dev/zero are refused at once (a FIFO nobody writes to used to hang).
TEST_F(PictureTest, FilesThatHoldNoPictureDrawNothingAndReportAnIOError) {
    const Bytes jpeg = MakeJpeg(quadrants_);
    TempFile text(Bytes{'h', 'e', 'l', 'l', 'o', '\n'}, ".bmp");
    TempFile truncatedJpeg(Bytes(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(jpeg.size() / 2)), ".jpg");
    const Bytes bmp = MakeBmp(quadrants_, Bmp::Rgb24);
    TempFile truncatedBmp(Bytes(bmp.begin(), bmp.end() - 700), ".bmp");
    TempFile empty(Bytes{}, ".gif");
    TempFile fifo(Bytes{}, ".bmp");
    std::remove(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const char* name : {"/nonexistent/picture.bmp", text.c_str(), truncatedJpeg.c_str(), truncatedBmp.c_str(),
                             empty.c_str(), "/tmp", fifo.c_str(), "/dev/zero"}) {
        SCOPED_TRACE(name);
        ::testing::internal::CaptureStderr();
        readimagefile(name, 10, 20, 109, 119);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(graphresult(), grIOerror);
        EXPECT_EQ(graphresult(), grOk) << "read and cleared";
        EXPECT_TRUE(AreaIs(Shown(id_), 0, 0, 320, 240, kBlack));
        EXPECT_EQ(readipicture(name), nullptr);
    }
    // A picture that is drawn leaves no error behind.
    TempFile good(bmp, ".bmp");
    readimagefile(good.c_str(), 10, 20, 109, 119);
    EXPECT_EQ(graphresult(), grOk);
}

TEST_F(PictureTest, TransparentPixelsShowThePage) {
    setfillstyle(SOLID_FILL, COLOR(255, 255, 0));
    bar(0, 0, 320, 240);
    const std::uint32_t yellow = 0xFFFF00;

    // A GIF whose top-right quadrant is its transparent colour.
    const Picture gif = Quadrants(200, 100, kRed, 0x00000000u, kGreen, kWhite);
    TempFile gifFile(MakeGif(gif));
    readimagefile(gifFile.c_str(), 10, 20, 109, 119);
    Screen s = Shown(id_);
    EXPECT_TRUE(AreaIs(s, 10, 20, 60, 70, 0xFF0000));
    EXPECT_TRUE(AreaIs(s, 60, 20, 110, 70, yellow));

    // An animation frame's control block, there for its delay, names the
    // top-right colour with the transparency flag clear: that colour is drawn.
    TempFile namedFile(MakeGif(Quadrants(200, 100, kRed, kBlue, kGreen, kWhite), false, 1));
    readimagefile(namedFile.c_str(), 10, 130, 109, 229);
    s = Shown(id_);
    EXPECT_TRUE(AreaIs(s, 10, 130, 60, 180, 0xFF0000));
    EXPECT_TRUE(AreaIs(s, 60, 130, 110, 180, 0x0000FF)) << "the named colour stays opaque";

    // A PNG of half-transparent red and fully transparent quadrants.
    const Picture png = Quadrants(200, 100, 0x80FF0000u, 0x00000000u, kGreen, 0xFF0000FFu);
    TempFile pngFile(MakePng(png));
    readimagefile(pngFile.c_str(), 150, 20, 249, 119);
    s = Shown(id_);
    EXPECT_TRUE(AreaIs(s, 200, 20, 250, 70, yellow));
    EXPECT_TRUE(AreaIs(s, 150, 70, 200, 120, 0x00FF00));
    const std::uint32_t blend = s.at(175, 45);
    EXPECT_EQ(blend >> 16, 0xFFu);
    EXPECT_NEAR(static_cast<int>((blend >> 8) & 0xFF), 255 - 128, 1) << std::hex << blend;
    EXPECT_EQ(blend & 0xFF, 0u);
}

TEST_F(PictureTest, AnIconDrawsItsLargestImageAndItsMaskShowsThePage) {
    setfillstyle(SOLID_FILL, COLOR(255, 255, 0));
    bar(0, 0, 320, 240);
    const Picture small = Quadrants(16, 16, kBlue, kBlue, kBlue, kBlue);
    const Picture large = Quadrants(32, 32, kRed, 0x00000000u, kGreen, kWhite);
    TempFile file(MakeIcon({small, large}), ".ico");
    readimagefile(file.c_str(), 40, 30, 71, 61);
    const Screen s = Shown(id_);
    EXPECT_TRUE(AreaIs(s, 40, 30, 56, 46, 0xFF0000));
    EXPECT_TRUE(AreaIs(s, 56, 30, 72, 46, 0xFFFF00)) << "masked pixels show the page";
    EXPECT_TRUE(AreaIs(s, 40, 46, 56, 62, 0x00FF00));
    EXPECT_TRUE(AreaIs(s, 56, 46, 72, 62, 0xFFFFFF));
    EXPECT_TRUE(AreaIs(s, 72, 30, 80, 62, 0xFFFF00));
}

// A red filled rectangle over the top-left quarter and a blue line across at
// three fifths of the height running past the right edge, in a 200 x 100
// frame drawn one and a half times as large.
TEST_F(PictureTest, MetafilesPlayAFilledRectangleAndALineAtTheRequestedSize) {
    Wmf wmf;
    wmf.Record(0x02FC, {0, 0x00FF, 0x0000, 0});  // brush: solid red
    wmf.Record(0x012D, {0});
    wmf.Record(0x02FA, {5, 0, 0, 0, 0});  // pen: none
    wmf.Record(0x012D, {1});
    wmf.Record(0x041B, {50, 100, 0, 0});            // rectangle (0, 0) - (100, 50)
    wmf.Record(0x02FA, {0, 0, 0, 0x0000, 0x00FF});  // pen: blue, thin
    wmf.Record(0x012D, {2});
    wmf.Record(0x0214, {60, 0});    // move to (0, 60)
    wmf.Record(0x0213, {60, 250});  // line to (250, 60)
    TempFile wmfFile(wmf.File(0, 0, 200, 100, 96, 3), ".wmf");

    Emf emf;
    emf.Record(39, {1, 0, 0x0000FF, 0});                      // brush 1: solid red
    emf.Record(37, {1});                                      // select it
    emf.Record(37, {static_cast<std::int32_t>(0x80000008)});  // stock null pen
    emf.Record(43, {0, 0, 100, 50});                          // rectangle
    emf.Record(38, {2, 0, 1, 0, 0xFF0000});                   // pen 2: blue, 1 wide
    emf.Record(37, {2});
    emf.Record(27, {0, 60});    // move to
    emf.Record(54, {250, 60});  // line to
    TempFile emfFile(emf.File(0, 0, 200, 100, 3), ".emf");

    for (const TempFile* file : {&wmfFile, &emfFile}) {
        SCOPED_TRACE(file->path);
        cleardevice();
        readimagefile(file->c_str(), 10, 20, 309, 169);
        const Screen s = Shown(id_);
        EXPECT_TRUE(AreaIs(s, 14, 24, 155, 90, 0xFF0000)) << "the rectangle, inside its edges";
        EXPECT_TRUE(AreaIs(s, 165, 20, 320, 105, kBlack)) << "nothing beside it";
        EXPECT_TRUE(AreaIs(s, 10, 97, 160, 108, kBlack)) << "nothing below it";
        EXPECT_EQ(s.at(60, 110), 0x0000FFu) << "the line, at three fifths of 150 pixels";
        EXPECT_EQ(s.at(300, 110), 0x0000FFu);
        EXPECT_TRUE(AreaIs(s, 10, 112, 320, 240, kBlack));
        EXPECT_TRUE(AreaIs(s, 310, 0, 320, 240, kBlack)) << "clipped to the destination rectangle";
    }
}

// Each text record puts the top-left corner of its text at its own (x, y):
// 120 across and 30 down in a frame drawn at its own size at (10, 20).
TEST_F(PictureTest, MetafileTextLandsAtItsPoint) {
    const int hh = 'H' | 'H' << 8;
    Wmf textOut, extTextOut;
    for (Wmf* wmf : {&textOut, &extTextOut}) {
        wmf->Record(0x0209, {0x00FF, 0});  // text colour: red
        wmf->Record(0x0102, {1});          // transparent background
    }
    textOut.Record(0x0521, {2, hh, 30, 120});        // count, "HH", y, x
    extTextOut.Record(0x0A32, {30, 120, 2, 0, hh});  // y, x, count, no options, "HH"
    Emf emf;
    emf.Record(24, {0x0000FF});  // text colour: red
    emf.Record(18, {1});         // transparent background
    // Bounds, graphics mode, two scales, then the text: reference point,
    // count, where the string starts, options, rectangle, no spacing; "HH".
    emf.Record(84, {0, 0, 0, 0, 1, 0, 0, 120, 30, 2, 76, 0, 0, 0, 0, 0, 0, 'H' | 'H' << 16});
    const TempFile files[] = {TempFile(textOut.File(0, 0, 200, 100, 96, 0), ".wmf"),
                              TempFile(extTextOut.File(0, 0, 200, 100, 96, 0), ".wmf"),
                              TempFile(emf.File(0, 0, 200, 100, 0), ".emf")};
    const char* kinds[] = {"text out", "extended text out", "enhanced text out"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(kinds[i]);
        cleardevice();
        readimagefile(files[i].c_str(), 10, 20, 209, 119);
        const Screen s = Shown(id_);
        int left = 320, top = 240, right = -1, bottom = -1;
        for (int y = 0; y < 240; ++y) {
            for (int x = 0; x < 320; ++x) {
                if (s.at(x, y) == kBlack) continue;
                left = std::min(left, x), top = std::min(top, y);
                right = std::max(right, x), bottom = std::max(bottom, y);
            }
        }
        ASSERT_GE(right, 0) << "no text drawn";
        EXPECT_GE(left, 130);
        EXPECT_LT(left, 135);
        EXPECT_GE(top, 50);
        EXPECT_LT(top, 60);
        EXPECT_LT(bottom, 80) << "one line of text";
        EXPECT_LT(right, 180);
    }
}

TEST_F(PictureTest, WithoutANameTheOpenDialogChoosesTheFile) {
    TempFile file(MakePng(quadrants_));
    plat::testing::QueueFileDialogCancel();
    plat::testing::QueueFileDialogAnswer(file.path);
    readimagefile(nullptr, 10, 20, 109, 119);
    EXPECT_TRUE(AreaIs(Shown(id_), 0, 0, 320, 240, kBlack)) << "cancel draws nothing";
    readimagefile(nullptr, 10, 20, 109, 119);
    EXPECT_TRUE(QuadrantsAt(Shown(id_), 10, 20, quadrants_));

    const auto requests = plat::testing::FileDialogRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_FALSE(requests[0].save);
    EXPECT_EQ(requests[0].filter,
              "Image files (*.bmp, *.gif, *.jpg, *.ico, *.emf, *.wmf)|*.BMP;*.GIF;*.JPG;*.ICO;*.EMF;*.WMF");
    EXPECT_EQ(requests[0].flags, 0x1800u);
    EXPECT_EQ(requests[0].maxFile, 261u);
    EXPECT_EQ(requests[0].initial, "");
}

TEST_F(PictureTest, ExtremeCornersGiveTheLargestRectangleWithoutOverflow) {
    TempFile file(MakeBmp(quadrants_, Bmp::Rgb24));
    readimagefile(file.c_str(), 0, 0, INT_MAX, INT_MAX);  // |INT_MAX - 0| + 1 does not fit in an int
    EXPECT_TRUE(AreaIs(Shown(id_), 0, 0, 320, 240, 0xFF0000)) << "the top-left quadrant, enlarged past the page";
}

// A file whose size does not fit in 32 bits (or is beyond any picture) is
// refused before anything is allocated or read, not read cut short, and the
// user is told that there is not memory enough for it.
TEST_F(PictureTest, FilesOfMoreThanAGibibyteAreRefusedUnreadWithAMessage) {
    for (const long long size : {(5LL << 30) + 54, (3LL << 29)}) {
        SCOPED_TRACE(size);
        TempFile file(MakeBmp(quadrants_, Bmp::Rgb24));
        ASSERT_EQ(truncate(file.c_str(), size), 0);  // sparse: costs no disk
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(readipicture(file.c_str()), nullptr);
        readimagefile(file.c_str(), 10, 20, 109, 119);
        const std::string told = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(told, "Error: Insufficient memory to read image\nError: Insufficient memory to read image\n");
        EXPECT_EQ(graphresult(), grIOerror);
        EXPECT_TRUE(AreaIs(Shown(id_), 0, 0, 320, 240, kBlack));
    }
}

TEST_F(PictureTest, ReadipictureHandsOutAPictureToRelease) {
    TempFile file(MakeGif(quadrants_));
    tulo_picture* picture = readipicture(file.c_str());
    ASSERT_NE(picture, nullptr);
    releaseipicture(picture);
    releaseipicture(nullptr);
}

TEST(PictureWithoutWindow, LoadsFirstThenEndsTheProgramOnlyForAPicture) {
    TempFile bad(Bytes{'n', 'o'});
    readimagefile(bad.c_str(), 0, 0, 10, 10);  // nothing to draw: returns quietly
    TempFile good(MakeBmp(Quadrants(4, 4, kRed, kRed, kRed, kRed), Bmp::Rgb24));
    EXPECT_EXIT(readimagefile(good.c_str(), 0, 0, 10, 10), ::testing::ExitedWithCode(1), "no current window");
}

}  // namespace
