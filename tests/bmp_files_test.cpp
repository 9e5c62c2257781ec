// BMP files written by writeimagefile, the window menu's save command and
// SaveDIB: sizes and header fields, bottom-up rows in blue-green-red order,
// the save dialog and its name fix-up, viewports and reversed rectangles,
// files that a well-kept decoder and LoadDIB read as we wrote them, and writes
// that fail.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <sstream>
#include <thread>

#include "image_files_helpers.h"
#include "plat/dialogs.h"
#include "window_helpers.h"

extern char** environ;

namespace {

using namespace window_test;
using namespace image_files;

class BmpTest : public WindowTest {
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

// The blue, green, red bytes of a 24-bit file's pixel (x, y), y from the top.
int FilePixel(const std::vector<unsigned char>& f, int x, int y) {
    const int width = static_cast<int>(U32(f, 18)), height = static_cast<int>(U32(f, 22));
    const std::size_t stride = ((static_cast<std::size_t>(width) * 24 + 31) / 32) * 4;
    const std::size_t at =
        U32(f, 10) + stride * static_cast<std::size_t>(height - 1 - y) + 3 * static_cast<std::size_t>(x);
    return f[at + 2] | f[at + 1] << 8 | f[at] << 16;  // as a colour value: red low
}

TEST_F(BmpTest, SavedRectangleHasTheFileLayout) {
    ASSERT_GE(initwindow(200, 100, "bmp", 0, 0, false, false), 0);
    putpixel(0, 0, COLOR(10, 20, 30));
    putpixel(99, 0, COLOR(40, 50, 60));
    putpixel(0, 49, COLOR(70, 80, 90));
    putpixel(100, 50, COLOR(255, 255, 255));  // outside the rectangle
    const std::string path = dir_ + "/rect.bmp";
    writeimagefile(path.c_str(), 0, 0, 99, 49, true, nullptr);
    const auto f = ReadBytes(path);
    ASSERT_EQ(f.size(), 15054u);
    struct Field {
        std::size_t at, size;
        std::uint32_t value;
        const char* name;
    } fields[] = {
        {0, 2, 0x4D42, "bfType"},      {2, 4, 15054, "bfSize"},       {6, 2, 0, "bfReserved1"},
        {8, 2, 0, "bfReserved2"},      {10, 4, 54, "bfOffBits"},      {14, 4, 40, "biSize"},
        {18, 4, 100, "biWidth"},       {22, 4, 50, "biHeight"},       {26, 2, 1, "biPlanes"},
        {28, 2, 24, "biBitCount"},     {30, 4, 0, "biCompression"},   {34, 4, 15000, "biSizeImage"},
        {38, 4, 0, "biXPelsPerMeter"}, {42, 4, 0, "biYPelsPerMeter"}, {46, 4, 0, "biClrUsed"},
        {50, 4, 0, "biClrImportant"},
    };
    for (const Field& fd : fields) EXPECT_EQ(fd.size == 2 ? U16(f, fd.at) : U32(f, fd.at), fd.value) << fd.name;
    // The first row in the file is the bottom row; bytes are blue, green, red.
    EXPECT_EQ(f[54], 90);
    EXPECT_EQ(f[55], 80);
    EXPECT_EQ(f[56], 70);
    EXPECT_EQ(FilePixel(f, 0, 0), converttorgb(COLOR(10, 20, 30)));
    EXPECT_EQ(FilePixel(f, 99, 0), converttorgb(COLOR(40, 50, 60)));
    EXPECT_EQ(FilePixel(f, 1, 1), 0);
}

TEST_F(BmpTest, WindowMenuSavesTheVisualPageOfItsOwnWindow) {
    const int first = initwindow(640, 480, "first", 0, 0, false, false);
    ASSERT_GE(first, 0);
    putpixel(5, 5, COLOR(1, 2, 3));  // on the visual page 0
    setactivepage(1);
    putpixel(5, 5, COLOR(200, 100, 50));                             // on page 1, not shown
    ASSERT_GE(initwindow(50, 50, "second", 0, 0, false, false), 0);  // now the current window

    // Cancelled: nothing written, the pages unchanged.
    plat::testing::QueueFileDialogCancel();
    plat::testing::SendSystemCommand(Handle(first), 4);
    ASSERT_TRUE(plat::testing::Sync(Handle(first)));

    plat::testing::QueueFileDialogAnswer(dir_ + "/menu");
    plat::testing::SendSystemCommand(Handle(first), 4);
    ASSERT_TRUE(plat::testing::Sync(Handle(first)));
    const auto requests = plat::testing::FileDialogRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_TRUE(requests[0].save);
    EXPECT_EQ(requests[0].filter, "Bitmap files (*.bmp)|*.BMP|PNG files (*.png)|*.png");
    EXPECT_EQ(requests[0].flags, 0x8806u);
    EXPECT_EQ(requests[0].maxFile, 261u);

    const auto f = ReadBytes(dir_ + "/menu.BMP");
    ASSERT_EQ(f.size(), 921654u);
    EXPECT_EQ(U32(f, 2), 921654u);
    EXPECT_EQ(U32(f, 10), 54u);
    EXPECT_EQ(U32(f, 18), 640u);
    EXPECT_EQ(U32(f, 22), 480u);
    EXPECT_EQ(U32(f, 34), 921600u);
    EXPECT_EQ(FilePixel(f, 5, 5), converttorgb(COLOR(1, 2, 3))) << "the visual page, not the active one";
    setcurrentwindow(first);
    EXPECT_EQ(converttorgb(getpixel(5, 5)), converttorgb(COLOR(200, 100, 50)));
}

TEST_F(BmpTest, NamesChosenInTheDialogGetAnExtensionCallersNamesNever) {
    ASSERT_GE(initwindow(20, 20, "names", 0, 0, false, false), 0);
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    // Long folder names make paths of 255 and 256 characters.
    const std::string a(100, 'a'), b(100, 'b');
    ASSERT_EQ(mkdir(a.c_str(), 0777), 0);
    ASSERT_EQ(mkdir((a + "/" + b).c_str(), 0777), 0);
    const std::string p255 = a + "/" + b + "/" + std::string(53, 'c');
    const std::string p256 = a + "/" + b + "/" + std::string(54, 'd');
    struct Case {
        std::string typed, saved;
    } cases[] = {
        {"pic", "pic.BMP"}, {"pic.bmp", "pic.bmp"}, {"pic.txt", "pic.txt"}, {"photo.jpeg", "photo.jpeg.BMP"},
        {"a.b", "a.b.BMP"}, {"ab", "ab.BMP"},       {p255, p255 + ".BMP"},  {p256, p256},
    };
    for (const Case& c : cases) {
        plat::testing::QueueFileDialogAnswer(c.typed);
        writeimagefile(nullptr, 0, 0, 9, 9, true, nullptr);
        EXPECT_EQ(ReadBytes(c.saved).size(), 14u + 40u + 32u * 10u) << c.typed;
    }
    writeimagefile("noext", 0, 0, 9, 9, true, nullptr);
    EXPECT_TRUE(Exists("noext"));
    EXPECT_FALSE(Exists("noext.BMP"));
    EXPECT_EQ(plat::testing::FileDialogRequests().size(), std::size(cases)) << "a given name asks nothing";
}

TEST_F(BmpTest, ViewportOffsetsAndReversedRectangles) {
    ASSERT_GE(initwindow(300, 200, "offsets", 0, 0, false, false), 0);
    for (int y = 0; y < 200; y += 3)
        for (int x = 0; x < 300; x += 3) putpixel(x, y, COLOR(x & 255, y, 77));
    const int at100 = converttorgb(getpixel(102, 103));
    const int at50 = converttorgb(getpixel(51, 42));
    setviewport(100, 100, 299, 199, 1);
    const std::string shifted = dir_ + "/shifted.bmp";
    writeimagefile(shifted.c_str(), 0, 0, 99, 49, true, nullptr);
    auto f = ReadBytes(shifted);
    ASSERT_EQ(f.size(), 15054u);
    EXPECT_EQ(FilePixel(f, 2, 3), at100);

    setviewport(0, 0, 299, 199, 1);
    const std::string reversed = dir_ + "/reversed.bmp";
    writeimagefile(reversed.c_str(), 50, 40, -10, -5, true, nullptr);  // clamped to 50,40 .. 0,0
    f = ReadBytes(reversed);
    EXPECT_EQ(U32(f, 18), 51u);
    EXPECT_EQ(U32(f, 22), 41u);
    EXPECT_EQ(FilePixel(f, 1, 2), at50) << "starts at (left, top) and runs right and down";
    EXPECT_EQ(FilePixel(f, 50, 40), 0) << "beyond the page: not read";
}

// Runs python3 with PIL on `script` and the arguments; -1 when python3 or PIL is missing.
int RunPython(const std::string& script, const std::vector<std::string>& args, std::string& output) {
    int out[2];
    if (pipe(out) != 0) return -1;
    std::vector<std::string> argv{"/usr/bin/python3", "-c", script};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> raw;
    for (auto& s : argv) raw.push_back(s.data());
    raw.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    pid_t pid;
    const int spawned = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, raw.data(), environ);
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

TEST_F(BmpTest, AWellKeptDecoderReadsOurFilesAsWritten) {
    // The scene uses colours every table holds: the sixteen standard colours.
    const int vga[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0x808080,
                         0xC0C0C0, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    const int w = 37, h = 23;
    ASSERT_GE(initwindow(w, h, "decoder", 0, 0, false, false), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int c = vga[(x / 3 + y / 2) % 16];
            putpixel(x, y, COLOR(c >> 16, (c >> 8) & 255, c & 255));
        }
    const std::string page = dir_ + "/page24.bmp";
    writeimagefile(page.c_str(), 0, 0, w - 1, h - 1, true, nullptr);
    // The other depths and both run-length encodings, through the DIB family.
    tulo_hdib dib = LoadDIB(page.c_str());
    ASSERT_NE(dib, nullptr);
    tulo_hbitmap bitmap = DIBToBitmap(dib, nullptr);
    ASSERT_NE(bitmap, nullptr);
    struct Format {
        const char* name;
        unsigned short bits;
        unsigned long compression;
        bool mono;
    } formats[] = {{"pal8", 8, 0, false},
                   {"pal4", 4, 0, false},
                   {"mono", 1, 0, true},
                   {"rle8", 0, 1, false},
                   {"rle4", 0, 2, false}};
    std::vector<std::string> args{page, "0"};
    for (const Format& fm : formats) {
        tulo_hdib made = ChangeBitmapFormat(bitmap, fm.bits, fm.compression, nullptr);
        ASSERT_NE(made, nullptr) << fm.name;
        const std::string path = dir_ + "/" + fm.name + ".bmp";
        ASSERT_EQ(SaveDIB(made, path.c_str()), 0);
        DestroyDIB(made);
        args.push_back(path);
        args.push_back(fm.mono ? "1" : "0");
    }
    DestroyDIB(dib);
    // Expected pixels, row by row, as text: the page's colours, or for the
    // two-colour file the nearer of black and white.
    std::string expected;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) expected += std::to_string(converttorgb(getpixel(x, y))) + " ";
    const std::string script = R"(
import sys
from PIL import Image
want = [int(v) for v in sys.argv[1].split()]
def nearer(c):
    r, g, b = c & 255, (c >> 8) & 255, c >> 16
    return 0xFFFFFF if r*r + g*g + b*b > (255-r)**2 + (255-g)**2 + (255-b)**2 else 0
for path, mono in zip(sys.argv[2::2], sys.argv[3::2]):
    im = Image.open(path).convert('RGB')
    w, h = im.size
    for i, c in enumerate(want):
        r, g, b = im.getpixel((i % w, i // w))
        exp = nearer(c) if mono == '1' else c
        if r | g << 8 | b << 16 != exp:
            print(path, 'pixel', (i % w, i // w), (r, g, b), hex(exp)); sys.exit(1)
print('ok', len(sys.argv[2::2]))
)";
    std::vector<std::string> all{expected};
    all.insert(all.end(), args.begin(), args.end());
    std::string output;
    const int status = RunPython(script, all, output);
    if (status != 0 && output.find("No module named") != std::string::npos) GTEST_SKIP() << "PIL is not installed";
    if (status < 0) GTEST_SKIP() << "python3 is not installed";
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output, "ok 6\n");
}

// Success when `made`, saved by SaveDIB and read back by LoadDIB, keeps its
// format and decodes to `page` (w x h red-low colour values, rows top first;
// for a two-colour file the nearer of black and white); otherwise names the
// first difference.
::testing::AssertionResult ReadsBackAs(tulo_hdib made, const std::string& path, unsigned bits, unsigned compression,
                                       bool mono, const std::vector<int>& page, int w, int h) {
    if (SaveDIB(made, path.c_str()) != 0) return ::testing::AssertionFailure() << "not saved";
    tulo_hdib loaded = LoadDIB(path.c_str());
    if (loaded == nullptr) return ::testing::AssertionFailure() << "not read back";
    char* header = LockDIB(loaded);
    const std::vector<unsigned char> fields(header, header + 40);
    UnlockDIB(loaded);
    if (U16(fields, 14) != bits || U32(fields, 16) != compression) {
        DestroyDIB(loaded);
        return ::testing::AssertionFailure()
               << "read back as " << U16(fields, 14) << " bits, compression " << U32(fields, 16);
    }
    // Its pixels, as TULO decodes them, at 24 bits.
    tulo_hdib decoded = loaded;
    if (bits != 24) {
        decoded = ChangeDIBFormat(loaded, 24, 0);
        DestroyDIB(loaded);
        if (decoded == nullptr) return ::testing::AssertionFailure() << "not decoded";
    }
    header = LockDIB(decoded);
    ::testing::AssertionResult result = ::testing::AssertionSuccess();
    if (DIBWidth(header) != w || DIBHeight(header) != h) {
        result = ::testing::AssertionFailure() << "read back " << DIBWidth(header) << " x " << DIBHeight(header);
    }
    const auto* rows = reinterpret_cast<const unsigned char*>(FindDIBBits(header));
    const std::size_t stride = (static_cast<std::size_t>(w) * 3 + 3) & ~std::size_t{3};
    for (int y = 0; y < h && result; ++y) {
        for (int x = 0; x < w && result; ++x) {
            const unsigned char* q = rows + stride * static_cast<std::size_t>(h - 1 - y) + 3 * x;
            const int got = q[2] | q[1] << 8 | q[0] << 16;
            int want = page[static_cast<std::size_t>(y * w + x)];
            if (mono) {
                const int r = want & 255, g = (want >> 8) & 255, b = want >> 16;
                want = r * r + g * g + b * b > (255 - r) * (255 - r) + (255 - g) * (255 - g) + (255 - b) * (255 - b)
                           ? 0xFFFFFF
                           : 0;
            }
            if (got != want) {
                std::ostringstream out;
                out << "pixel (" << x << ", " << y << ") is 0x" << std::hex << got << ", expected 0x" << want;
                result = ::testing::AssertionFailure() << out.str();
            }
        }
    }
    UnlockDIB(decoded);
    DestroyDIB(decoded);
    return result;
}

// Every format SaveDIB writes, read back by LoadDIB pixel for pixel: the
// paletted files keep their pixels behind the colour table, and the run-length
// files of a scene with literal stretches of every length from 3 to 8 (odd and
// even byte counts in both encodings) stay in step to the end of each row.
TEST_F(BmpTest, EveryWrittenFormatReadsBackPixelForPixel) {
    const int vga[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0x808080,
                         0xC0C0C0, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    const int w = 45, h = 12;
    ASSERT_GE(initwindow(w, h, "formats", 0, 0, false, false), 0);
    auto put = [&](int x, int y, int c) { putpixel(x, y, COLOR(vga[c] >> 16, (vga[c] >> 8) & 255, vga[c] & 255)); };
    for (int y = 0; y < h; ++y) {
        // Stretches of 3 + (y + k) % 6 colours counting up, each ended by a run of four of one colour.
        int x = 0, c = y;
        for (int k = 0; x < w; ++k) {
            for (int i = 0; i < 3 + (y + k) % 6 && x < w; ++i) put(x++, y, c++ % 16);
            for (int i = 0; i < 4 && x < w; ++i) put(x++, y, (c + 7) % 16);
        }
    }
    std::vector<int> page;  // red-low colour values, rows top first
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) page.push_back(converttorgb(getpixel(x, y)));

    const std::string page24 = dir_ + "/page24.bmp";
    writeimagefile(page24.c_str(), 0, 0, w - 1, h - 1, true, nullptr);
    tulo_hdib deep = LoadDIB(page24.c_str());
    ASSERT_NE(deep, nullptr);
    tulo_hbitmap bitmap = DIBToBitmap(deep, nullptr);
    ASSERT_NE(bitmap, nullptr);
    tulo_hdib pal8 = ChangeBitmapFormat(bitmap, 8, 0, nullptr);
    tulo_hdib pal4 = ChangeBitmapFormat(bitmap, 4, 0, nullptr);
    ASSERT_NE(pal8, nullptr);
    ASSERT_NE(pal4, nullptr);
    struct Format {
        const char* name;
        tulo_hdib made;
        unsigned bits, compression;
        bool mono;
    } formats[] = {
        {"24 bits", ChangeBitmapFormat(bitmap, 24, 0, nullptr), 24, 0, false},
        {"8 bits", ChangeBitmapFormat(bitmap, 8, 0, nullptr), 8, 0, false},
        {"4 bits", ChangeBitmapFormat(bitmap, 4, 0, nullptr), 4, 0, false},
        {"1 bit", ChangeBitmapFormat(bitmap, 1, 0, nullptr), 1, 0, true},
        {"bitmap rle8", ChangeBitmapFormat(bitmap, 0, 1, nullptr), 8, 1, false},
        {"bitmap rle4", ChangeBitmapFormat(bitmap, 0, 2, nullptr), 4, 2, false},
        {"dib rle8", ChangeDIBFormat(pal8, 0, 1), 8, 1, false},
        {"dib rle4", ChangeDIBFormat(pal4, 0, 2), 4, 2, false},
    };
    for (const Format& fm : formats) {
        ASSERT_NE(fm.made, nullptr) << fm.name;
        EXPECT_TRUE(ReadsBackAs(fm.made, dir_ + "/made.bmp", fm.bits, fm.compression, fm.mono, page, w, h)) << fm.name;
        DestroyDIB(fm.made);
    }
    DestroyDIB(pal8);
    DestroyDIB(pal4);
    DestroyDIB(deep);
}

TEST_F(BmpTest, SaveDibReportsFailedAndPartialWrites) {
    EXPECT_EQ(SaveDIB(nullptr, (dir_ + "/none.bmp").c_str()), 20);
    EXPECT_FALSE(Exists(dir_ + "/none.bmp"));
    int notADib = 0;
    EXPECT_EQ(SaveDIB(&notADib, (dir_ + "/bad.bmp").c_str()), 3);
    tulo_hdib big = CreateDIB(1000, 1000, 24);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(SaveDIB(big, (dir_ + "/no/such/folder.bmp").c_str()), 4);
    EXPECT_EQ(SaveDIB(big, "/dev/full"), 4) << "disk full";
    struct stat st;
    ASSERT_EQ(stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode)) << "a device is written into, never replaced";

    // A pipe whose reader goes away after a few bytes: the process lives on.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::thread reader([fd = fds[0]] {
        char few[100];
        ssize_t got = 0;
        while (got < 100) {
            const ssize_t n = read(fd, few + got, sizeof few - static_cast<std::size_t>(got));
            if (n <= 0) break;
            got += n;
        }
        close(fd);
    });
    const std::string pipePath = "/proc/self/fd/" + std::to_string(fds[1]);
    EXPECT_EQ(SaveDIB(big, pipePath.c_str()), 4) << "closed pipe";
    reader.join();
    close(fds[1]);

    // A header that describes more than its block holds is not written out.
    char* header = LockDIB(big);
    const int height = 2000;
    std::memcpy(header + 8, &height, 4);
    UnlockDIB(big);
    EXPECT_EQ(SaveDIB(big, (dir_ + "/lying.bmp").c_str()), 4);
    EXPECT_FALSE(Exists(dir_ + "/lying.bmp"));
    // Regression: saving what is not a DIB emptied the file it was to replace.
    const std::vector<unsigned char> earlier{'k', 'e', 'e', 'p'};
    WriteBytes(dir_ + "/kept.bmp", earlier);
    EXPECT_EQ(SaveDIB(big, (dir_ + "/kept.bmp").c_str()), 4);
    EXPECT_EQ(SaveDIB(&notADib, (dir_ + "/kept.bmp").c_str()), 3);
    EXPECT_EQ(ReadBytes(dir_ + "/kept.bmp"), earlier);
    DestroyDIB(big);
}

// Regression: a save truncated the file first, so a failed save destroyed the
// earlier picture. A failed writeimagefile now leaves the earlier file whole
// and grIOerror for graphresult; a name that is a symbolic link keeps the link
// and replaces the file it names.
TEST_F(BmpTest, AFailedSaveKeepsTheEarlierFileAndSetsTheErrorCode) {
    ASSERT_GE(initwindow(60, 40, "bmp", 0, 0, false, false), 0);
    const std::string real = dir_ + "/real.bmp", link = dir_ + "/link.bmp";
    writeimagefile(real.c_str(), 0, 0, 59, 39, true, nullptr);
    EXPECT_EQ(graphresult(), grOk);
    ASSERT_EQ(symlink("real.bmp", link.c_str()), 0);
    putpixel(0, 0, COLOR(1, 2, 3));
    writeimagefile(link.c_str(), 0, 0, 9, 9, true, nullptr);
    EXPECT_EQ(graphresult(), grOk);
    struct stat st;
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    const auto saved = ReadBytes(real);
    ASSERT_EQ(saved.size(), 54u + 32 * 10) << "the linked file holds the new 10 x 10 picture";
    EXPECT_EQ(FilePixel(saved, 0, 0), converttorgb(COLOR(1, 2, 3)));

    // The directory refuses new files: the save fails and the file stays.
    if (geteuid() != 0) {
        ASSERT_EQ(chmod(dir_.c_str(), 0500), 0);
        writeimagefile(real.c_str(), 0, 0, 59, 39, true, nullptr);
        chmod(dir_.c_str(), 0700);
        EXPECT_EQ(graphresult(), grIOerror);
        EXPECT_EQ(ReadBytes(real), saved);
    }
    for (const char* target : {"/dev/full", "/proc/no-such-dir/x.bmp"}) {
        writeimagefile(target, 0, 0, 59, 39, true, nullptr);
        EXPECT_EQ(graphresult(), grIOerror) << target;
    }
    writeimagefile("/dev/null", 0, 0, 59, 39, true, nullptr);
    EXPECT_EQ(graphresult(), grOk);
    ASSERT_EQ(stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    unlink(link.c_str());
}

}  // namespace
