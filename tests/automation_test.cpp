// Scripted runs inside one program (tulo_automation.h): event scripts read and
// fed into windows, scripts played each time the program waits for input,
// and pictures of windows saved by request, at closegraph and when the close
// box ends the program. (A harness thread driving the program:
// automation_threads_test.cpp.)
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "automation_internal.h"
#include "picture_reader.h"
#include "plat/testing.h"
#include "plat/windowing.h"
#include "temp_dir.h"
#include "tulo_automation.h"
#include "window_helpers.h"

namespace {

namespace pt = plat::testing;
using tulo::automation::Event;
using window_test::Rgb;

using TempDir = test_support::TempDir;

// ---- reading scripts -------------------------------------------------------------------

TEST(EventScripts, ReadAsEvents) {
    struct Case {
        const char* token;
        Event::Kind kind;
        plat::UINT key;
        const char* text;
        std::vector<plat::UINT> modifiers;
        int x, y;
    };
    using namespace plat;
    const Case cases[] = {
        {"a", Event::Key, 'A', "a", {}, 0, 0},
        {"Z", Event::Key, 'Z', "Z", {VK_LSHIFT}, 0, 0},
        {"7", Event::Key, '7', "7", {}, 0, 0},
        {"+", Event::Key, 0, "+", {}, 0, 0},
        {"Return", Event::Key, VK_RETURN, "", {}, 0, 0},
        {"return", Event::Key, VK_RETURN, "", {}, 0, 0},
        {"F12", Event::Key, VK_F12, "", {}, 0, 0},
        {"ctrl+c", Event::Key, 'C', "", {VK_LCONTROL}, 0, 0},
        {"shift+Tab", Event::Key, VK_TAB, "", {VK_LSHIFT}, 0, 0},
        {"KP_Up", Event::Key, VK_NUMPAD0 + 8, "", {}, 0, 0},
        {"key::", Event::Key, 0, ":", {}, 0, 0},
        {"key:click:1,2", Event::Key, 0, "", {}, 0, 0},
        {"text:hi!", Event::Text, 0, "hi!", {}, 0, 0},
        {"click:10,-20", Event::Click, 0, "", {}, 10, -20},
        {"dblclick:3,4", Event::DoubleClick, 0, "", {}, 3, 4},
        {"move:5,6", Event::Move, 0, "", {}, 5, 6},
        {"wait:250", Event::Wait, 0, "", {}, 0, 0},
        // Shift types what the US layout gives: a capital, a digit's sign, a sign's partner.
        {"shift+a", Event::Key, 'A', "A", {VK_LSHIFT}, 0, 0},
        {"shift+1", Event::Key, '1', "!", {VK_LSHIFT}, 0, 0},
        {"shift+/", Event::Key, 0, "?", {VK_LSHIFT}, 0, 0},
        {"shift+`", Event::Key, 0, "~", {VK_LSHIFT}, 0, 0},
        {"shift+ctrl+a", Event::Key, 'A', "", {VK_LSHIFT, VK_LCONTROL}, 0, 0},
        {"shot:step-1.png", Event::Shot, 0, "step-1.png", {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token);
        std::vector<Event> events;
        std::string error;
        const bool read = tulo::automation::ParseEvents(c.token, events, error);
        if (std::string(c.token) == "key:click:1,2") {
            EXPECT_FALSE(read);  // --keys words never turn into clicks
            continue;
        }
        ASSERT_TRUE(read) << error;
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].kind, c.kind);
        if (c.kind == Event::Key) {
            EXPECT_EQ(events[0].key, c.key);
            EXPECT_EQ(events[0].text, c.text);
            EXPECT_EQ(events[0].modifiers, c.modifiers);
        }
        if (c.kind == Event::Text || c.kind == Event::Shot) {
            EXPECT_EQ(events[0].text, c.text);
        }
        EXPECT_EQ(events[0].x, c.x);
        EXPECT_EQ(events[0].y, c.y);
    }
    // A drag is several events, each played at a wait of its own: the press at
    // the start, moves along the way, the release at the end.
    std::vector<Event> e;
    std::string error;
    ASSERT_TRUE(tulo::automation::ParseEvents("  drag:1,2,30,40\n rclick:0,0\tmclick:1,1 ", e, error));
    ASSERT_GE(e.size(), 6u);
    const std::size_t release = e.size() - 3;
    EXPECT_EQ(e[0].kind, Event::Press);
    EXPECT_EQ(std::make_pair(e[0].x, e[0].y), std::make_pair(1, 2));
    EXPECT_GE(release, 3u);  // several moves
    for (std::size_t i = 1; i < release; ++i) {
        EXPECT_EQ(e[i].kind, Event::Move);
        EXPECT_GT(e[i].x, e[i - 1].x);
        EXPECT_FALSE(e[i].last);
    }
    EXPECT_EQ(std::make_pair(e[release - 1].x, e[release - 1].y), std::make_pair(30, 40));
    EXPECT_EQ(e[release].kind, Event::Release);
    EXPECT_TRUE(e[release].last);
    EXPECT_EQ(e[release + 1].button, 1);
    EXPECT_EQ(e[release + 2].button, 2);
}

TEST(HeadlessRequest, AnswersThatTheInMemoryDisplayIsInUse) {
    EXPECT_EQ(tulo_use_headless(), 1);  // the tests chose it before anything else
}

TEST(EventScripts, UnreadableTokensAreNamed) {
    for (const char* bad : {"Foo", "a click:1", "click:1,2,3", "click:x,2", "wait:-1", "wait:", "drag:1,2,3", "hyper+a",
                            "ctrl+", "F13", "text:", "nosuch:1,2", "click:99999,0", "shot:x.jpg", "shot:.png"}) {
        SCOPED_TRACE(bad);
        char error[128] = "";
        EXPECT_EQ(tulo_check_events(bad, error, sizeof error), -1);
        EXPECT_NE(std::string(error).find("cannot read \""), std::string::npos) << error;
    }
    char small[8];
    EXPECT_EQ(tulo_check_events("Foo", small, sizeof small), -1);
    EXPECT_EQ(std::string(small).size(), 7u);  // cut to fit, terminated
    EXPECT_EQ(tulo_check_events("", nullptr, 0), 0);
    EXPECT_EQ(tulo_check_events("a b Up F1 Return click:1,2", nullptr, 0), 0);
}

// ---- feeding windows -------------------------------------------------------------------

class Automation : public window_test::WindowTest {
  protected:
    void SetUp() override {
        id_ = initwindow(160, 120, "automation", 0, 0, false, false);
        ASSERT_GE(id_, 0);
        hwnd_ = window_test::Handle(id_);
    }
    void TearDown() override {
        tulo_set_events(nullptr);
        window_test::WindowTest::TearDown();
    }
    std::vector<int> Keys() {
        std::vector<int> keys;
        while (kbhit()) keys.push_back(getch());
        return keys;
    }
    std::vector<std::pair<int, int>> Clicks(int kind) {
        std::vector<std::pair<int, int>> points;
        while (ismouseclick(kind)) {
            int x, y;
            getmouseclick(kind, x, y);
            points.emplace_back(x, y);
        }
        return points;
    }
    int id_ = -1;
    plat::HWND hwnd_ = nullptr;
};

TEST_F(Automation, FedKeysReachGetchAsTheUserWouldTypeThem) {
    ASSERT_EQ(tulo_feed(WINDOW_CURRENT,
                        "a Z 7 + Return Escape BackSpace Tab space Up F1 F12 ctrl+c shift+Tab KP_8 KP_Up KP_Begin "
                        "KP_Decimal KP_Delete key:: text:hi shift+a shift+2 shift+="),
              0);
    EXPECT_EQ(Keys(), (std::vector<int>{'a',    'Z', '7',        '+', 13,  27,  8,   9,      ' ', 0,
                                        KEY_UP, 0,   KEY_F1,     3,   9,   '8', 0,   KEY_UP, 0,   KEY_CENTER,
                                        '.',    0,   KEY_DELETE, ':', 'h', 'i', 'A', '@',    '+'}));
    ASSERT_EQ(tulo_feed_text(id_, "o k"), 0);
    EXPECT_EQ(Keys(), (std::vector<int>{'o', ' ', 'k'}));
}

TEST_F(Automation, FedMouseEventsReachTheQueuesOfTheirKinds) {
    setmousequeuestatus(WM_LBUTTONDOWN, true);
    setmousequeuestatus(WM_MOUSEMOVE, true);
    // Two clicks on one spot stay two clicks, however quickly they are fed.
    ASSERT_EQ(tulo_feed(id_, "click:10,20 click:10,20"), 0);
    EXPECT_EQ(Clicks(WM_LBUTTONDOWN), (std::vector<std::pair<int, int>>{{10, 20}, {10, 20}}));
    EXPECT_EQ(ismouseclick(WM_LBUTTONDBLCLK), 0);
    EXPECT_EQ(ismouseclick(WM_LBUTTONUP), 1);

    ASSERT_EQ(tulo_feed(id_, "dblclick:30,40 rclick:1,2 mclick:3,4"), 0);
    EXPECT_EQ(Clicks(WM_LBUTTONDOWN), (std::vector<std::pair<int, int>>{{30, 40}}));
    EXPECT_EQ(Clicks(WM_LBUTTONDBLCLK), (std::vector<std::pair<int, int>>{{30, 40}}));
    EXPECT_EQ(Clicks(WM_RBUTTONDOWN), (std::vector<std::pair<int, int>>{{1, 2}}));
    EXPECT_EQ(Clicks(WM_MBUTTONUP), (std::vector<std::pair<int, int>>{{3, 4}}));

    clearmouseclick(WM_MOUSEMOVE);
    clearmouseclick(WM_LBUTTONUP);
    ASSERT_EQ(tulo_feed(id_, "drag:0,0,40,20"), 0);
    EXPECT_EQ(Clicks(WM_LBUTTONDOWN), (std::vector<std::pair<int, int>>{{0, 0}}));
    EXPECT_EQ(Clicks(WM_LBUTTONUP), (std::vector<std::pair<int, int>>{{40, 20}}));
    const auto moves = Clicks(WM_MOUSEMOVE);
    ASSERT_GE(moves.size(), 3u);  // to the start, on the way, at the end
    EXPECT_EQ(moves.front(), std::make_pair(0, 0));
    EXPECT_EQ(moves.back(), std::make_pair(40, 20));
    EXPECT_EQ(mousex(), 40);
    EXPECT_EQ(mousey(), 20);

    EXPECT_EQ(tulo_feed(id_ + 1, "a"), -1);
    EXPECT_EQ(tulo_feed(id_, "a nonsense"), -1);
    EXPECT_EQ(kbhit(), 0);  // nothing of a bad script is fed
}

TEST_F(Automation, ScriptedEventsArePlayedOneAtEachWait) {
    ASSERT_EQ(tulo_set_events("a click:10,20 b wait:40 Return"), 0);
    EXPECT_EQ(getch(), 'a');  // blocked on an empty queue: the first event
    // A poll that finds nothing gets the next event and looks again.
    EXPECT_EQ(ismouseclick(WM_LBUTTONDOWN), 1);
    int x, y;
    getmouseclick(WM_LBUTTONDOWN, x, y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(10, 20));
    // Input already there is no wait: nothing is played for it.
    ASSERT_EQ(tulo_feed(id_, "q"), 0);
    EXPECT_EQ(getch(), 'q');
    EXPECT_EQ(getch(), 'b');
    // The pause: polls find nothing for a while, then the next event comes.
    EXPECT_EQ(kbhit(), 0);
    int polls = 0;
    while (!kbhit() && polls < 5000) {
        ++polls;
        delay(1);
    }
    EXPECT_EQ(getch(), 13);
    EXPECT_EQ(kbhit(), 0);  // the script is over
    EXPECT_EQ(tulo_set_events("nonsense"), -1);
}

TEST_F(Automation, APollPlaysOneEventAtMost) {
    // A program polling for keys and clicks in turn gets each event at the
    // poll that missed it, not the whole script at its first poll.
    ASSERT_EQ(tulo_set_events("click:1,2 a click:3,4"), 0);
    EXPECT_EQ(kbhit(), 0);                       // plays the first click
    EXPECT_EQ(ismouseclick(WM_LBUTTONDOWN), 1);  // already there: plays nothing
    EXPECT_EQ(Clicks(WM_LBUTTONDOWN), (std::vector<std::pair<int, int>>{{1, 2}}));
    EXPECT_EQ(ismouseclick(WM_RBUTTONDOWN), 0);  // plays the key
    EXPECT_EQ(kbhit(), 1);
    EXPECT_EQ(getch(), 'a');
    int x = 0, y = 0;
    getmouseclick(WM_LBUTTONDOWN, x, y);  // plays the second click and takes it
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(3, 4));
}

TEST_F(Automation, SaveWindowWritesTheVisiblePageAsPngOrBmp) {
    setfillstyle(SOLID_FILL, RED);
    bar(0, 0, 160, 120);
    setfillstyle(SOLID_FILL, WHITE);
    bar(10, 20, 13, 25);
    putpixel(159, 119, GREEN);
    // What is drawn on a page that is not shown stays out of the picture.
    setactivepage(1);
    setfillstyle(SOLID_FILL, BLUE);
    bar(0, 0, 160, 120);
    TempDir dir;
    for (const char* name : {"/shot.png", "/shot.BMP"}) {
        SCOPED_TRACE(name);
        const std::string path = dir.path() + name;
        ASSERT_EQ(tulo_save_window(id_, path.c_str()), 0);
        test_support::Picture picture;
        std::string error;
        ASSERT_TRUE(test_support::ReadPicture(path, picture, &error)) << error;
        ASSERT_EQ(picture.width, 160);
        ASSERT_EQ(picture.height, 120);
        EXPECT_EQ(picture.at(0, 0), window_test::kRed);
        EXPECT_EQ(picture.at(12, 24), window_test::kWhite);
        EXPECT_EQ(picture.at(13, 24), window_test::kRed);
        EXPECT_EQ(picture.at(159, 119), Rgb(0, 128, 0));
    }
    // Failures leave nothing behind, not even a half-written file.
    EXPECT_EQ(tulo_save_window(id_, (dir.path() + "/shot.jpg").c_str()), -1);
    EXPECT_EQ(tulo_save_window(id_ + 1, (dir.path() + "/other.png").c_str()), -1);
    EXPECT_EQ(tulo_save_window(id_, (dir.path() + "/missing/shot.png").c_str()), -1);
    ASSERT_EQ(mkdir((dir.path() + "/taken.png").c_str(), 0700), 0);  // the name is a directory
    EXPECT_EQ(tulo_save_window(id_, (dir.path() + "/taken.png").c_str()), -1);
    rmdir((dir.path() + "/taken.png").c_str());
    auto files = dir.Files();
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"shot.BMP", "shot.png"}));
}

TEST_F(Automation, ClosegraphSavesTheWindowIntoTheSnapshotDirectory) {
    TempDir dir;
    const std::string snapshots = dir.path() + "/made";  // not there yet: made when needed
    tulo_set_snapshot_dir(snapshots.c_str());
    setfillstyle(SOLID_FILL, RED);
    bar(0, 0, 160, 120);
    const int second = initwindow(40, 30, "second", 0, 0, false, false);
    setfillstyle(SOLID_FILL, WHITE);
    bar(0, 0, 40, 30);
    closegraph(id_);
    tulo_set_snapshot_dir(nullptr);
    closegraph(second);  // no longer asked for
    const std::string path = snapshots + "/" + program_invocation_short_name + "-" + std::to_string(id_) + ".png";
    test_support::Picture picture;
    std::string error;
    ASSERT_TRUE(test_support::ReadPicture(path, picture, &error)) << error;
    EXPECT_EQ(picture.width, 160);
    EXPECT_EQ(picture.at(80, 60), window_test::kRed);
    DIR* made = opendir(snapshots.c_str());
    ASSERT_NE(made, nullptr);
    int files = 0;
    while (dirent* e = readdir(made)) files += e->d_name[0] != '.';
    closedir(made);
    EXPECT_EQ(files, 1);
    unlink(path.c_str());
    rmdir(snapshots.c_str());
}

// The directory for the pictures of a death test's child, named after the
// test's process (the child's parent), since the child runs the test anew.
std::string ChildPictures(pid_t testProcess) {
    const char* base = std::getenv("TMPDIR");
    return std::string(base && *base ? base : "/tmp") + "/tulo-closebox-" + std::to_string(testProcess);
}

TEST(AutomationExit, TheCloseBoxEndsTheProgramWithItsPictureSaved) {
    // exit(0) comes from the window's own thread here.
    EXPECT_EXIT(
        {
            tulo_set_snapshot_dir(ChildPictures(getppid()).c_str());
            const int id = initwindow(50, 40, "close box");
            setfillstyle(SOLID_FILL, RED);
            bar(0, 0, 50, 40);
            pt::SendCloseRequest(window_test::Handle(id));
            for (;;) delay(1000);
        },
        ::testing::ExitedWithCode(0), "");
    const std::string dir = ChildPictures(getpid());
    const std::string path = dir + "/" + program_invocation_short_name + "-0.png";
    test_support::Picture picture;
    std::string error;
    EXPECT_TRUE(test_support::ReadPicture(path, picture, &error)) << error;
    if (!picture.pixels.empty()) {
        EXPECT_EQ(picture.at(25, 20), window_test::kRed);
    }
    unlink(path.c_str());
    rmdir(dir.c_str());
}

}  // namespace
