// Windows that other threads are still using: the program ending (its own
// exit, the close box, the library's no-current-window exit) while another
// thread draws; a window closed while another thread draws in it or waits in
// getch; two threads drawing into one window; and records freed once nothing
// can use them any more.
//
// Faults of this kind show in some runs only, so the scenarios that end the
// program run several times, each in a process of its own; every such process
// is ended by an alarm if it hangs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include "plat/kernel.h"
#include "plat/testing.h"
#include "window_helpers.h"

namespace {

using namespace window_test;

constexpr int kRuns = 6;
constexpr const char* kNoWindow = "was called when there was no current window; open a window first";

// What a student's animation loop does: clear, draw, read back, wait a little.
void DrawForever() {
    for (int i = 0;; ++i) {
        cleardevice();
        setcolor(i % 15 + 1);
        circle(40 + i % 20, 30, 10 + i % 7);
        setfillstyle(SOLID_FILL, i % 16);
        bar(0, 0, i % 60, 10);
        settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
        outtextxy(2, 40, "x");
        getpixel(1, 1);
        if (i % 8 == 0) plat::Sleep(1);
    }
}

// Opens a window and starts a thread drawing into it for the rest of the run.
int OpenAndDrawElsewhere(bool viaInitgraph) {
    if (viaInitgraph) {
        int driver = DETECT, mode = 0;
        initgraph(&driver, &mode, nullptr);
    } else {
        initwindow(96, 64, "drawn elsewhere", 0, 0, false, false);
    }
    std::thread(DrawForever).detach();
    plat::Sleep(5);  // the drawing is under way
    return getcurrentwindow();
}

struct EndCase {
    const char* name;
    std::function<void()> run;
    int status;
    const char* message;
};

TEST(ProgramEnd, WhileAnotherThreadDrawsEndsWithTheRequestedStatus) {
    const EndCase cases[] = {
        {"exit() of the program's thread",
         [] {
             OpenAndDrawElsewhere(false);
             std::exit(3);
         },
         3, ""},
        {"close box of an initgraph window",
         [] {
             plat::testing::SendCloseRequest(Handle(OpenAndDrawElsewhere(true)));
             plat::Sleep(20000);
         },
         0, ""},
        {"a call without a current window",
         [] {
             closegraph(OpenAndDrawElsewhere(false));
             putpixel(0, 0, WHITE);
         },
         1, kNoWindow},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (int run = 0; run < kRuns; ++run) {
            EXPECT_EXIT(
                {
                    alarm(20);
                    c.run();
                    std::exit(99);
                },
                ::testing::ExitedWithCode(c.status), c.message);
        }
    }
}

// The drawing thread's calls that were under way when the window closed do
// nothing; its next call finds no current window and ends the program with
// the message. Nothing it uses is freed under it.
TEST(ClosedWindow, CallsUnderWayWhenAnotherThreadClosesItDoNothing) {
    for (int run = 0; run < kRuns; ++run) {
        EXPECT_EXIT(
            {
                alarm(20);
                const int id = OpenAndDrawElsewhere(false);
                plat::Sleep(static_cast<plat::DWORD>(run % 3));
                closegraph(id);
                plat::Sleep(20000);
                std::exit(99);
            },
            ::testing::ExitedWithCode(1), kNoWindow);
    }
}

TEST(ClosedWindow, GetchWakesWhenAnotherThreadClosesItsWindow) {
    EXPECT_EXIT(
        {
            alarm(20);
            const int id = initwindow(64, 48, "getch", 0, 0, false, false);
            std::thread([id] {
                plat::Sleep(100);
                closegraph(id);
            }).detach();
            getch();
            std::exit(99);
        },
        ::testing::ExitedWithCode(1), kNoWindow);
}

// Two threads draw into the same window with every kind of setting and its
// reader, as a program with a drawing thread beside its main thread does.
// Each setter's value is read back by the same thread while the other thread
// changes other settings.
TEST_F(WindowTest, TwoThreadsDrawIntoOneWindow) {
    ASSERT_GE(initwindow(120, 90, "two threads", 0, 0, true, false), 0);
    std::atomic<bool> failed{false};
    auto work = [&failed](int self) {
        for (int i = 0; i < 300 && !failed; ++i) {
            const int c = (i + self) % 15 + 1;
            setcolor(c);
            setbkcolor(BLACK);
            setlinestyle(i % 4, 0xF0F0, self ? NORM_WIDTH : THICK_WIDTH);
            setfillstyle(i % 12, c);
            settextstyle(i % 5, i % 2, 1 + i % 4);
            settextjustify(i % 3, i % 3);
            setviewport(i % 10, i % 10, 100, 80, i % 2);
            arc(40, 40, 0, 90 + i % 180, 20);
            ArcCoordinates arcs{};
            getarccoords(&arcs);
            LineSettings lines{};
            getlinesettings(&lines);
            FillSettings fills{};
            getfillsettings(&fills);
            TextSettings text{};
            gettextsettings(&text);
            ViewportSettings view{};
            getviewsettings(&view);
            getcolor();
            bar(0, 0, 20, 20);
            bar3d(30, 30, 50, 50, 5, 1);
            fillellipse(60, 40, 10, 8);
            pieslice(60, 40, 0, 120, 15);
            floodfill(5, 5, WHITE);
            line(0, 0, 100, 80);
            rectangle(5, 5, 60, 40);
            outtextxy(10, 10, "ab");
            outtext("c");
            moveto(i % 50, i % 40);
            lineto(10, 10);
            putpixel(i % 100, i % 80, c);
            getpixel(1, 1);
            if (i % 10 == 0) {
                swapbuffers();
                setactivepage(i % 4);
                setvisualpage((i + 1) % 4);
                getactivepage();
                getvisualpage();
                setrefreshingtulo(i % 20 == 0);
                getrefreshingtulo();
                refreshtulo(0, 0, 50, 50);
                refreshalltulo();
                graphresult();
                clearviewport();
                cleardevice();
                kbhit();
            }
            setaspectratio(1 + self, 2);
            int x = 0, y = 0;
            getaspectratio(&x, &y);
            if (lines.thickness != NORM_WIDTH && lines.thickness != THICK_WIDTH) failed = true;
        }
    };
    std::thread other(work, 1);
    work(0);
    other.join();
    EXPECT_FALSE(failed);
    setcolor(YELLOW);
    EXPECT_EQ(getcolor(), YELLOW);
}

// A window closed while another thread keeps using records: the records are
// freed once the threads have let go of them, so opening and closing windows
// for a long time keeps memory flat.
TEST_F(WindowTest, ClosedWindowsRecordsAreFreedOnceNoThreadUsesThem) {
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::thread reader([&] {
        while (!stop) {
            // Reads whatever window is current; a window closed meanwhile
            // answers from a record that is still valid.
            const int id = getcurrentwindow();
            const plat::HWND hwnd = id >= 0 ? TULO__WindowTable[static_cast<std::size_t>(id)] : nullptr;
            if (hwnd != nullptr) {
                WindowData* wd = TULO__GetWindowDataPtr(hwnd);
                if (wd != nullptr && TULO__Lock(wd)) {
                    reads += wd->activePage >= 0;
                    TULO__Unlock(wd);
                }
            }
            std::this_thread::yield();
        }
    });
    for (int i = 0; i < 40; ++i) {
        const int id = initwindow(50, 40, "short", 0, 0, false, false);
        ASSERT_GE(id, 0);
        bar(0, 0, 10, 10);
        // The other thread has the record in use when the window closes.
        const int before = reads;
        const plat::DWORD until = plat::GetTickCount() + 2000;
        while (reads == before && plat::GetTickCount() < until) std::this_thread::yield();
        closegraph(id);
    }
    stop = true;
    reader.join();
    // Window threads let go of their records as they end, just after closegraph.
    const plat::DWORD deadline = plat::GetTickCount() + 5000;
    while (TULO__LiveRecords() > 2 && plat::GetTickCount() < deadline) plat::Sleep(5);
    EXPECT_LE(TULO__LiveRecords(), 2) << "only what this thread looked up last may stay";
    EXPECT_GE(reads.load(), 40);
}

}  // namespace
