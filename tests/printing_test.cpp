// printimage and the window menu's print commands, on test printers: where
// the heading and the picture land on the sheet, the picture's pixels, the
// printer kept from call to call, and every way a print ends without printing.
#include "plat/printing.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <thread>

#include "plat/gdi.h"
#include "plat/kernel.h"
#include "plat/testing.h"
#include "plat/windowing.h"
#include "print_internal.h"
#include "window_helpers.h"

using namespace window_test;
namespace pt = plat::testing;

namespace {

// Every test printer starts from this: only the name and the dots per inch across and down are set
// here, so the sheet size and the other fields keep their pt::TestPrinter defaults unless a caller
// changes them.
pt::TestPrinter Printer(const char* name, int dpiX, int dpiY) {
    pt::TestPrinter p;
    p.name = name;
    p.dpiX = dpiX;
    p.dpiY = dpiY;
    p.bandRows = 7;  // pages rendered in odd, small bands: seams would show
    return p;
}

class PrintTest : public WindowTest {
  protected:
    // The kept printer is forgotten before anything else, so each test's first dialog starts from
    // the default printer "p600" and not from a choice left by an earlier test.
    // TheChosenPrinterIsKeptForTheNextCall depends on that start.
    void SetUp() override {
        TULO__ForgetPrinter();
        pt::ResetPrintJobs();
        pt::ResetPrintDialogs();
        pt::ResetMenus();
        pt::TestPrinter noBitmaps = Printer("no-bitmaps", 600, 600);
        // A raster capability of zero marks a printer that takes no bitmaps.
        // APrinterWithoutBitmapsGetsTheHeadingAlone expects its page to get the heading and no
        // picture.
        noBitmaps.rasterCaps = 0;
        pt::TestPrinter broken = Printer("broken", 600, 600);
        // Starting the document fails on this printer. The cancel test expects that to end with no
        // job recorded and graphresult at grIOerror.
        broken.failStartDoc = true;
        pt::TestPrinter wholePage = Printer("whole-page", 600, 600);
        wholePage.bandRows = 0;  // bands of the renderer's own size
        pt::TestPrinter small = Printer("small", 100, 100);
        // At 100 dots per inch, 850 x 1100 dots is an 8.5 x 11 inch sheet. That is small enough
        // that a picture 1e300 inches wide shows the cut at dot 850.
        small.width = 850;
        small.height = 1100;
        // The second argument names the default printer. A printimage call with nothing queued
        // gets p600, so a 0.75 inch margin is 450 dots unless the test chooses another printer.
        pt::UseTestPrinters({Printer("p600", 600, 600), Printer("p300x600", 300, 600), Printer("p250", 250, 250),
                             noBitmaps, broken, wholePage, small},
                            "p600");
    }
    // Runs the base teardown first. It then empties the printer list, leaves no default, and
    // clears the dialogs, menus and kept printer, so no choice or queued answer carries into the
    // next test.
    void TearDown() override {
        WindowTest::TearDown();
        pt::UseTestPrinters({}, "");
        pt::ResetPrintDialogs();
        pt::ResetMenus();
        TULO__ForgetPrinter();
    }

    static plat::HWND Current() { return Handle(getcurrentwindow()); }
};

// Without a lock held by anyone, another thread takes the window's mutex at once.
bool WindowFree(plat::HWND hwnd) {
    WindowData* wd = TULO__GetWindowDataPtr(hwnd);
    plat::DWORD got = plat::WAIT_TIMEOUT;
    // The attempt is made from a new thread, so a lock still held by the test's own thread also
    // counts as held. The zero wait makes any holder show as WAIT_TIMEOUT instead of blocking the
    // test.
    std::thread([&] {
        got = plat::WaitForSingleObject(wd->mutex, 0);
        // A successful probe gives the mutex back at once, so checking leaves the window as it
        // found it.
        if (got == plat::WAIT_OBJECT_0) plat::ReleaseMutex(wd->mutex);
    }).join();
    return got == plat::WAIT_OBJECT_0;
}

TEST_F(PrintTest, HeadingAndPictureLandWhereTheInchesSay) {
    initwindow(200, 100, "Sheet", 0, 0, false, false);
    struct Case {
        const char* printer;
        const char* title;
        double left, top;  // margins in inches
        bool heading;
        plat::POINT headingAt;
        plat::RECT picture;  // 100 x 50 pixels printed 2 inches wide
    };
    // Worked for the first row: 2 inches at 600 dots is 1200 dots for 100 pixels, 12 each. The
    // 0.75 inch margins are 450 dots, and the heading sits at (450, 450). A quarter inch, 150
    // dots, below that margin, the 50-pixel picture runs from 600 to 600 + 50 x 12 = 1200.
    const Case cases[] = {
        // 12 dots a pixel; a quarter inch below the heading
        {"p600", "Title", 0.75, 0.75, true, {450, 450}, {450, 600, 1650, 1200}},
        // no heading: the picture starts at the top margin
        {"p600", "", 0.75, 0.75, false, {}, {450, 450, 1650, 1050}},
        // 6 x 12 dots a pixel: still 2 by 1 inches
        {"p300x600", "", 0.75, 0.75, false, {}, {225, 450, 825, 1050}},
        // the heading half an inch across and an inch down, in each direction's own dots
        {"p300x600", "Title", 0.5, 1.0, true, {150, 600}, {150, 750, 750, 1350}},
        // 0.75 x 250 = 187.5, truncated
        {"p250", "", 0.75, 0.75, false, {}, {187, 187, 687, 437}},
    };
    // Each case clears the recorded jobs and queues its own printer, so jobs[0] is always this
    // case's job.
    for (const Case& c : cases) {
        pt::ResetPrintJobs();
        pt::QueuePrintDialogChoice(c.printer);
        // Corners (0, 0) and (99, 49) are inclusive, which gives the 100 x 50 pixels the srcWidth
        // and srcHeight checks below expect.
        printimage(c.title, 2.0, c.left, c.top, 0, 0, 99, 49, true, nullptr);
        const auto jobs = pt::PrintJobs();
        ASSERT_EQ(jobs.size(), 1u) << c.printer;
        EXPECT_EQ(jobs[0].printer, c.printer);
        EXPECT_EQ(jobs[0].document, "Windows TULO");
        EXPECT_TRUE(jobs[0].ended);
        ASSERT_EQ(jobs[0].pages.size(), 1u);
        const pt::PrintedPage& page = jobs[0].pages[0];
        if (c.heading) {
            ASSERT_EQ(page.texts.size(), 1u);
            EXPECT_EQ(page.texts[0].x, c.headingAt.x) << c.printer;
            EXPECT_EQ(page.texts[0].y, c.headingAt.y) << c.printer;
            EXPECT_EQ(page.texts[0].text, c.title);
            // The same 100 holds on p300x600, because the heading's height follows the dots per
            // inch down: 12 / 72 x 600 = 100.
            EXPECT_EQ(page.texts[0].emHeight, 100) << "12 points at 600 dots per inch down";
        } else {
            EXPECT_TRUE(page.texts.empty()) << c.printer;
        }
        ASSERT_EQ(page.blits.size(), 1u);
        const plat::RECT& d = page.blits[0].dest;
        EXPECT_EQ(d.left, c.picture.left) << c.printer;
        EXPECT_EQ(d.top, c.picture.top) << c.printer;
        EXPECT_EQ(d.right, c.picture.right) << c.printer;
        EXPECT_EQ(d.bottom, c.picture.bottom) << c.printer;
        EXPECT_EQ(page.blits[0].srcWidth, 100);
        EXPECT_EQ(page.blits[0].srcHeight, 50);
        EXPECT_EQ(page.blits[0].rop, plat::SRCCOPY);
    }
}

TEST_F(PrintTest, ThePictureIsTheRectangleWithEachPixelRepeated) {
    initwindow(40, 30, "Pixels", 0, 0, false, false);
    // A 4 x 2 rectangle of distinct colours, under a viewport whose corner is (5, 5).
    setviewport(5, 5, 39, 29, 1);
    // These coordinates are relative to the viewport's corner (5, 5), so the pixels land at (15,
    // 15) to (18, 16) in the window.
    const int colours[2][4] = {{RED, GREEN, BLUE, YELLOW}, {WHITE, CYAN, MAGENTA, LIGHTGRAY}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) putpixel(10 + x, 10 + y, colours[y][x]);
    // One inch wide at 600 dots per inch: 150 dots a pixel, at the sheet's corner.
    printimage("", 1.0, 0.0, 0.0, 10, 10, 13, 11, true, nullptr);
    // printimage was given the same viewport-relative corners as putpixel. A source that matches
    // the colours shows the rectangle is read through the viewport too.
    const auto jobs = pt::PrintJobs();
    ASSERT_EQ(jobs.size(), 1u);
    const pt::PrintedPage& page = jobs[0].pages.at(0);
    // With no heading and zero margins, the ink covers exactly the picture: 4 pixels x 150 = 600
    // dots across and 2 x 150 = 300 down.
    ASSERT_EQ(page.ink.left, 0);
    ASSERT_EQ(page.ink.top, 0);
    ASSERT_EQ(page.ink.right, 600);
    ASSERT_EQ(page.ink.bottom, 300);
    // This is the row length of page.pixels, equal to the 600-dot ink width asserted above.
    const int w = 600;
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            const plat::COLORREF c = converttorgb(colours[y][x]);
            // Both sides are compared in the 0x00RRGGBB form that Rgb builds, from the colour
            // converttorgb gives for each colour number.
            const std::uint32_t want = Rgb(plat::GetRValue(c), plat::GetGValue(c), plat::GetBValue(c));
            // The blit's source holds the 4 x 2 rectangle row by row, one entry per window pixel.
            EXPECT_EQ(page.blits.at(0).source.at(static_cast<std::size_t>(y * 4 + x)), want);
            // The block's corners, inside and out: every pixel is a 150 x 150 square, never smoothed.
            for (int dy : {0, 149})
                for (int dx : {0, 149}) {
                    // Block (x, y) covers dots 150x to 150x + 149. For example, BLUE at x = 2 is
                    // checked at dots 300 and 449 across.
                    const int px = 150 * x + dx, py = 150 * y + dy;
                    EXPECT_EQ(page.pixels.at(static_cast<std::size_t>(py) * w + px), want) << px << ", " << py;
                }
        }
    }
}

TEST_F(PrintTest, PagesRenderedInBandsMatchOneRenderedWhole) {
    initwindow(64, 48, "Band seams", 0, 0, false, false);
    // Sixteen 4-pixel bars, one per colour number, plus a circle give edges on many columns and
    // rows for a band seam to land on.
    for (int i = 0; i < 16; ++i) {
        setfillstyle(SOLID_FILL, i);
        bar(i * 4, 0, i * 4 + 4, 48);
    }
    setcolor(WHITE);
    circle(32, 24, 20);
    pt::QueuePrintDialogChoice("p600");  // bands of 7 rows
    // A null title makes the heading the window's caption. The width of 1.5 inches at 600 dots is
    // 900 dots for 64 pixels, 14.0625 each, so pixel edges fall on uneven dots and also cross the
    // 7-row band boundaries.
    printimage(nullptr, 1.5, 0.5, 0.5, 0, 0, INT_MAX, INT_MAX, true, nullptr);
    pt::QueuePrintDialogChoice("whole-page");
    printimage(nullptr, 1.5, 0.5, 0.5, 0, 0, INT_MAX, INT_MAX, true, nullptr);
    const auto jobs = pt::PrintJobs();
    ASSERT_EQ(jobs.size(), 2u);
    const pt::PrintedPage& banded = jobs[0].pages.at(0);
    const pt::PrintedPage& whole = jobs[1].pages.at(0);
    ASSERT_EQ(banded.pixels.size(), whole.pixels.size());
    // The ink width is the row length of page.pixels. It turns a flat index back into sheet dots
    // for the failure message.
    const int w = banded.ink.right - banded.ink.left;
    for (std::size_t i = 0; i < whole.pixels.size(); ++i) {
        ASSERT_EQ(banded.pixels[i], whole.pixels[i])
            << "first difference at dot (" << i % w + banded.ink.left << ", " << i / w + banded.ink.top << ")";
    }
    // The heading was drawn: the rows of its cell hold dark dots.
    bool dark = false;
    // The heading starts at the half-inch margin, dot 300, and its cell is 100 dots tall. So sheet
    // rows 300 to 399, shifted by the ink's top, must hold at least one black (zero) dot.
    for (int y = 300 - banded.ink.top; y < 400 - banded.ink.top && !dark; ++y)
        for (int x = 0; x < w && !dark; ++x) dark = banded.pixels[static_cast<std::size_t>(y) * w + x] == 0;
    EXPECT_TRUE(dark) << "no text in the heading's cell";
}

TEST_F(PrintTest, HeadingComesFromTheWindowTitleOnlyWhenNoneIsGiven) {
    initwindow(100, 50, "Window title", 0, 0, false, false);
    // With a null title, the window's caption "Window title" becomes the heading.
    printimage(nullptr, 2.0, 0.75, 0.75, 0, 0, 99, 49, true, nullptr);
    initwindow(100, 50, "", 0, 0, false, false);  // caption-less: an empty title
    printimage(nullptr, 2.0, 0.75, 0.75, 0, 0, 99, 49, true, nullptr);
    const auto jobs = pt::PrintJobs();
    ASSERT_EQ(jobs.size(), 2u);
    ASSERT_EQ(jobs[0].pages.at(0).texts.size(), 1u);
    EXPECT_EQ(jobs[0].pages[0].texts[0].text, "Window title");
    // An empty caption gives no heading at all, not an empty one.
    EXPECT_TRUE(jobs[1].pages.at(0).texts.empty());
    EXPECT_EQ(jobs[1].pages[0].blits.at(0).dest.top, 450) << "no heading: no quarter inch either";
}

TEST_F(PrintTest, TheChosenPrinterIsKeptForTheNextCall) {
    initwindow(100, 50, "Kept", 0, 0, false, false);
    // Only the first call queues a choice. The second call's dialog opens on p300x600 and, with
    // nothing queued, returns it.
    pt::QueuePrintDialogChoice("p300x600");
    printimage("", 2.0, 0.75, 0.75, 0, 0, 99, 49, true, nullptr);
    printimage("", 2.0, 0.75, 0.75, 0, 0, 99, 49, true, nullptr);  // nothing queued: the dialog keeps the choice
    const auto jobs = pt::PrintJobs();
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].printer, "p300x600");
    EXPECT_EQ(jobs[1].printer, "p300x600");
    const auto requests = pt::PrintDialogRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].startPrinter, "p600") << "the first dialog starts from the default printer";
    EXPECT_EQ(requests[1].startPrinter, "p300x600");
    // Every request asks for a device context back, and none asks for the default without showing
    // the dialog.
    for (const auto& r : requests) {
        EXPECT_TRUE(r.flags & plat::PD_RETURNDC);
        EXPECT_FALSE(r.flags & plat::PD_RETURNDEFAULT);
    }
}

TEST_F(PrintTest, EveryCancelledOrFailedPrintLeavesNoPageAndTheWindowFree) {
    initwindow(100, 50, "Cancel", 0, 0, false, false);
    // Kept for the lock checks after each way the print ends.
    const plat::HWND hwnd = Current();

    // No default printer: nothing is shown or printed.
    pt::UseTestPrinters({Printer("p600", 600, 600)}, "");
    printimage("x", 2.0, 0.75, 0.75, 0, 0, 99, 49, true, nullptr);
    EXPECT_TRUE(pt::PrintDialogRequests().empty());
    EXPECT_TRUE(pt::PrintJobs().empty());

    // The dialog cancelled.
    pt::UseTestPrinters({Printer("p600", 600, 600),
                         [] {
                             pt::TestPrinter p = Printer("broken", 600, 600);
                             p.failStartDoc = true;
                             return p;
                         }()},
                        "p600");
    pt::QueuePrintDialogCancel();
    printimage("x", 2.0, 0.75, 0.75, 0, 0, 99, 49, true, nullptr);
    // The request list is not reset in this test, so this count of 1 is the cancelled dialog
    // alone. The call without a default added none.
    EXPECT_EQ(pt::PrintDialogRequests().size(), 1u);
    EXPECT_TRUE(pt::PrintJobs().empty());
    EXPECT_TRUE(WindowFree(hwnd));
    EXPECT_EQ(graphresult(), grOk) << "a cancelled dialog is no error";

    // The job cannot start.
    pt::QueuePrintDialogChoice("broken");
    printimage("x", 2.0, 0.75, 0.75, 0, 0, 99, 49, true, nullptr);
    EXPECT_TRUE(pt::PrintJobs().empty());
    EXPECT_TRUE(WindowFree(hwnd)) << "the lock is released after a job that did not start";
    EXPECT_EQ(graphresult(), grIOerror);

    // After all that, printing still works, on the printer last chosen.
    pt::QueuePrintDialogChoice("p600");
    printimage("x", 2.0, 0.75, 0.75, 0, 0, 99, 49, true, nullptr);
    EXPECT_EQ(pt::PrintJobs().size(), 1u);
    EXPECT_TRUE(WindowFree(hwnd));
    EXPECT_EQ(graphresult(), grOk);
}

TEST_F(PrintTest, WithoutACurrentWindowTheDialogComesFirst) {
    // The fixture opens no window, so printimage runs with no current window.
    ASSERT_EQ(getcurrentwindow(), WINDOW_NONE);
    // Cancelled: nothing to print, and the program goes on.
    pt::QueuePrintDialogCancel();
    // The dialog is asked before the missing window is noticed, and a cancel returns quietly.
    printimage("x", 2.0, 0.75, 0.75, 0, 0, 99, 49, true, nullptr);
    EXPECT_EQ(pt::PrintDialogRequests().size(), 1u);
    // A printer chosen: the message about the missing window ends the program.
    EXPECT_EXIT(printimage("x", 2.0, 0.75, 0.75, 0, 0, 99, 49, true, nullptr), ::testing::ExitedWithCode(1),
                "no current window");
    EXPECT_TRUE(pt::PrintJobs().empty());
}

TEST_F(PrintTest, APrinterWithoutBitmapsGetsTheHeadingAlone) {
    initwindow(100, 50, "Text only", 0, 0, false, false);
    pt::QueuePrintDialogChoice("no-bitmaps");
    printimage(nullptr, 2.0, 0.75, 0.75, 0, 0, 99, 49, true, nullptr);
    const auto jobs = pt::PrintJobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].pages.at(0).texts.size(), 1u);
    // The heading was printed, so the job and its page exist, yet no blit was sent.
    EXPECT_TRUE(jobs[0].pages[0].blits.empty());
}

TEST_F(PrintTest, WidthsThatAreNotPositivePrintNoPicture) {
    initwindow(100, 50, "Widths", 0, 0, false, false);
    // This choice is queued once and kept for every width in the loop.
    pt::QueuePrintDialogChoice("small");
    for (double width : {-2.0, 0.0, std::numeric_limits<double>::quiet_NaN(), 1e300}) {
        pt::ResetPrintJobs();
        printimage(nullptr, width, 0.75, 0.75, 0, 0, 99, 49, true, nullptr);
        const auto jobs = pt::PrintJobs();
        ASSERT_EQ(jobs.size(), 1u) << width;
        EXPECT_EQ(jobs[0].pages.at(0).texts.size(), 1u) << "the heading is still printed";
        // NaN fails this comparison, as it fails every ordered one, so it takes the no-picture
        // branch along with -2 and 0.
        if (width > 1e10) {
            // Far wider than the sheet: printed, and cut off at the sheet's edge.
            ASSERT_EQ(jobs[0].pages[0].blits.size(), 1u);
            // The blit's destination reaches past the 850-dot sheet, while the ink stops at its
            // edge.
            EXPECT_GT(jobs[0].pages[0].blits[0].dest.right, 850);
            EXPECT_EQ(jobs[0].pages[0].ink.right, 850);
        } else {
            EXPECT_TRUE(jobs[0].pages[0].blits.empty()) << width;
        }
    }
}

// ---- the window menu ----

TEST_F(PrintTest, MenuCommandsPrintTheVisualPageOfTheirOwnWindow) {
    // The menu commands are sent to this window while the second one is current, so they must
    // print from their own window.
    const int first = initwindow(64, 48, "First", 0, 0, false, false);
    setfillstyle(SOLID_FILL, RED);
    bar(0, 0, 64, 48);  // visual page 0
    // Page 1 is drawn blue but page 0 stays visible. The red expected below shows the menu prints
    // the visual page, not the active one.
    setactivepage(1);
    setfillstyle(SOLID_FILL, BLUE);
    bar(0, 0, 64, 48);                                     // drawn, not shown
    initwindow(32, 16, "Second", 100, 100, false, false);  // the current window now
    setfillstyle(SOLID_FILL, GREEN);
    bar(0, 0, 32, 16);

    pt::QueuePrintDialogChoice("small");  // kept for all three
    // Command ids 1 to 3 are the menu's 2, 4.5 and 7 inch prints. At 100 dots per inch those are
    // 200, 450 and 700 dots wide.
    const struct {
        plat::UINT id;
        int width;  // dots at 100 dots per inch
    } commands[] = {{1, 200}, {2, 450}, {3, 700}};
    for (const auto& c : commands) {
        pt::ResetPrintJobs();
        pt::SendSystemCommand(Handle(first), c.id);
        // Waits until the window's thread has handled the command, so the job is recorded before
        // it is read.
        ASSERT_TRUE(pt::Sync(Handle(first)));
        const auto jobs = pt::PrintJobs();
        ASSERT_EQ(jobs.size(), 1u) << "command " << c.id;
        const pt::PrintedPage& page = jobs[0].pages.at(0);
        ASSERT_EQ(page.texts.size(), 1u);
        EXPECT_EQ(page.texts[0].text, "First");
        ASSERT_EQ(page.blits.size(), 1u);
        const pt::PrintedBlit& blit = page.blits[0];
        EXPECT_EQ(blit.srcWidth, 64);
        EXPECT_EQ(blit.srcHeight, 48);
        // The margins are 0.75 inch, 75 dots across. Down, a quarter inch (25 dots) past the
        // 75-dot margin gives 100.
        EXPECT_EQ(blit.dest.left, 75);
        EXPECT_EQ(blit.dest.top, 100);
        EXPECT_EQ(blit.dest.right - blit.dest.left, c.width);
        // The height keeps the 64 x 48 proportion, truncated: 450 x 48 / 64 = 337.5 gives 337.
        EXPECT_EQ(blit.dest.bottom - blit.dest.top, static_cast<int>(c.width * 48.0 / 64));
        for (std::uint32_t p : blit.source) ASSERT_EQ(p, kRed) << "not the visual page of the menu's window";
    }
}

TEST_F(PrintTest, ACancelledMenuPrintChangesNothing) {
    initwindow(64, 48, "Unchanged", 0, 0, false, false);
    setfillstyle(SOLID_FILL, RED);
    bar(10, 10, 30, 30);
    // Shown copies what the window displays, for comparison after the cancelled command.
    const Screen before = Shown(getcurrentwindow());
    pt::QueuePrintDialogCancel();
    // Command 2 is the 4.5 inch print, and the queued cancel ends it at the dialog.
    pt::SendSystemCommand(Current(), 2);
    const Screen after = Shown(getcurrentwindow());
    EXPECT_EQ(pt::PrintDialogRequests().size(), 1u) << "the command ran and asked";
    EXPECT_TRUE(pt::PrintJobs().empty());
    EXPECT_EQ(before.pixels, after.pixels);
    // The command left the active and visual pages as they were.
    EXPECT_EQ(getactivepage(), 0);
    EXPECT_EQ(getvisualpage(), 0);
}

TEST_F(PrintTest, AltSpaceOpensTheWindowMenuAndNeverReachesTheKeyQueue) {
    initwindow(64, 48, "Menu", 0, 0, false, false);
    const plat::HWND hwnd = Current();
    // Menu choice 1, the 2 inch print, is taken when the menu opens.
    pt::QueueMenuChoice(1);
    // Alt down, Space, then Alt up: the key sequence that opens the window menu.
    pt::FeedKeyDown(hwnd, plat::VK_LMENU);
    pt::FeedKeyPress(hwnd, plat::VK_SPACE, " ");
    pt::FeedKeyUp(hwnd, plat::VK_LMENU);
    ASSERT_TRUE(pt::Sync(hwnd));
    ASSERT_TRUE(pt::Sync(hwnd));  // the chosen command, posted when the menu closed

    const auto menus = pt::OpenedMenus();
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0].hwnd, hwnd);
    std::vector<std::string> listed;
    // Separators are listed as "-" so the whole menu can be compared as one vector.
    for (const auto& e : menus[0].entries) listed.push_back(e.flags & plat::MF_SEPARATOR ? "-" : e.text);
    const std::vector<std::string> expected = {
        "Move", "-", "Close", "-", "Save image as...", "Print 2\" wide...", "Print 4.5\" wide...", "Print 7\" wide...",
        "-"};
    EXPECT_EQ(listed, expected);

    const auto jobs = pt::PrintJobs();
    ASSERT_EQ(jobs.size(), 1u);
    // The 2 inch choice on the default p600 printer is 1200 dots wide.
    EXPECT_EQ(jobs[0].pages.at(0).blits.at(0).dest.right - jobs[0].pages[0].blits[0].dest.left, 1200);
    EXPECT_EQ(kbhit(), 0) << "Alt+Space reached the key queue";
}

}  // namespace
