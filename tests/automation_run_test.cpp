// Scripted runs of whole programs: pictures saved through TULO_SNAPSHOT when a
// program ends, closes its window or calls exit from the middle; and tulo-run
// on small programs of the suite (one waiting for keys, one polling for
// clicks, one that never waits, the demo), with the pictures, exit statuses
// and reports they must give.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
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

}  // namespace
