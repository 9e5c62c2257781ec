// The DIB family through the public interface: colour counts and table sizes
// of both header kinds, CreateDIB, format changes and their refusals, a
// run-length result that decodes to the same pixels, the BMP reader's
// refusals of unsound files, and the palette queries.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "image_files_helpers.h"
#include "plat/kernel.h"
#include "tulo.h"

namespace {

using namespace image_files;

// Builds a bare 40-byte header of either kind and checks the colour count and table size for each
// case. Without a colours-used value, 1, 4 and 8 bits give 2, 16 and 256 colours, and deeper
// formats give none. A non-zero colours-used field overrides that count, and only its low 16 bits
// count: 0x10003 gives 3. Info entries take 4 bytes and core entries 3, so 8 core bits give 256 *
// 3 = 768.
TEST(DibHeaders, ColourCountsAndTableSizesOfBothKinds) {
    struct Case {
        bool core;
        int bits;
        unsigned clrUsed;
        unsigned colors, tableBytes;
    } cases[] = {
        {false, 1, 0, 2, 8},  {false, 4, 0, 16, 64},  {false, 8, 0, 256, 1024}, {false, 24, 0, 0, 0},
        {false, 32, 0, 0, 0}, {false, 8, 17, 17, 68}, {false, 24, 5, 5, 20},    {false, 4, 0x10003, 3, 12},
        {true, 1, 0, 2, 6},   {true, 4, 0, 16, 48},   {true, 8, 0, 256, 768},   {true, 24, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // One 40-byte zeroed buffer serves both kinds; a core header uses only its first 12 bytes.
        std::vector<unsigned char> h(40, 0);
        if (c.core) {
            // A core header holds its size 12 and, after 16-bit width, height and planes, the bit
            // count at offset 10.
            Put32(h, 0, 12);
            Put16(h, 10, static_cast<std::uint16_t>(c.bits));
        } else {
            // An info header holds its size 40, the bit count at offset 14 and the colours-used
            // field at offset 32.
            Put32(h, 0, 40);
            Put16(h, 14, static_cast<std::uint16_t>(c.bits));
            Put32(h, 32, c.clrUsed);
        }
        char* header = reinterpret_cast<char*>(h.data());
        EXPECT_EQ(DIBNumColors(header), c.colors) << (c.core ? "core " : "info ") << c.bits << " bits";
        EXPECT_EQ(PaletteSize(header), c.tableBytes) << (c.core ? "core " : "info ") << c.bits << " bits";
    }
}

// The expected file size is header, table and rows padded to four bytes. For example, 4 bits on 10
// x 10 gives 40 + 64 + 8 * 10 = 184. An asked depth of 0 gives 1 bit, 5 gives 8, 16 gives 24 and
// 32 gives 4.
TEST(DibMaking, CreateDibSizesDepthsAndQueries) {
    const std::string dir = FreshDir();
    struct Case {
        unsigned long width, height;
        unsigned short asked, bits;
        std::size_t bytes;
    } cases[] = {
        {10, 10, 32, 4, 184},  // above 24 bits: 4
        {10, 10, 0, 1, 40 + 8 + 4 * 10},
        {10, 10, 5, 8, 40 + 1024 + 12 * 10},
        {10, 10, 16, 24, 40 + 32 * 10},
        {3, 2, 24, 24, 40 + 12 * 2},
    };
    for (const Case& c : cases) {
        tulo_hdib dib = CreateDIB(c.width, c.height, c.asked);
        ASSERT_NE(dib, nullptr);
        char* header = LockDIB(dib);
        EXPECT_EQ(DIBWidth(header), static_cast<int>(c.width));
        EXPECT_EQ(DIBHeight(header), static_cast<int>(c.height));
        EXPECT_EQ(U16(std::vector<unsigned char>(header, header + 40), 14), c.bits);
        // Pixel bits start right after the 40-byte header and its colour table.
        EXPECT_EQ(FindDIBBits(header), header + 40 + PaletteSize(header));
        UnlockDIB(dib);
        const std::string path = dir + "/made.bmp";
        ASSERT_EQ(SaveDIB(dib, path.c_str()), 0);
        // The saved file adds the 14-byte file header to the DIB's bytes.
        EXPECT_EQ(ReadBytes(path).size(), 14 + c.bytes) << c.asked << " bits asked";
        EXPECT_EQ(DestroyDIB(dib), 0);
    }
    // Both refusals come from size limits: a width at 2^31, and 100000 * 100000 pixels, which is
    // more than 32 bits can hold.
    EXPECT_EQ(CreateDIB(0x80000000ul, 1, 8), nullptr);
    EXPECT_EQ(CreateDIB(100000, 100000, 24), nullptr) << "more than 32 bits of pixels";
}

// An 8-bit DIB of w x h whose pixel (x, y from the bottom) is `index(x, y)`,
// with a table of `colors` greys.
tulo_hdib EightBit(int w, int h, int colors, int (*index)(int, int)) {
    tulo_hdib dib = CreateDIB(static_cast<unsigned long>(w), static_cast<unsigned long>(h), 8);
    char* header = LockDIB(dib);
    std::vector<unsigned char> fields(header, header + 40);
    // All 256 entries are written: entries below `colors` ramp byte 0 from 0 to 255, with byte 1
    // as its inverse and byte 2 as i * 7. With 40 colours, entry 39 gets 255.
    for (int i = 0; i < 256; ++i) {
        const unsigned char v = static_cast<unsigned char>(i < colors ? i * 255 / (colors - 1) : 0);
        unsigned char* q = reinterpret_cast<unsigned char*>(header) + 40 + 4 * i;
        q[0] = v;
        q[1] = static_cast<unsigned char>(255 - v);
        q[2] = static_cast<unsigned char>(i * 7);
    }
    char* bits = FindDIBBits(header);
    // 8-bit rows are padded to a multiple of four bytes: a width of 53 gives a stride of 56.
    const int stride = (w + 3) & ~3;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) bits[y * stride + x] = static_cast<char>(index(x, y));
    UnlockDIB(dib);
    return dib;
}

// The 24-bit rows of a DIB's picture.
std::vector<unsigned char> Rows24(tulo_hdib dib) {
    // Both DIBs go through a bitmap and back, so a run-length DIB and a plain one are compared in
    // the same decoded form.
    tulo_hbitmap bitmap = DIBToBitmap(dib, nullptr);
    EXPECT_NE(bitmap, nullptr);
    tulo_hdib deep = BitmapToDIB(bitmap, nullptr);
    char* header = LockDIB(deep);
    // The row bytes are counted by the image-size field at offset 20 of the info header.
    std::vector<unsigned char> rows(FindDIBBits(header), FindDIBBits(header) + U32({header, header + 40}, 20));
    UnlockDIB(deep);
    DestroyDIB(deep);
    return rows;
}

TEST(DibFormats, RefusedFormatsAndARunLengthResultThatDecodesToTheSamePixels) {
    // Indices change every six columns and every four rows, giving runs that run-length coding can
    // shorten.
    tulo_hdib dib = EightBit(53, 21, 40, [](int x, int y) { return (x / 6 + y / 4) % 40; });
    // The compression values are the standard BMP ones: 0 plain, 1 run length on 8 bits, 2 run
    // length on 4 bits, 3 bit fields. Zero bits keeps the source's 8 bits, so {0, 2} is refused
    // like {8, 2}.
    struct Case {
        unsigned short bits;
        unsigned long compression;
        bool accepted;
        int bitsMade;
    } cases[] = {
        {8, 2, false, 0}, {4, 1, false, 0}, {1, 1, false, 0}, {24, 1, false, 0}, {16, 0, false, 0}, {32, 0, false, 0},
        {2, 0, false, 0}, {0, 2, false, 0}, {0, 3, false, 0}, {8, 3, false, 0},  {0, 0, true, 8},   {0, 1, true, 8},
        {8, 1, true, 8},  {4, 2, true, 4},  {1, 0, true, 1},  {24, 0, true, 24}, {4, 0, true, 4},   {8, 0, true, 8},
    };
    for (const Case& c : cases) {
        tulo_hdib made = ChangeDIBFormat(dib, c.bits, c.compression);
        EXPECT_EQ(made != nullptr, c.accepted) << c.bits << " bits, compression " << c.compression;
        if (made == nullptr) continue;
        char* header = LockDIB(made);
        const std::vector<unsigned char> h(header, header + 40);
        EXPECT_EQ(U16(h, 14), c.bitsMade);
        EXPECT_EQ(U32(h, 16), c.compression);
        UnlockDIB(made);
        DestroyDIB(made);
    }

    tulo_hdib rle = ChangeDIBFormat(dib, 0, 1);
    ASSERT_NE(rle, nullptr);
    char* header = LockDIB(rle);
    // Uncompressed, the rows take 56 * 21 = 1176 bytes, so a smaller image size shows the runs
    // were coded.
    EXPECT_LT(U32({header, header + 40}, 20), 56u * 21u) << "runs of six pixels compress";
    UnlockDIB(rle);
    EXPECT_EQ(Rows24(rle), Rows24(dib));
    DestroyDIB(rle);

    tulo_hdib deep = CreateDIB(4, 4, 24);
    // A 24-bit DIB has no colour table, so it cannot become 8 bits; null inputs are refused too.
    EXPECT_EQ(ChangeDIBFormat(deep, 8, 0), nullptr) << "no colour table to make a palette of";
    EXPECT_EQ(ChangeDIBFormat(nullptr, 8, 0), nullptr);
    EXPECT_EQ(ChangeBitmapFormat(nullptr, 8, 0, nullptr), nullptr);
    DestroyDIB(deep);
    DestroyDIB(dib);
}

// A sound 8-bit 4 x 2 file with four colours.
std::vector<unsigned char> SoundFile() {
    // Four table entries of four bytes, with byte 0 rising by 60 each.
    std::vector<unsigned char> table;
    for (int i = 0; i < 4; ++i) table.insert(table.end(), {static_cast<unsigned char>(i * 60), 0, 0, 0});
    // The file is 14 + 40 + 16 + 8 = 78 bytes: the table sits at 54 to 69 and the four-pixel rows
    // need no padding.
    return Bmp(4, 2, 8, 0, 4, table, {0, 1, 2, 3, 3, 2, 1, 0});
}

TEST(DibReading, UnsoundFilesAreRefused) {
    const std::string dir = FreshDir();
    // Each case spoils one field of the sound file by its file offset: 10 pixel offset, 14 header
    // size, 18 width, 22 height, 28 bit count, 30 compression, 34 image size, 46 colours used.
    struct Case {
        const char* what;
        void (*spoil)(std::vector<unsigned char>&);
    } cases[] = {
        {"not BM", [](auto& f) { f[1] = 'A'; }},
        {"core header", [](auto& f) { Put32(f, 14, 12); }},
        {"short header size", [](auto& f) { Put32(f, 14, 39); }},
        {"header size beyond the file", [](auto& f) { Put32(f, 14, 0xFFFFFFF0u); }},
        {"truncated file header", [](auto& f) { f.resize(10); }},
        {"truncated info header", [](auto& f) { f.resize(40); }},
        {"truncated table", [](auto& f) { f.resize(60); }},
        {"truncated pixels", [](auto& f) { f.resize(f.size() - 1); }},
        {"more colours than 8 bits allow", [](auto& f) { Put32(f, 46, 257); }},
        {"colours beyond the file", [](auto& f) { Put32(f, 46, 200); }},
        {"zero width", [](auto& f) { Put32(f, 18, 0); }},
        {"negative width", [](auto& f) { Put32(f, 18, 0xFFFFFFFCu); }},
        {"top-down run length", [](auto& f) { Put32(f, 22, 0xFFFFFFFEu), Put32(f, 30, 1); }},
        {"absurd top-down height", [](auto& f) { Put32(f, 22, 0x80000000u); }},
        {"absurd width", [](auto& f) { Put32(f, 18, 70000); }},
        {"absurd height", [](auto& f) { Put32(f, 22, 0x7FFFFFFF); }},
        {"width times height beyond 32 bits", [](auto& f) { Put32(f, 18, 65536), Put32(f, 22, 65536); }},
        {"pixel offset beyond the file", [](auto& f) { Put32(f, 10, 0xFFFFFFF0u); }},
        {"unknown bit count", [](auto& f) { Put16(f, 28, 7); }},
        {"bit fields", [](auto& f) { Put32(f, 30, 3); }},
        {"8-bit run length on 4 bits", [](auto& f) { Put16(f, 28, 4), Put32(f, 30, 1); }},
        {"run length without size", [](auto& f) { Put32(f, 30, 1), Put32(f, 34, 0); }},
        {"run length beyond the file", [](auto& f) { Put32(f, 30, 1), Put32(f, 34, 9); }},
    };
    const std::string path = dir + "/f.bmp";
    // The unspoilt file must load first, so each later refusal comes from its own spoilt field
    // alone.
    WriteBytes(path, SoundFile());
    tulo_hdib sound = LoadDIB(path.c_str());
    ASSERT_NE(sound, nullptr) << "the unspoilt file is read";
    DestroyDIB(sound);
    for (const Case& c : cases) {
        auto f = SoundFile();
        c.spoil(f);
        WriteBytes(path, f);
        tulo_hdib dib = LoadDIB(path.c_str());
        EXPECT_EQ(dib, nullptr) << c.what;
        DestroyDIB(dib);
    }
    EXPECT_EQ(LoadDIB((dir + "/missing.bmp").c_str()), nullptr);
    // Not regular files: refused at once (a FIFO nobody writes to used to hang).
    const std::string fifo = dir + "/pipe.bmp";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Both names are opened and must be refused without reading, since neither is a regular file.
    for (const std::string& name : {fifo, std::string("/dev/zero")}) EXPECT_EQ(LoadDIB(name.c_str()), nullptr) << name;
    unlink(fifo.c_str());
}

// Rows stored top-down (a negative height) are read as the file holds them,
// with the image size the file states or without one.
TEST(DibReading, TopDownFilesAreRead) {
    const std::string path = FreshDir() + "/f.bmp";
    for (const bool sized : {true, false}) {
        auto f = SoundFile();
        // Without an image size, the reader works it out from the rows: 4 bytes * 2 rows = 8.
        Put32(f, 22, 0xFFFFFFFEu);  // -2
        if (!sized) Put32(f, 34, 0);
        WriteBytes(path, f);
        tulo_hdib dib = LoadDIB(path.c_str());
        ASSERT_NE(dib, nullptr) << sized;
        char* header = LockDIB(dib);
        // The loaded header keeps the negative height at offset 8 of the info header.
        EXPECT_EQ(static_cast<std::int32_t>(U32({header, header + 40}, 8)), -2);
        EXPECT_EQ(U32({header, header + 40}, 20), 8u) << "image size";
        EXPECT_EQ(std::vector<unsigned char>(FindDIBBits(header), FindDIBBits(header) + 8),
                  (std::vector<unsigned char>{0, 1, 2, 3, 3, 2, 1, 0}));
        UnlockDIB(dib);
        DestroyDIB(dib);
    }
}

// Files are written with a colours-used field of 0. The loaded header then stores the full count,
// 256 or 2 for 8 and 1 bits and 0 above 8. Its bits must start at the first pixel byte, 5, after
// the table that the file actually holds.
TEST(DibReading, ColourCountsHeaderLengthsAndStartingPlace) {
    const std::string dir = FreshDir();
    const std::string path = dir + "/f.bmp";
    struct Case {
        int bits;
        std::size_t tableEntries;
        unsigned storedColors;
    } cases[] = {{8, 256, 256}, {1, 2, 2}, {24, 0, 0}, {32, 0, 0}, {16, 0, 0}};
    for (const Case& c : cases) {
        const std::vector<unsigned char> table(4 * c.tableEntries, 9);
        // Rows of three pixels are padded to 32 bits: 8 bits gives 4 bytes, 16 gives 8 and 24 or
        // 32 gives 12.
        const std::size_t stride = ((3u * static_cast<unsigned>(c.bits) + 31) / 32) * 4;
        WriteBytes(path, Bmp(3, 2, c.bits, 0, 0, table, std::vector<unsigned char>(2 * stride, 5)));
        tulo_hdib dib = LoadDIB(path.c_str());
        ASSERT_NE(dib, nullptr) << c.bits << " bits";
        char* header = LockDIB(dib);
        EXPECT_EQ(U32({header, header + 40}, 32), c.storedColors) << c.bits << " bits";
        EXPECT_EQ(static_cast<unsigned char>(FindDIBBits(header)[0]), 5);
        UnlockDIB(dib);
        DestroyDIB(dib);
    }

    // A 124-byte header is read as 40 bytes; the DIB holds a 40-byte header.
    auto longer = Bmp(2, 1, 24, 0, 0, {}, {1, 2, 3, 4, 5, 6, 0, 0});
    // 84 zero bytes after the 40-byte header stretch it to 124 bytes. The pixel offset moves to 54
    // + 84 = 138 to match.
    longer.insert(longer.begin() + 54, 84, 0);
    Put32(longer, 14, 124);
    Put32(longer, 10, 54 + 84);
    // Behind 7 bytes of something else: offsets count from the file header.
    longer.insert(longer.begin(), 7, 0xEE);
    WriteBytes(path, longer);
    plat::HANDLE file = plat::CreateFileA(path.c_str(), plat::GENERIC_READ, plat::FILE_SHARE_READ, nullptr,
                                          plat::OPEN_EXISTING, plat::FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, plat::INVALID_HANDLE_VALUE);
    // Reading starts at the current file position, 7, where the real file header begins.
    plat::SetFilePointer(file, 7, nullptr, plat::FILE_BEGIN);
    tulo_hdib dib = ReadDIBFile(file);
    plat::CloseHandle(file);
    ASSERT_NE(dib, nullptr);
    char* header = LockDIB(dib);
    EXPECT_EQ(U32({header, header + 40}, 0), 40u);
    // A 24-bit DIB has no table, so bits follow the 40-byte header. Two 3-byte pixels make 6 bytes
    // of the 8-byte row.
    EXPECT_EQ(FindDIBBits(header), header + 40);
    EXPECT_EQ(std::vector<unsigned char>(FindDIBBits(header), FindDIBBits(header) + 6),
              (std::vector<unsigned char>{1, 2, 3, 4, 5, 6}));
    UnlockDIB(dib);
    DestroyDIB(dib);
}

TEST(DibPalettes, TheTrueColourScreenAnswersAFullPalette) {
    // On the true-colour screen the device reports 256 palette entries and a system palette. Only
    // a DIB with a colour table yields a palette.
    EXPECT_EQ(PalEntriesOnDevice(nullptr), 256);
    EXPECT_NE(GetSystemPalette(), nullptr);
    tulo_hdib dib = EightBit(2, 2, 4, [](int x, int) { return x; });
    EXPECT_NE(CreateDIBPalette(dib), nullptr);
    DestroyDIB(dib);
    tulo_hdib deep = CreateDIB(2, 2, 24);
    EXPECT_EQ(CreateDIBPalette(deep), nullptr);
    DestroyDIB(deep);
}

}  // namespace
