// Printing from several threads at once: the window menus of two windows and
// the program's thread print together, each on the kept printer, one after
// another, while the program keeps drawing.
#include <gtest/gtest.h>

#include <climits>
#include <thread>

#include "plat/printing.h"
#include "plat/testing.h"
#include "print_internal.h"
#include "window_helpers.h"

namespace {

using namespace window_test;
namespace pt = plat::testing;

TEST_F(WindowTest, MenusOfTwoWindowsAndTheProgramPrintAtOnce) {
    // This test uses the plain window fixture, so it forgets any kept printer itself and empties
    // the printer list again at the end.
    TULO__ForgetPrinter();
    pt::TestPrinter printer;
    printer.name = "shared";
    // At 100 dots per inch on an 850 x 1100 dot sheet, every print of this test fits. With nothing
    // queued, each dialog returns this only, default printer.
    printer.dpiX = printer.dpiY = 100;
    printer.width = 850;
    printer.height = 1100;
    pt::UseTestPrinters({printer}, "shared");
    pt::ResetPrintJobs();

    const int first = initwindow(64, 48, "First", 0, 0, false, false);
    const int second = initwindow(32, 16, "Second", 100, 100, false, false);
    constexpr int kRounds = 5;
    for (int i = 0; i < kRounds; ++i) {
        // Commands 1, 2 and 3 in turn, the 2, 4.5 and 7 inch menu prints, go to each window while
        // the program's own printimage follows at once.
        pt::SendSystemCommand(Handle(first), 1 + i % 3);
        pt::SendSystemCommand(Handle(second), 1 + i % 3);
        printimage("Program", 1.0, 0.5, 0.5, 0, 0, INT_MAX, INT_MAX, true, nullptr);
        // The program draws on the current window, Second, between prints, while menu prints of it
        // may still be running.
        setfillstyle(SOLID_FILL, i % 15 + 1);
        bar(0, 0, 32, 16);
    }
    // Both window threads must finish their queued commands before the jobs are counted.
    ASSERT_TRUE(pt::Sync(Handle(first)));
    ASSERT_TRUE(pt::Sync(Handle(second)));

    const auto jobs = pt::PrintJobs();
    ASSERT_EQ(jobs.size(), 3u * kRounds);
    int fromFirst = 0, fromSecond = 0, fromProgram = 0;
    for (const auto& job : jobs) {
        // Each job ended with one page holding one heading, so no two prints were mixed into one
        // job.
        ASSERT_TRUE(job.ended);
        ASSERT_EQ(job.pages.size(), 1u);
        ASSERT_EQ(job.pages[0].texts.size(), 1u);
        const std::string& heading = job.pages[0].texts[0].text;
        fromFirst += heading == "First";
        fromSecond += heading == "Second";
        fromProgram += heading == "Program";
    }
    EXPECT_EQ(fromFirst, kRounds);
    EXPECT_EQ(fromSecond, kRounds);
    EXPECT_EQ(fromProgram, kRounds);
    pt::UseTestPrinters({}, "");
    TULO__ForgetPrinter();
}

}  // namespace
