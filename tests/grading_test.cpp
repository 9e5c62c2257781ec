// Grading with tulo-run: tolerances and comparisons of pictures, the diff
// picture, the file writer's refusals, --expect on real programs, a class of
// five programs in one batch, and a recording checked frame by frame.
#include <fcntl.h>
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "grade.h"

// The process's own environment list, which RunIn copies into every program it starts so that each
// child sees the test's variables plus any extras.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using grade::Picture;

// A fresh folder, removed with everything in it.
struct Folder {
    fs::path path;
    // mkdtemp replaces the six X's in the buffer with a unique suffix and creates the folder, so
    // the buffer itself becomes the path; if it fails, path stays empty and names joined onto it
    // become relative.
    Folder() {
        std::string name = (fs::temp_directory_path() / "tulo-grading-XXXXXX").string();
        path = mkdtemp(name.data()) ? name : "";
    }
    ~Folder() {
        // The error_code overload keeps a failed removal from throwing out of a destructor.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    // Returns a plain string, so an expression like dir / "p.png" can be passed straight to
    // functions that take std::string.
    std::string operator/(const std::string& name) const { return (path / name).string(); }
};

// Runs args in `dir` with the caller's environment plus `extra`; standard
// output and error go to `dir`/output.txt. Returns the exit status.
int RunIn(const std::vector<std::string>& args, const std::string& dir, const std::vector<std::string>& extra = {}) {
    // The inherited variables are copied into owned strings first and the extras are appended
    // after them; the char* arrays point into these strings, so the strings must outlive
    // posix_spawn.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.push_back(*e);
    env.insert(env.end(), extra.begin(), extra.end());
    std::vector<char*> envp, argv;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    // args is const while posix_spawn wants char*, so a local copy supplies writable buffers that
    // live until the spawn returns.
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The file actions run in the child in order: standard input reads from /dev/null, so a
    // program that reads input gets end of file instead of the test's terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, (dir + "/output.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Error output becomes a duplicate of the output descriptor, so both streams share one file
    // offset and appear in output.txt in the order they were written.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // The child changes to dir before exec, so relative names in args such as "class.ini" or
    // "anim.gif" resolve inside the test folder.
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    pid_t pid;
    // posix_spawn, unlike posix_spawnp, does no PATH search, so argv[0] must be a path. It returns
    // an error number instead of setting errno.
    const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // -1 cannot be confused with a real status, which is 0 to 255 for an exit and above 128 for a
    // signal.
    if (error != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    // Uses the shell convention for signals: a death by SIGSEGV (11 on Linux) becomes 139, the
    // status the batch table expects for the crashing student.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Reads a whole file; a missing file gives an empty string because the stream simply fails, so
// diagnostics stay harmless.
std::string Slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Pixels are stored row by row, index y * width + x, as the diff test relies on; the size is
// multiplied as size_t so large pictures do not overflow int.
Picture Solid(int w, int h, std::uint32_t colour) {
    return Picture{w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w) * h, colour)};
}

// A tolerance is a pixel count or a percentage, optionally followed by a comma and a per-channel
// difference from 0 to 255; the refusals cover empty text, negatives, channel 256, a trailing
// comma, over 100%, trailing junk and nan.
TEST(GradingCompare, TolerancesAreReadOrRefused) {
    struct Case {
        const char* text;
        bool ok;
        double pixels;
        bool percent;
        int channel;
    };
    const Case cases[] = {
        {"0", true, 0, false, 0},       {"12", true, 12, false, 0},     {"0.5%", true, 0.5, true, 0},
        {"100,8", true, 100, false, 8}, {"2%,255", true, 2, true, 255}, {"", false, 0, false, 0},
        {"-1", false, 0, false, 0},     {"5,256", false, 0, false, 0},  {"5,", false, 0, false, 0},
        {"101%", false, 0, false, 0},   {"3x", false, 0, false, 0},     {"nan", false, 0, false, 0},
    };
    for (const Case& c : cases) {
        grade::Tolerance t;
        EXPECT_EQ(grade::ParseTolerance(c.text, t), c.ok) << c.text;
        // Only accepted texts have their fields checked, because the test makes no claim about t
        // after a refusal.
        if (!c.ok) continue;
        EXPECT_EQ(t.pixels, c.pixels) << c.text;
        EXPECT_EQ(t.percent, c.percent) << c.text;
        EXPECT_EQ(t.channel, c.channel) << c.text;
    }
}

TEST(GradingCompare, CountsPixelsBeyondTheChannelToleranceAgainstTheAllowance) {
    // 100 x 10 black; the actual picture has 3 pixels off by 10 and 2 off by 200.
    const Picture expected = Solid(100, 10, 0x000000);
    Picture actual = expected;
    // 0x0A0000 is 10 away from black in red alone and 0x0000C8 is 200 away in blue, so largest is
    // 200 for every tolerance.
    for (int i : {0, 1, 2}) actual.pixels[i] = 0x0A0000;
    for (int i : {500, 999}) actual.pixels[i] = 0x0000C8;
    struct Case {
        const char* tolerance;
        std::uint64_t differing;
        bool match;
    };
    // Traced: with "1,10" only the two pixels beyond 10 count, and 2 exceeds the allowance of 1;
    // "2,10" allows 2 and matches; 0.5% of 1000 allows 5 and matches 5, so a count equal to the
    // allowance still matches.
    const Case cases[] = {
        {"0", 5, false},    {"5", 5, true},     {"1,10", 2, false},
        {"2,10", 2, true},  {"0,200", 0, true}, {"0.5%", 5, true},  // 0.5 % of 1000 pixels
        {"0.4%", 5, false},
    };
    for (const Case& c : cases) {
        grade::Tolerance t;
        ASSERT_TRUE(grade::ParseTolerance(c.tolerance, t));
        const grade::Comparison result = grade::Compare(actual, expected, t);
        EXPECT_EQ(result.differing, c.differing) << c.tolerance;
        EXPECT_EQ(result.match, c.match) << c.tolerance;
        EXPECT_EQ(result.largest, 200) << c.tolerance;
    }
    // Pictures of different sizes never match, whatever the tolerance.
    grade::Tolerance all;
    // The loosest tolerance that parses, so the refusal below comes from the size alone.
    ASSERT_TRUE(grade::ParseTolerance("100%,255", all));
    EXPECT_FALSE(grade::Compare(Solid(100, 11, 0), expected, all).match);
}

TEST(GradingCompare, DiffPictureIsRedWhereTheyDifferAndTheDimmedReferenceElsewhere) {
    // Agreeing pixels are a third of the reference in each channel: 0x90 (144) gives 0x30 (48) and
    // 0xF0 (240) gives 0x50 (80).
    const Picture expected = Solid(4, 2, 0x9090F0);
    Picture actual = Solid(5, 2, 0x9090F0);  // one column wider
    actual.pixels[1] = 0x000000;
    const Picture diff = grade::DiffPicture(actual, expected, 0);
    // The diff takes the larger width, 5, and pixels 4 and 9 are column 4 of each row, which lies
    // outside the 4-wide reference.
    ASSERT_EQ(diff.width, 5);
    ASSERT_EQ(diff.height, 2);
    EXPECT_EQ(diff.pixels[0], 0x303050u);  // agree: a third of the reference
    EXPECT_EQ(diff.pixels[1], 0xFF0000u);  // differ
    EXPECT_EQ(diff.pixels[4], 0xFF0000u);  // only one picture covers it
    EXPECT_EQ(diff.pixels[9], 0xFF0000u);
}

TEST(GradingFiles, WritesAPngThatReadsBackAndRefusesWhatIsNotARegularFile) {
    Folder dir;
    Picture p = Solid(3, 2, 0x123456);
    // Pixel 5 is the last of the 3 by 2 picture, so a readback in the wrong order or with the
    // wrong size would not compare equal.
    p.pixels[5] = 0xFEDCBA;
    std::string error;
    ASSERT_TRUE(grade::WritePng(dir / "p.png", p, error)) << error;
    Picture back;
    ASSERT_TRUE(grade::ReadPng(dir / "p.png", back, error)) << error;
    EXPECT_EQ(back.width, 3);
    EXPECT_EQ(back.pixels, p.pixels);

    // Through a link: the file it names is replaced, the link stays a link.
    fs::create_symlink(dir / "p.png", dir / "link.png");
    ASSERT_TRUE(grade::WritePng(dir / "link.png", Solid(1, 1, 0), error)) << error;
    EXPECT_TRUE(fs::is_symlink(dir / "link.png"));
    ASSERT_TRUE(grade::ReadPng(dir / "p.png", back, error));
    EXPECT_EQ(back.width, 1);

    // Neither a folder nor a pipe is replaced; nothing is left beside them.
    fs::create_directory(dir / "folder.png");
    // A named pipe opened for writing blocks until a reader appears, so a writer that opened it
    // without checking would stall the test.
    ASSERT_EQ(mkfifo((dir / "pipe.png").c_str(), 0644), 0);
    for (const char* name : {"folder.png", "pipe.png"}) {
        EXPECT_FALSE(grade::WritePng(dir / name, p, error)) << name;
        EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    }
    EXPECT_TRUE(fs::is_directory(dir / "folder.png"));
    EXPECT_TRUE(fs::is_fifo(dir / "pipe.png"));
    // The four entries are p.png, link.png, folder.png and pipe.png, so the refused writes left no
    // temporary file beside them.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 4);

    // Not a PNG: refused with the reason.
    std::ofstream(dir / "text.png") << "hello";
    EXPECT_FALSE(grade::ReadPng(dir / "text.png", back, error));
    EXPECT_NE(error.find("not a readable PNG"), std::string::npos) << error;
}

// The reference: the good student's picture, made by tulo-run.
std::string MakeReference(const Folder& dir) {
    // The student program picks its behaviour from its own name, so it is copied as "good"; --keys
    // q answers its getch. EXPECT is used because ASSERT macros only work in functions returning
    // void.
    const std::string good = dir / "good";
    fs::copy_file(STUDENT_PROGRAM, good);
    EXPECT_EQ(RunIn({TULO_RUN, "--keys", "q", "--shot", dir / "ref.png", good}, dir.path.string()), 0)
        << Slurp(dir / "output.txt");
    return dir / "ref.png";
}

// "2000" allows up to 2000 differing pixels, more than the roughly 300 of the wrong circle, and
// "0,255" forgives every channel difference, so nothing counts.
TEST(GradingRun, ExpectGivesMatchOrMismatchWithADiffAndAResult) {
    Folder dir;
    const std::string ref = MakeReference(dir);
    fs::copy_file(STUDENT_PROGRAM, dir / "wrong");
    struct Case {
        const char* program;
        const char* tolerance;
        int status;
        const char* match;
    };
    // The wrong circle differs in about 300 pixels.
    const Case cases[] = {
        {"good", "0", 0, "match"},
        {"wrong", "0", grade::kMismatch, "mismatch"},
        {"wrong", "2000", 0, "match"},
        {"wrong", "0,255", 0, "match"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.tolerance);
        // Removed before each run so that ReadPng below sees the diff written by this run and not
        // by the previous case.
        fs::remove(dir / "diff.png");
        const int status = RunIn({TULO_RUN, "--expect", ref, "--tolerance", c.tolerance, "--diff", dir / "diff.png",
                                  "--result", dir / "result.txt", "--keys", "q", dir / c.program},
                                 dir.path.string());
        const std::string output = Slurp(dir / "output.txt");
        EXPECT_EQ(status, c.status) << output;
        const std::string result = Slurp(dir / "result.txt");
        EXPECT_NE(result.find(std::string("\nmatch=") + c.match + "\n"), std::string::npos) << result;
        EXPECT_NE(result.find("\nevents_fed=1\n"), std::string::npos) << result;
        // The student prints "drawn by ", its base name and a newline: for "good" that is 9 + 4 +
        // 1 = 14 bytes.
        EXPECT_NE(
            result.find("\nstdout_bytes=" + std::to_string(std::strlen("drawn by ") + std::strlen(c.program) + 1)),
            std::string::npos)
            << result;
        Picture diff;
        std::string error;
        ASSERT_TRUE(grade::ReadPng(dir / "diff.png", diff, error)) << error;
        const auto red = std::count(diff.pixels.begin(), diff.pixels.end(), 0xFF0000u);
        // No red where the pictures agree or every difference is forgiven; otherwise the red count
        // brackets the size of the circle's outline.
        if (std::string(c.program) == "good" || std::string(c.tolerance) == "0,255") {
            EXPECT_EQ(red, 0);
        } else {
            EXPECT_GT(red, 200);
            EXPECT_LT(red, 2000);
        }
    }
    // A crash keeps its own status: it says more than the picture.
    fs::copy_file(STUDENT_PROGRAM, dir / "crash");
    // The student turns off the sanitizer's SIGSEGV handling, so a sanitized build still reports
    // the signal here.
    EXPECT_EQ(RunIn({TULO_RUN, "--expect", ref, "--keys", "q", dir / "crash"}, dir.path.string()), 128 + SIGSEGV)
        << Slurp(dir / "output.txt");
    // A reference that cannot be read is wrong use, found before anything runs.
    EXPECT_EQ(RunIn({TULO_RUN, "--expect", dir / "none.png", dir / "good"}, dir.path.string()), 2);
    // --diff without --expect is refused with the same usage status.
    EXPECT_EQ(RunIn({TULO_RUN, "--diff", dir / "d.png", dir / "good"}, dir.path.string()), 2);
}

// Splits on every comma without quoting, so it suits only values free of commas; fields missing
// from a short row are left as empty strings.
std::vector<std::map<std::string, std::string>> ReadCsv(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    std::vector<std::string> header;
    std::stringstream h(line);
    for (std::string f; std::getline(h, f, ',');) header.push_back(f);
    std::vector<std::map<std::string, std::string>> rows;
    while (std::getline(in, line)) {
        std::stringstream s(line);
        std::map<std::string, std::string> row;
        // Fields are keyed by the header's names, so checks below can look columns up by name
        // instead of by position.
        for (std::size_t i = 0; i < header.size(); ++i) std::getline(s, row[header[i]], ',');
        rows.push_back(row);
    }
    return rows;
}

TEST(GradingBatch, AClassOfFiveWithAWrongPictureACrashAndATimeout) {
    Folder dir;
    const std::string ref = MakeReference(dir);
    fs::create_directory(dir / "class");
    for (const char* name : {"ann-good", "bob-wrong", "cid-crash", "dee-hang", "eve-saver"}) {
        fs::copy_file(STUDENT_PROGRAM, dir / "class/" + name);
    }
    // The defaults section applies to every entry; dee's own timeout of 1.5 replaces the default
    // 20, and eve's wait:10 is added after the defaults' key q.
    std::ofstream(dir / "class.ini") << "# exercise 1\n"
                                        "[defaults]\n"
                                        "expect = ref.png\n"
                                        "keys = q\n"
                                        "timeout = 20\n"
                                        "[ann]\nprogram = class/ann-good\n"
                                        "[bob]\nprogram = class/bob-wrong\n"
                                        "[cid]\nprogram = class/cid-crash\n"
                                        "[dee]\nprogram = class/dee-hang\ntimeout = 1.5\n"
                                        "[eve]\nprogram = class/eve-saver\nevents = wait:10\n";
    // -j 3 runs up to three programs at once.
    const int status = RunIn({TULO_RUN, "--batch", "class.ini", "-j", "3", "--out", "graded"}, dir.path.string());
    const std::string output = Slurp(dir / "output.txt");
    EXPECT_EQ(status, grade::kBatchFailed) << output;
    EXPECT_NE(output.find("5 programs in "), std::string::npos) << output;
    EXPECT_NE(output.find(": 2 passed, 1 mismatch, 1 crashed, 1 timed out"), std::string::npos) << output;

    const auto rows = ReadCsv(dir / "graded/summary.csv");
    ASSERT_EQ(rows.size(), 5u);
    struct Expected {
        const char* name;
        const char* verdict;
        const char* status;
        const char* end;
        const char* match;
        const char* eventsFed;
    };
    const Expected expected[] = {
        {"ann", "passed", "0", "exited", "match", "1"},       {"bob", "mismatch", "121", "exited", "mismatch", "1"},
        {"cid", "crashed", "139", "signal", "mismatch", "0"}, {"dee", "timed out", "124", "timeout", "mismatch", "0"},
        {"eve", "passed", "0", "exited", "match", "1"},  // q ended it before its own wait
    };
    // Rows are compared by index, so the summary is expected in manifest order even though three
    // programs run at once.
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(expected[i].name);
        auto row = rows[i];
        EXPECT_EQ(row["name"], expected[i].name);
        EXPECT_EQ(row["verdict"], expected[i].verdict);
        EXPECT_EQ(row["status"], expected[i].status);
        EXPECT_EQ(row["end"], expected[i].end);
        EXPECT_EQ(row["events_fed"], expected[i].eventsFed);
        // Only eve has events of its own, so it alone counts two: the defaults' q followed by its
        // wait.
        EXPECT_EQ(row["events_total"], i == 4 ? "2" : "1");  // an entry's events follow the defaults' ones
        EXPECT_EQ(row["report"], std::string(expected[i].name) + "/report.txt");
        EXPECT_TRUE(fs::exists(dir / "graded/" + row["report"]));
        // Every run reached the point where it printed.
        EXPECT_NE(row["stdout_bytes"], "0");
        // match and picture are checked only for the passed rows and for bob at index 1.
        if (std::string(expected[i].verdict) == "passed" || i == 1) {
            EXPECT_EQ(row["match"], expected[i].match);
            EXPECT_EQ(row["picture"], std::string(expected[i].name) + "/picture.png");
        }
    }
    // What a program saves lands in its own working folder, not the teacher's.
    EXPECT_TRUE(fs::exists(dir / "graded/eve/work/mine.bmp"));
    EXPECT_FALSE(fs::exists(dir / "mine.bmp"));
    const std::string json = Slurp(dir / "graded/summary.json");
    EXPECT_NE(json.find("{\"name\": \"cid\", \"program\": "), std::string::npos) << json;
    EXPECT_NE(json.find("\"verdict\": \"timed out\", \"status\": 124"), std::string::npos) << json;
    EXPECT_NE(json.find("\"passed\": 2, \"mismatch\": 1"), std::string::npos) << json;

    // A folder of executables, with a folder of references by name.
    fs::create_directory(dir / "refs");
    // In folder mode each executable looks for a reference with its own name plus .png in the refs
    // folder.
    fs::copy_file(ref, dir / "refs/ann-good.png");
    fs::copy_file(ref, dir / "refs/bob-wrong.png");
    // With the crash and hang programs removed, three executables remain: ann-good, bob-wrong and
    // eve-saver, the last with no reference.
    fs::remove(dir / "class/cid-crash");
    fs::remove(dir / "class/dee-hang");
    // bob's mismatch still makes the whole batch fail.
    EXPECT_EQ(
        RunIn({TULO_RUN, "--batch", "class", "--expect", "refs", "--keys", "q", "--out", "folder"}, dir.path.string()),
        grade::kBatchFailed);
    const auto folderRows = ReadCsv(dir / "folder/summary.csv");
    ASSERT_EQ(folderRows.size(), 3u) << Slurp(dir / "output.txt");
    EXPECT_EQ(folderRows[0].at("verdict"), "passed");
    EXPECT_EQ(folderRows[1].at("verdict"), "mismatch");
    EXPECT_EQ(folderRows[2].at("match"), "none");  // no reference of that name
}

// Each refusal is checked for exit status 2 and for a message naming the manifest and, where there
// is one, the line.
TEST(GradingBatch, AWrongManifestNamesItsLine) {
    Folder dir;
    const std::pair<const char*, const char*> cases[] = {
        {"[a]\nprogram = x\ncolour = red\n", "m.ini:3: unknown key \"colour\""},
        {"[a b]\nprogram = x\n", "m.ini:1: \"a b\" is not a name"},
        {"[../up]\nprogram = x\n", "m.ini:1: \"../up\" is not a name"},
        {"program = x\n", "m.ini:1: expected [NAME]"},
        {"[a]\nprogram = x\n[a]\nprogram = y\n", "m.ini:3: a appears twice"},
        {"[a]\nargs = 1\n", "[a] has no program"},
        {"[a]\nprogram = x\ntimeout = soon\n", "m.ini:3: timeout needs seconds"},
    };
    for (const auto& [text, message] : cases) {
        // An ofstream truncates, so each case replaces the previous manifest entirely.
        std::ofstream(dir / "m.ini") << text;
        EXPECT_EQ(RunIn({TULO_RUN, "--batch", "m.ini"}, dir.path.string()), 2) << text;
        EXPECT_NE(Slurp(dir / "output.txt").find(message), std::string::npos) << Slurp(dir / "output.txt");
    }
    // No folder named tulo-batch appears, so a refused manifest leaves nothing behind.
    EXPECT_FALSE(fs::exists(dir / "tulo-batch"));
}

// One frame of a GIF as decoded: its rectangle, duration and colours.
struct Frame {
    int left, top, width, height;
    // GIF frame durations are in hundredths of a second.
    int delayCs;
    std::vector<std::uint32_t> colours;  // 0x00RRGGBB of each pixel of the rectangle
};

// Returns no frames, leaving width and height untouched, if the file cannot be opened or decoded;
// DGifSlurp reads every frame into memory at once.
std::vector<Frame> ReadGif(const std::string& path, int& width, int& height) {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    std::vector<Frame> frames;
    if (gif == nullptr) return frames;
    if (DGifSlurp(gif) == GIF_OK) {
        width = gif->SWidth;
        height = gif->SHeight;
        for (int i = 0; i < gif->ImageCount; ++i) {
            const SavedImage& image = gif->SavedImages[i];
            // Zeroed first, so a frame without a graphics control block reads as a delay of 0.
            GraphicsControlBlock gcb{};
            DGifSavedExtensionToGCB(gif, i, &gcb);
            // A frame's own colour table is used when present, otherwise the global one.
            const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
            Frame f{image.ImageDesc.Left,   image.ImageDesc.Top, image.ImageDesc.Width,
                    image.ImageDesc.Height, gcb.DelayTime,       {}};
            for (int p = 0; p < f.width * f.height; ++p) {
                // RasterBits holds one colour index per pixel of the frame's rectangle, row by
                // row.
                const GifColorType c = map->Colors[image.RasterBits[p]];
                f.colours.push_back(std::uint32_t{c.Red} << 16 | std::uint32_t{c.Green} << 8 | c.Blue);
            }
            frames.push_back(f);
        }
    }
    // Closing frees the decoder whether or not slurping succeeded.
    DGifCloseFile(gif, &error);
    return frames;
}

TEST(GradingRecord, EveryChangeIsAFrameAtItsTimeInTheExactColours) {
    Folder dir;
    // Steps 200 ms apart; the repeated last step adds no frame.
    const int status = RunIn({TULO_RUN, "--record", "anim.gif", ANIMATE_PROGRAM, "200"}, dir.path.string());
    ASSERT_EQ(status, 0) << Slurp(dir / "output.txt");
    int width = 0, height = 0;
    const std::vector<Frame> frames = ReadGif(dir / "anim.gif", width, height);
    // On a loaded machine the window may be painted once before its first
    // bar is drawn: a leading frame of the empty window, more than 20 ms
    // before the next, is then one frame more.
    std::size_t first = 0;
    if (frames.size() == 7 &&
        std::all_of(frames[0].colours.begin(), frames[0].colours.end(), [](std::uint32_t c) { return c == 0; })) {
        first = 1;
    }
    ASSERT_EQ(frames.size() - first, 6u) << Slurp(dir / "output.txt");
    EXPECT_EQ(width, 160);
    EXPECT_EQ(height, 60);
    // The standard colours 1 to 6, exactly.
    const std::uint32_t colours[] = {0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        const Frame& f = frames[first + static_cast<std::size_t>(i)];
        if (i == 0 && first == 0) {
            // The whole window, with the first bar (drawn at once) in it.
            EXPECT_EQ(std::make_tuple(f.left, f.top, f.width, f.height), std::make_tuple(0, 0, 160, 60));
            // Index 20 * 160 + 5 is row 20, column 5, inside the first bar (rows 10 to 50, columns
            // 0 to 20); row 5, column 5 lies above every bar and stays black.
            EXPECT_EQ(f.colours[static_cast<std::size_t>(20 * 160 + 5)], colours[0]);
            EXPECT_EQ(f.colours[static_cast<std::size_t>(5 * 160 + 5)], 0u);
        } else {
            // Only the bar that changed.
            EXPECT_EQ(std::make_tuple(f.left, f.top, f.width, f.height), std::make_tuple(i * 20, 10, 20, 40));
            // A changed bar's frame is 20 by 40, so all 800 of its pixels must carry that step's
            // colour.
            EXPECT_EQ(std::count(f.colours.begin(), f.colours.end(), colours[i]), 20 * 40);
        }
        // 200 ms a step; the last frame lasts through the repeated step too.
        const int expectedCs = i < 5 ? 20 : 40;
        EXPECT_GE(f.delayCs, expectedCs - 2);
        EXPECT_LE(f.delayCs, expectedCs + 8);
    }
}

TEST(GradingRecord, AProgramStoppedByTheRunnerStillLeavesAPlayableRecording) {
    Folder dir;
    fs::copy_file(STUDENT_PROGRAM, dir / "hang");
    // Asked for through the environment, as for a program run without tulo-run.
    ASSERT_EQ(RunIn({TULO_RUN, "--timeout", "1", dir / "hang"}, dir.path.string(), {"TULO_RECORD=hang.gif"}), 124);
    int width = 0, height = 0;
    const std::vector<Frame> frames = ReadGif(dir / "hang.gif", width, height);
    ASSERT_GE(frames.size(), 1u) << Slurp(dir / "output.txt");
    // Index 75 * 200 + 50 is row 75, column 50, the circle's leftmost point: centre 100 minus
    // radius 50.
    EXPECT_EQ(frames.back().colours[75 * 200 + 50], 0xFFFF00u);  // the circle's left edge
    EXPECT_NE(Slurp(dir / "output.txt").find("cut short"), std::string::npos);
    // A recording never replaces what is not a regular file.
    fs::create_directory(dir / "taken.gif");
    // The recording target is a folder, so the run ends with kCannotWrite and the folder stays
    // empty.
    EXPECT_EQ(RunIn({TULO_RUN, "--record", "taken.gif", ANIMATE_PROGRAM, "10"}, dir.path.string()),
              grade::kCannotWrite);
    EXPECT_TRUE(fs::is_directory(dir / "taken.gif"));
    EXPECT_TRUE(fs::is_empty(dir / "taken.gif"));
}

}  // namespace
