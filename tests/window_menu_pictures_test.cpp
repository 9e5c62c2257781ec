// The window menu's Save and Print commands take exactly what the window
// shows: its visual page in device coordinates, whatever viewport the program
// has set (the public writeimagefile and printimage keep naming rectangles in
// the viewport's coordinates).
#include <gtest/gtest.h>

#include "image_files_helpers.h"
#include "plat/dialogs.h"
#include "plat/printing.h"
#include "plat/testing.h"
#include "print_internal.h"
#include "window_helpers.h"

namespace {

using namespace window_test;
using namespace image_files;
namespace pt = plat::testing;

class MenuPicturesTest : public WindowTest {
  protected:
    void SetUp() override {
        TULO__ForgetPrinter();
        pt::ResetFileDialogs();
        pt::ResetPrintJobs();
        pt::ResetPrintDialogs();
        pt::TestPrinter printer;
        printer.name = "p100";
        printer.dpiX = printer.dpiY = 100;
        pt::UseTestPrinters({printer}, "p100");
        dir_ = FreshDir();
    }
    void TearDown() override {
        WindowTest::TearDown();
        pt::UseTestPrinters({}, "");
        pt::ResetFileDialogs();
        pt::ResetPrintDialogs();
        TULO__ForgetPrinter();
    }
    std::string dir_;
};

// Pixel (x, y) of a 24-bit BMP file, y from the top, as the screen holds it (0x00RRGGBB).
std::uint32_t FilePixel(const std::vector<unsigned char>& f, int x, int y) {
    const int width = static_cast<int>(U32(f, 18)), height = static_cast<int>(U32(f, 22));
    const std::size_t stride = ((static_cast<std::size_t>(width) * 24 + 31) / 32) * 4;
    const std::size_t at =
        U32(f, 10) + stride * static_cast<std::size_t>(height - 1 - y) + 3 * static_cast<std::size_t>(x);
    return static_cast<std::uint32_t>(f[at + 2] << 16 | f[at + 1] << 8 | f[at]);
}

TEST_F(MenuPicturesTest, SaveAndPrintTakeWhatTheWindowShowsWithAViewportSet) {
    const int id = initwindow(200, 100, "shown", 0, 0, false, false);
    ASSERT_GE(id, 0);
    // A picture with no two rows or columns alike, so that any shift shows.
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 200; ++x) putpixel(x, y, COLOR(x, y * 2, (x + y) & 0xFF));
    }
    setviewport(50, 40, 150, 90, 1);
    const Screen shown = Shown(id);

    pt::QueueFileDialogAnswer(dir_ + "/menu.bmp");
    pt::SendSystemCommand(Handle(id), 4);  // Save image as...
    ASSERT_TRUE(pt::Sync(Handle(id)));
    const auto f = ReadBytes(dir_ + "/menu.bmp");
    ASSERT_EQ(U32(f, 18), 200u);
    ASSERT_EQ(U32(f, 22), 100u);
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 200; ++x)
            ASSERT_EQ(FilePixel(f, x, y), shown.at(x, y)) << "saved (" << x << ", " << y << ")";
    }

    pt::SendSystemCommand(Handle(id), 1);  // Print 2" wide...
    ASSERT_TRUE(pt::Sync(Handle(id)));
    const auto jobs = pt::PrintJobs();
    ASSERT_EQ(jobs.size(), 1u);
    const pt::PrintedBlit& blit = jobs[0].pages.at(0).blits.at(0);
    ASSERT_EQ(blit.srcWidth, 200);
    ASSERT_EQ(blit.srcHeight, 100);
    EXPECT_EQ(blit.source, shown.pixels) << "the printed picture is the window's";

    // The viewport is the program's still.
    ViewportSettings v{};
    getviewsettings(&v);
    EXPECT_EQ(v.left, 50);
    EXPECT_EQ(v.top, 40);
    EXPECT_EQ(getpixel(0, 0), COLOR(50, 80, 90));
}

}  // namespace
