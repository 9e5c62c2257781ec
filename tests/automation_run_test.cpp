// Scripted runs of whole programs: pictures saved through TULO_SNAPSHOT when a
// program ends, closes its window or calls exit from the middle; and tulo-run
// on small programs of the suite (one waiting for keys, ones polling for
// clicks and keys in any order, an animation, a paint program, one that
// prints and then crashes or hangs, the demo), with the pictures, exit
// statuses and reports they must give.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "picture_reader.h"
#include "temp_dir.h"

extern char** environ;

namespace {

using test_support::Picture;

constexpr std::uint32_t kRed = 0x800000, kGreen = 0x008000, kBlue = 0x000080, kWhite = 0xFFFFFF;

struct Result {
    int status = -1;  // exit status, or 128 + signal
    std::string output;
};

// Runs argv with the caller's environment plus `extra`, standard input empty,
// standard output and error captured together.
Result Spawn(const std::vector<std::string>& args, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.push_back(*e);
    env.insert(env.end(), extra.begin(), extra.end());
    std::vector<char*> envp, argv;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid;
    Result result;
    const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (error != 0) {
        close(out[0]);
        ADD_FAILURE() << "cannot start " << args[0];
        return result;
    }
    char buffer[4096];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) result.output.append(buffer, n);
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

using TempDir = test_support::TempDir;

// Success when the picture at path is width x height, `colour` at its centre
// and white in its top left bar.
::testing::AssertionResult PaintedPicture(const std::string& path, int width, int height, std::uint32_t colour) {
    Picture p;
    std::string error;
    if (!test_support::ReadPicture(path, p, &error)) return ::testing::AssertionFailure() << error;
    if (p.width != width || p.height != height) {
        return ::testing::AssertionFailure() << path << " is " << p.width << " x " << p.height;
    }
    if (p.at(width / 2, height / 2) != colour || p.at(5, 5) != kWhite) {
        return ::testing::AssertionFailure()
               << std::hex << path << " shows 0x" << p.at(width / 2, height / 2) << " and 0x" << p.at(5, 5);
    }
    return ::testing::AssertionSuccess();
}

// ---- TULO_SNAPSHOT ---------------------------------------------------------------------

TEST(Snapshots, SavedWhenTheProgramEndsClosesItsWindowOrExits) {
    struct Case {
        const char* mode;
        int status;
        std::vector<std::string> files;
        std::vector<std::uint32_t> colours;  // of the files, in order
    };
    const Case cases[] = {
        {"end", 0, {"snapshot_program-0.png", "snapshot_program-1.png"}, {kRed, kBlue}},
        // The second window ends with _exit: only closegraph can have saved the first.
        {"closegraph", 0, {"snapshot_program-0.png"}, {kRed}},
        {"exit", 4, {"snapshot_program-0.png"}, {kGreen}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        TempDir dir;
        const Result r =
            Spawn({SNAPSHOT_PROGRAM, c.mode}, {"TULO_HEADLESS=1", "TULO_SNAPSHOT=" + dir.path(), "DISPLAY="});
        EXPECT_EQ(r.status, c.status) << r.output;
        EXPECT_EQ(r.output, "");
        ASSERT_EQ(dir.Files(), c.files);
        for (std::size_t i = 0; i < c.files.size(); ++i) {
            const int width = i == 0 ? 120 : 60, height = i == 0 ? 80 : 40;
            EXPECT_TRUE(PaintedPicture(dir / c.files[i], width, height, c.colours[i]));
        }
    }
}

// ---- tulo-run --------------------------------------------------------------------------

TEST(TuloRun, FeedsKeysToAProgramWaitingInGetch) {
    TempDir dir;
    const Result r = Spawn({TULO_RUN, KEYS_PROGRAM, "--keys", "a b Up Return", "--shot", dir / "keys.png"});
    // Three squares painted; the status is the program's own.
    EXPECT_EQ(r.status, 3) << r.output;
    EXPECT_NE(r.output.find("status:  exited with status 3"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("events:  4 of 4 fed"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("picture: " + (dir / "keys.png") + " (window 0, 200 x 60)"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("--- standard output (9 bytes)\n97\n98\n72\n"), std::string::npos) << r.output;
    Picture p;
    ASSERT_TRUE(test_support::ReadPicture(dir / "keys.png", p));
    // 'a' 97 -> colour 8, 'b' 98 -> 9, Up 72 -> 13; the rest blue.
    EXPECT_EQ(p.at(15, 25), 0x808080u);
    EXPECT_EQ(p.at(35, 25), 0x8080FFu);
    EXPECT_EQ(p.at(55, 25), 0xFF80FFu);
    EXPECT_EQ(p.at(75, 25), kBlue);
    EXPECT_EQ(p.at(15, 50), kBlue);
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"keys.png"});
}

TEST(TuloRun, FeedsClicksToAProgramPollingForThem) {
    TempDir dir;
    const Result r = Spawn({TULO_RUN, "--click", "50,40", CLICK_PROGRAM, "--click=150,60", "--shot", dir / "c.png"});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("events:  2 of 2 fed"), std::string::npos) << r.output;
    Picture p;
    ASSERT_TRUE(test_support::ReadPicture(dir / "c.png", p));
    const std::uint32_t yellow = 0xFFFF00;
    EXPECT_EQ(p.at(50, 40), yellow);
    EXPECT_EQ(p.at(150, 60), yellow);
    EXPECT_EQ(p.at(100, 50), 0u);
    EXPECT_EQ(p.at(50, 60), 0u);
}

TEST(TuloRun, StopsAProgramStillWaitingAfterTheLastEventAndKeepsItsPicture) {
    TempDir dir;
    const Result r = Spawn({TULO_RUN, KEYS_PROGRAM, "--keys", "a", "--shot", dir / "k.png"});
    EXPECT_EQ(r.status, 125) << r.output;
    EXPECT_NE(r.output.find("still waiting for input after the last event"), std::string::npos) << r.output;
    Picture p;
    ASSERT_TRUE(test_support::ReadPicture(dir / "k.png", p));
    EXPECT_EQ(p.at(15, 25), 0x808080u);  // the square of 'a'
}

TEST(TuloRun, StopsAProgramOutOfTimeAndKeepsItsPicture) {
    TempDir dir;
    // Long enough for the program to have painted, even under a sanitizer.
    const Result r = Spawn({TULO_RUN, "--timeout", "2", SNAPSHOT_PROGRAM, "busy", "--shot", dir / "busy.png"});
    EXPECT_EQ(r.status, 124) << r.output;
    EXPECT_NE(r.output.find("timed out after 2 s"), std::string::npos) << r.output;
    EXPECT_TRUE(PaintedPicture(dir / "busy.png", 120, 80, kRed));
}

TEST(TuloRun, RunsTheDemoWithoutAScreen) {
#ifndef DEMO_PROGRAM
    GTEST_SKIP() << "the demo is not built";
#define DEMO_PROGRAM ""
#endif
    TempDir dir;
    const Result r = Spawn({TULO_RUN, DEMO_PROGRAM, "--shot", dir / "demo.png"}, {"DISPLAY=", "WAYLAND_DISPLAY="});
    EXPECT_EQ(r.status, 0) << r.output;
    Picture p;
    ASSERT_TRUE(test_support::ReadPicture(dir / "demo.png", p));
    ASSERT_EQ(p.width, 640);
    ASSERT_EQ(p.height, 200);
    EXPECT_EQ(p.at(0, 0), 0x008080u);    // the cyan frame
    EXPECT_EQ(p.at(10, 10), 0xC0C0C0u);  // the light grey background
    int magenta = 0;
    for (std::uint32_t pixel : p.pixels) magenta += pixel == 0x800080u;
    EXPECT_GT(magenta, 200);  // the word
}

TEST(TuloRun, ChecksTheReadmeExampleAsShown) {
    TempDir dir;
    const Result r = Spawn({TULO_RUN, CIRCLES_PROGRAM, "--click", "70,110", "--keys", "2", "--click", "160,110",
                            "--keys", "4", "--click", "250,110", "--keys", "Escape", "--shot", dir / "circles.png"});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("events:  6 of 6 fed"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("--- standard output (8 bytes)\n3 discs\n"), std::string::npos) << r.output;
    Picture p;
    ASSERT_TRUE(test_support::ReadPicture(dir / "circles.png", p));
    EXPECT_EQ(p.at(70, 110), kRed);
    EXPECT_EQ(p.at(160, 110), kGreen);
    EXPECT_EQ(p.at(250, 110), kRed);
}

TEST(TuloRun, RefusesWhatItCannotRun) {
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {{TULO_RUN}, 2, "no program given"},
        {{TULO_RUN, KEYS_PROGRAM, "--keys", "a Nosuch"}, 2, "cannot read \"key:Nosuch\""},
        {{TULO_RUN, KEYS_PROGRAM, "--shot", "x.jpg"}, 2, "ending in .png"},
        {{TULO_RUN, KEYS_PROGRAM, "--timeout", "soon"}, 2, "--timeout needs"},
        {{TULO_RUN, "--frobnicate", KEYS_PROGRAM}, 2, "unknown option"},
        {{TULO_RUN, "/nonexistent/program"}, 127, "cannot run /nonexistent/program"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        const Result r = Spawn(c.args);
        EXPECT_EQ(r.status, c.status) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    }
}

TEST(TuloRun, PassesArgumentsAfterTheProgramUnchangedAndNeverThroughAShell) {
    TempDir dir;
    const std::string marker = dir / "touched";
    const Result r = Spawn({TULO_RUN, "/bin/echo", "$(touch " + marker + ")", ";", "*", "--", "--keys"});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("$(touch " + marker + ") ; * --keys\n"), std::string::npos) << r.output;
    EXPECT_EQ(access(marker.c_str(), F_OK), -1);
}

// Counts the pixels of `colour` in the picture at path (-1: unreadable).
int CountColour(const std::string& path, std::uint32_t colour) {
    Picture p;
    if (!test_support::ReadPicture(path, p)) return -1;
    return static_cast<int>(std::count(p.pixels.begin(), p.pixels.end(), colour));
}

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Used to lose input: a program polling the left button, the right button
// and kbhit in each round drew three of four clicks and was stopped (125).
TEST(TuloRun, FeedsEveryEventWhateverOrderTheProgramPollsIn) {
    for (const char* order : {"LRK", "KRL", "RKL", "LKR"}) {
        SCOPED_TRACE(order);
        TempDir dir;
        const Result r =
            Spawn({TULO_RUN, POLL_QUEUES_PROGRAM, order, "--events",
                   "click:10,10 click:50,10 click:90,10 click:130,10 rclick:170,10 Return", "--shot", dir / "q.png"});
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_TRUE(Has(r.output, "events:  6 of 6 fed")) << r.output;
        EXPECT_TRUE(Has(r.output, "4 left, 1 right\n")) << r.output;
        EXPECT_EQ(CountColour(dir / "q.png", kWhite), 4 * 25);
        EXPECT_EQ(CountColour(dir / "q.png", kRed), 25);
    }
}

// Used to lose the output (0 bytes) and the picture ("none") whenever the
// runner stopped the program or it crashed.
TEST(TuloRun, KeepsOutputAndPictureHoweverTheProgramEnds) {
    struct Case {
        const char* how;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {"segv", 128 + SIGSEGV, "ended by signal 11 (SIGSEGV)"},
        {"abort", 128 + SIGABRT, "ended by signal 6 (SIGABRT)"},
        {"hang", 124, "timed out after 1 s"},
        {"wait", 125, "still waiting for input after the last event"},
        {"poll", 125, "still polling for input 0.2 s after the last event"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        TempDir dir;
        const Result r =
            Spawn({TULO_RUN, "--timeout", "1", "--settle", "0.2", PRINT_CRASH_PROGRAM, c.how, "--shot", dir / "c.png"});
        EXPECT_EQ(r.status, c.status) << r.output;
        EXPECT_TRUE(Has(r.output, c.says)) << r.output;
        EXPECT_TRUE(Has(r.output, "--- standard output (20 bytes)\ndrawn\nno newline yet\n")) << r.output;
        EXPECT_TRUE(Has(r.output, "--- standard error (10 bytes)\nto stderr\n")) << r.output;
        EXPECT_GT(CountColour(dir / "c.png", kRed), 1000);
    }
}

// Used to be stopped at its first poll as waiting, with a black picture.
TEST(TuloRun, LetsAnAnimationRunUntilItsKey) {
    TempDir dir;
    Result r = Spawn({TULO_RUN, ANIMATE_PROGRAM, "--events", "wait:300 q", "--shot", dir / "a.png"});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(Has(r.output, "--- standard output (6 bytes)\nkey q\n")) << r.output;
    EXPECT_GT(CountColour(dir / "a.png", kGreen), 10 * 20);  // a bar of at least 10 frames
    // No key: it runs the settle time, then is stopped with what it drew.
    r = Spawn({TULO_RUN, ANIMATE_PROGRAM, "--settle", "0.5", "--shot", dir / "b.png"});
    EXPECT_EQ(r.status, 125) << r.output;
    EXPECT_TRUE(Has(r.output, "still polling for input 0.5 s after the last event")) << r.output;
    EXPECT_GT(CountColour(dir / "b.png", kGreen), 10 * 20);
}

// Used to arrive all at once: the button down at the end point, no move, nothing drawn.
TEST(TuloRun, PlaysADragAsPressMovesAndRelease) {
    TempDir dir;
    const Result r = Spawn({TULO_RUN, PAINT_PROGRAM, "--events", "drag:20,20,250,150 q", "--shot", dir / "p.png"});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(Has(r.output, "events:  2 of 2 fed")) << r.output;
    Picture p;
    ASSERT_TRUE(test_support::ReadPicture(dir / "p.png", p));
    const std::uint32_t yellow = 0xFFFF00;
    for (int x : {21, 80, 135, 200, 249}) {
        const int y = 20 + (x - 20) * 130 / 230;
        bool near = false;
        for (int dy = -2; dy <= 2; ++dy) near = near || p.at(x, y + dy) == yellow;
        EXPECT_TRUE(near) << "no line near (" << x << ", " << y << ")";
    }
}

// Used to be stopped as waiting (125) at the first empty poll after the last
// event, with the keys still queued.
TEST(TuloRun, LooksAtEveryQueueBeforeCallingAProgramWaiting) {
    TempDir dir;
    const Result r = Spawn({TULO_RUN, CIRCLES_PROGRAM, "--events", "text:ab Escape", "--shot", dir / "c.png"});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(Has(r.output, "--- standard output (8 bytes)\n0 discs\n")) << r.output;
}

// Used to end the run early: the report channel was matched as text.
TEST(TuloRun, ScriptWordsNeverPassForTheChannel) {
    TempDir dir;
    const Result r =
        Spawn({TULO_RUN, KEYS_PROGRAM, "--events", "text:awaiting text:saved key:W Return", "--shot", dir / "k.png"});
    EXPECT_EQ(r.status, 14) << r.output;  // one square per key
    EXPECT_TRUE(Has(r.output, "events:  4 of 4 fed")) << r.output;
}

// Used to fail as "Argument list too long" (15,000 clicks) or to take 1.1 GB (4 M keys).
TEST(TuloRun, PassesScriptsOfAnyLength) {
    TempDir dir;
    std::vector<std::string> args{TULO_RUN, POLL_QUEUES_PROGRAM, "--shot", dir / "q.png"};
    for (int i = 0; i < 15000; ++i) {
        args.push_back("--click");
        args.push_back(std::to_string(5 + i % 290) + ",50");
    }
    args.push_back("--keys=Return");
    Result r = Spawn(args);
    EXPECT_EQ(r.status, 0) << r.output.substr(0, 2000);
    EXPECT_TRUE(Has(r.output, "15000 left, 0 right\n")) << r.output.substr(0, 2000);

    const std::string file = dir / "keys.txt";
    {
        std::ofstream out(file);
        for (int i = 0; i < 3000; ++i) out << (i % 2 ? "b\n" : "a ");
        out << "Return\n";
    }
    r = Spawn({TULO_RUN, KEYS_PROGRAM, "--keys", "c", "--events-file", file, "--shot", dir / "k.png"});
    EXPECT_EQ(r.status, 3001 % 256) << r.output.substr(0, 2000);
    EXPECT_TRUE(Has(r.output, "events:  3002 of 3002 fed")) << r.output.substr(0, 2000);
}

// A shot:NAME.png event pictures every window at that moment of the script.
TEST(TuloRun, TakesPicturesAtShotEvents) {
    TempDir dir;
    const Result r =
        Spawn({TULO_RUN, CIRCLES_PROGRAM, "--events",
               "click:70,110 shot:" + (dir / "one.png") + " 2 click:160,110 shot:" + (dir / "two.png") + " Escape",
               "--shot", dir / "end.png"});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(Has(r.output, "shot:    " + (dir / "one.png"))) << r.output;
    Picture one, two;
    ASSERT_TRUE(test_support::ReadPicture(dir / "one.png", one));
    ASSERT_TRUE(test_support::ReadPicture(dir / "two.png", two));
    EXPECT_EQ(one.at(70, 110), kRed);
    EXPECT_EQ(one.at(160, 110), 0u);
    EXPECT_EQ(two.at(160, 110), kGreen);
}

// A picture that cannot be written is a status of its own; through a
// symbolic link the file it names is written, and the link stays.
TEST(TuloRun, SavesPicturesSafelyOrSaysItCouldNot) {
    TempDir dir;
    ASSERT_EQ(symlink("real.png", (dir / "link.png").c_str()), 0);
    ASSERT_EQ(mkdir((dir / "folder.png").c_str(), 0700), 0);
    struct Case {
        std::string shot;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {"/nonexistent/x.png", 123, "could not be saved to /nonexistent/x.png: No such file or directory"},
        {dir / "folder.png", 123, "not a regular file"},
        {dir / "link.png", 0, "picture: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shot);
        const Result r = Spawn({TULO_RUN, CIRCLES_PROGRAM, "--keys", "Escape", "--shot", c.shot});
        EXPECT_EQ(r.status, c.status) << r.output;
        EXPECT_TRUE(Has(r.output, c.says)) << r.output;
    }
    struct stat st;
    ASSERT_EQ(lstat((dir / "link.png").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_GT(CountColour(dir / "real.png", kWhite), 0);
    EXPECT_EQ(rmdir((dir / "folder.png").c_str()), 0);  // untouched and empty
}

TEST(TuloRun, ListsKeysAndSaysWhatIsWrongWithAScript) {
    Result r = Spawn({TULO_RUN, "--list-keys"});
    EXPECT_EQ(r.status, 0);
    for (const char* name : {"Return", "Escape", "KP_Up", "F1 .. F12", "shift+", "shot:NAME.png"}) {
        EXPECT_TRUE(Has(r.output, name)) << name;
    }
    r = Spawn({TULO_RUN, "--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output.rfind("tulo-run ", 0), 0u) << r.output;
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const Case cases[] = {
        {{"--keys", "a Return key:Enterr"}, "event 3: cannot read \"key:Enterr\" (tulo-run --list-keys"},
        {{"--events-file", "/nonexistent/events"}, "cannot read the events file /nonexistent/events: No such file"},
        {{"--settle", "-1"}, "--settle needs a number of seconds"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{TULO_RUN, KEYS_PROGRAM};
        args.insert(args.end(), c.args.begin(), c.args.end());
        r = Spawn(args);
        EXPECT_EQ(r.status, 2) << r.output;
        EXPECT_TRUE(Has(r.output, c.says)) << r.output;
        EXPECT_FALSE(Has(r.output, "usage:")) << r.output;  // the message, not the whole usage
    }
}

}  // namespace
