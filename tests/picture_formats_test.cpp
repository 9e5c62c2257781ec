// writeimagefile in the format the name asks for: PNG for .png, JPEG for .jpg
// and .jpeg (any case), BMP for every other name; the files read back by
// readimagefile and by a well-kept decoder; and the save dialog's question
// before the name it completed replaces a file.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "image_files_helpers.h"
#include "plat/dialogs.h"
#include "window_helpers.h"

extern char** environ;

namespace {

using namespace window_test;
using namespace image_files;

constexpr int kW = 64, kH = 48;

class PictureFormats : public WindowTest {
  protected:
    void SetUp() override {
        plat::testing::ResetFileDialogs();
        dir_ = FreshDir();
    }
    void TearDown() override {
        WindowTest::TearDown();
        plat::testing::ResetFileDialogs();
    }
    std::string dir_;
};

// Blocks of 16 x 16 pixels in colours far apart: what a JPEG keeps well.
int SceneColour(int x, int y) {
    static const int kColours[] = {COLOR(200, 30, 40),   COLOR(20, 160, 60), COLOR(30, 60, 210),
                                   COLOR(240, 240, 240), COLOR(10, 10, 10),  COLOR(250, 200, 0)};
    return kColours[(x / 16 + 2 * (y / 16)) % 6];
}

void DrawScene() {
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) putpixel(x, y, SceneColour(x, y));
}

int Channel(int rgb, int shift) {
    return (rgb >> shift) & 255;
}

// The largest difference of a channel between the scene and what was read
// back at (dx, 0).
int LargestDifference(int dx) {
    int worst = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const int want = converttorgb(SceneColour(x, y)), got = converttorgb(getpixel(dx + x, y));
            for (int shift : {0, 8, 16}) worst = std::max(worst, std::abs(Channel(want, shift) - Channel(got, shift)));
        }
    return worst;
}

// Runs /usr/bin/python3 with `script` and the arguments; -1 when it cannot.
int RunPython(const std::string& script, std::vector<std::string> args, std::string& output) {
    int out[2];
    if (pipe(out) != 0) return -1;
    args.insert(args.begin(), {"/usr/bin/python3", "-c", script});
    std::vector<char*> raw;
    for (auto& s : args) raw.push_back(s.data());
    raw.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    pid_t pid;
    const int spawned = posix_spawn(&pid, raw[0], &actions, nullptr, raw.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return -1;
    }
    char buf[512];
    ssize_t n;
    while ((n = read(out[0], buf, sizeof buf)) > 0) output.append(buf, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(PictureFormats, TheNameChoosesTheFormatAndTheFilesReadBack) {
    ASSERT_GE(initwindow(2 * kW, kH, "formats", 0, 0, false, false), 0);
    DrawScene();
    struct Case {
        const char* name;
        const char* magic;
        int tolerance;  // per channel, read back by readimagefile
    } cases[] = {
        {"a.png", "\x89PNG", 0},
        {"b.PNG", "\x89PNG", 0},
        {"c.jpg", "\xFF\xD8\xFF", 12},
        {"d.JPEG", "\xFF\xD8\xFF", 12},
        {"e.Jpg", "\xFF\xD8\xFF", 12},
        {"f.bmp", "BM", 0},
        {"g.txt", "BM", 0},
        {"h.png.old", "BM", 0},
    };
    std::vector<std::string> decoded;
    for (const Case& c : cases) {
        const std::string path = dir_ + "/" + c.name;
        writeimagefile(path.c_str(), 0, 0, kW - 1, kH - 1, true, nullptr);
        const auto bytes = ReadBytes(path);
        ASSERT_GE(bytes.size(), 3u) << c.name;
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + static_cast<long>(std::strlen(c.magic))), c.magic)
            << c.name;
        setfillstyle(SOLID_FILL, BLACK);
        bar(kW, 0, 2 * kW, kH);
        readimagefile(path.c_str(), kW, 0, 2 * kW - 1, kH - 1);
        EXPECT_LE(LargestDifference(kW), c.tolerance) << c.name;
        if (c.magic[0] != 'B') decoded.push_back(path);
    }

    // A well-kept decoder reads the PNG files exactly and the JPEG files closely.
    std::string expected;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) expected += std::to_string(converttorgb(SceneColour(x, y))) + " ";
    const std::string script = R"(
import sys
from PIL import Image
want = [int(v) for v in sys.argv[1].split()]
for path in sys.argv[2:]:
    im = Image.open(path)
    fmt = im.format
    im = im.convert('RGB')
    total = 0
    for i, c in enumerate(want):
        x, y = i % im.size[0], i // im.size[0]
        got = im.getpixel((x, y))
        exp = (c & 255, (c >> 8) & 255, c >> 16)
        diff = max(abs(a - b) for a, b in zip(got, exp))
        total += diff
        # A JPEG's colours may bleed over the two pixels next to an edge.
        inside = 2 <= x % 16 <= 13 and 2 <= y % 16 <= 13
        if diff > (0 if fmt == 'PNG' else 12 if inside else 255):
            print(path, fmt, (x, y), got, exp); sys.exit(1)
    if total > 4 * len(want):
        print(path, fmt, 'mean difference', total / len(want)); sys.exit(1)
print('ok', len(sys.argv[2:]))
)";
    std::vector<std::string> args{expected};
    args.insert(args.end(), decoded.begin(), decoded.end());
    std::string output;
    const int status = RunPython(script, args, output);
    if (status != 0 && output.find("No module named") != std::string::npos) GTEST_SKIP() << "PIL is not installed";
    if (status < 0) GTEST_SKIP() << "python3 is not installed";
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output, "ok 5\n");
}

TEST_F(PictureFormats, TheDialogsCompletedNameIsNotReplacedWithoutAQuestion) {
    ASSERT_GE(initwindow(kW, kH, "question", 0, 0, false, false), 0);
    DrawScene();
    // "pic" is completed to "pic.BMP"; a file by that name exists, so it is
    // asked about (without a screen the box answers Yes, on standard error).
    const std::string pic = dir_ + "/pic";
    WriteBytes(pic + ".BMP", {'o', 'l', 'd'});
    for (bool exists : {true, false}) {
        if (!exists) unlink((pic + ".BMP").c_str());
        plat::testing::QueueFileDialogAnswer(pic);
        ::testing::internal::CaptureStderr();
        writeimagefile(nullptr, 0, 0, kW - 1, kH - 1, true, nullptr);
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(said.find(pic + ".BMP already exists") != std::string::npos, exists) << said;
        const auto bytes = ReadBytes(pic + ".BMP");
        ASSERT_GE(bytes.size(), 2u);
        EXPECT_EQ(bytes[0], 'B') << "written as a bitmap";
    }
    // The dialog's filter offers PNG beside the bitmap files.
    const auto requests = plat::testing::FileDialogRequests();
    ASSERT_FALSE(requests.empty());
    EXPECT_NE(requests.back().filter.find("PNG files (*.png)|*.png"), std::string::npos) << requests.back().filter;
}

}  // namespace
