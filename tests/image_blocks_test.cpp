// Image blocks through the public interface: block sizes and header fields,
// the five operations of putimage, reversed corners, viewports, blocks that
// were moved or stored before they are drawn, and rectangles too large for a
// block, and shapes higher than wide.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "window_helpers.h"

namespace {

using namespace window_test;

struct Header {
    std::int32_t type, width, height, widthBytes;
    std::uint16_t planes, bitsPixel;
    std::uint32_t bits;
};
static_assert(sizeof(Header) == 24);

Header HeaderOf(const std::vector<unsigned char>& block) {
    Header h;
    std::memcpy(&h, block.data(), sizeof h);
    return h;
}

std::vector<unsigned char> Get(int left, int top, int right, int bottom) {
    std::vector<unsigned char> block(imagesize(left, top, right, bottom));
    getimage(left, top, right, bottom, block.data());
    return block;
}

// RGB of the active page's pixel.
int Rgb(int x, int y) {
    return converttorgb(getpixel(x, y));
}

class ImageTest : public WindowTest {
  protected:
    void SetUp() override {
        ASSERT_GE(initwindow(160, 120, "images", 0, 0, false, false), 0);
        // A scene where no two neighbouring pixels agree.
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 160; ++x) putpixel(x, y, COLOR((x * 7) & 255, (y * 13) & 255, (x * y) & 255));
    }
};

TEST_F(ImageTest, BlockSizesAndHeaderFields) {
    struct Case {
        int left, top, right, bottom, width, height;
        unsigned size;
    } cases[] = {
        {5, 5, 5, 5, 1, 1, 28},
        {0, 0, 99, 49, 100, 50, 20024},
        {10, 10, 0, 0, 11, 11, 24 + 44 * 11},  // reversed corners: same size
        {3, 7, 4, 7, 2, 1, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << "," << c.top << "," << c.right << "," << c.bottom);
        EXPECT_EQ(imagesize(c.left, c.top, c.right, c.bottom), c.size);
        // getimage writes exactly imagesize bytes: a guard behind them stays.
        std::vector<unsigned char> block(c.size + 16, 0xA5);
        getimage(c.left, c.top, c.right, c.bottom, block.data());
        for (unsigned i = c.size; i < block.size(); ++i) ASSERT_EQ(block[i], 0xA5) << "byte " << i;
        const Header h = HeaderOf(block);
        EXPECT_EQ(h.type, 0);
        EXPECT_EQ(h.width, c.width);
        EXPECT_EQ(h.height, c.height);
        EXPECT_EQ(h.widthBytes, 4 * c.width);
        EXPECT_EQ(h.planes, 1);
        EXPECT_EQ(h.bitsPixel, 32);
        EXPECT_EQ(h.bits, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(block.data() + 24)));
        // Rows top first, blue-green-red-unused, taken from (left, top) on.
        std::uint32_t first, last;
        std::memcpy(&first, block.data() + 24, 4);
        std::memcpy(&last, block.data() + c.size - 4, 4);
        auto pixel = [](int rgb) {
            return static_cast<std::uint32_t>(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
        };
        EXPECT_EQ(first, pixel(Rgb(c.left, c.top)));
        EXPECT_EQ(last, pixel(Rgb(c.left + c.width - 1, c.top + c.height - 1)));
    }
}

TEST_F(ImageTest, EachOperationCombinesBlockAndPage) {
    const auto block = Get(0, 0, 19, 14);
    struct Op {
        int op;
        int (*combine)(int s, int d);
    } ops[] = {
        {COPY_PUT, [](int s, int) { return s; }},
        {XOR_PUT, [](int s, int d) { return s ^ d; }},
        {OR_PUT, [](int s, int d) { return s | d; }},
        {AND_PUT, [](int s, int d) { return s & d; }},
        {NOT_PUT, [](int s, int) { return ~s & 0xFFFFFF; }},
    };
    for (const Op& o : ops) {
        SCOPED_TRACE(testing::Message() << "op " << o.op);
        std::vector<int> before;
        for (int y = 0; y < 15; ++y)
            for (int x = 0; x < 20; ++x) before.push_back(Rgb(100 + x, 60 + y));
        putimage(100, 60, block.data(), o.op);
        for (int y = 0; y < 15; ++y) {
            for (int x = 0; x < 20; ++x) {
                const int want = o.combine(Rgb(x, y), before[static_cast<std::size_t>(y * 20 + x)]);
                ASSERT_EQ(Rgb(100 + x, 60 + y), want) << "at (" << x << ", " << y << ")";
            }
        }
    }
}

TEST_F(ImageTest, CopyInPlaceAndXorTwiceLeaveThePageAsItWas) {
    const auto page = Page(160, 120);
    const auto block = Get(30, 20, 89, 69);
    putimage(30, 20, block.data(), COPY_PUT);
    EXPECT_TRUE(SamePage(Page(160, 120), page, 160));
    putimage(50, 40, block.data(), XOR_PUT);
    EXPECT_FALSE(SamePage(Page(160, 120), page, 160));
    putimage(50, 40, block.data(), XOR_PUT);
    EXPECT_TRUE(SamePage(Page(160, 120), page, 160));
    for (int op : {5, -1, 1000}) {
        putimage(0, 0, block.data(), op);
        EXPECT_TRUE(SamePage(Page(160, 120), page, 160)) << "op " << op << " draws nothing";
    }
}

TEST_F(ImageTest, ReversedCornersCopyFromTheFirstCornerRightAndDown) {
    const auto block = Get(10, 10, 0, 0);
    setfillstyle(SOLID_FILL, BLACK);
    bar(0, 0, 160, 120);
    putimage(40, 40, block.data(), COPY_PUT);
    EXPECT_EQ(HeaderOf(block).width, 11);
    // (10, 10) of the scene now shows at (40, 40), (20, 20) at (50, 50).
    auto scene = [](int x, int y) { return converttorgb(COLOR((x * 7) & 255, (y * 13) & 255, (x * y) & 255)); };
    EXPECT_EQ(Rgb(40, 40), scene(10, 10));
    EXPECT_EQ(Rgb(50, 50), scene(20, 20));
}

TEST_F(ImageTest, ViewportMovesTheCopyAndClipsThePut) {
    const int atOrigin = Rgb(100, 100);
    setviewport(100, 100, 129, 119, 1);
    const auto block = Get(0, 0, 9, 9);
    setviewport(0, 0, 159, 119, 1);
    EXPECT_EQ(Rgb(0, 0), converttorgb(getpixel(0, 0)));
    std::uint32_t first;
    std::memcpy(&first, block.data() + 24, 4);
    EXPECT_EQ(static_cast<int>(((first & 0xFF) << 16) | (first & 0xFF00) | ((first >> 16) & 0xFF)), atOrigin);

    // Clipped: a put that reaches past the viewport changes nothing outside it
    // (the viewport's clip holds [left, right) x [top, bottom)).
    const auto page = Page(160, 120);
    setviewport(20, 20, 24, 24, 1);
    putimage(0, 0, block.data(), NOT_PUT);
    setviewport(0, 0, 159, 119, 1);
    const auto after = Page(160, 120);
    for (int y = 0; y < 120; ++y) {
        for (int x = 0; x < 160; ++x) {
            const bool inside = x >= 20 && x < 24 && y >= 20 && y < 24;
            const std::size_t i = static_cast<std::size_t>(y) * 160 + x;
            ASSERT_EQ(after[i] != page[i], inside) << "at (" << x << ", " << y << ")";
        }
    }
}

TEST_F(ImageTest, ACopiedOrStoredBlockStillDraws) {
    auto block = Get(0, 0, 31, 23);
    const std::vector<unsigned char> original = block;
    // Moved to fresh memory, the old memory overwritten and freed.
    std::vector<unsigned char> moved(block);
    std::fill(block.begin(), block.end(), 0);
    block.clear();
    block.shrink_to_fit();
    putimage(100, 80, moved.data(), COPY_PUT);
    for (int y = 0; y < 24; y += 5)
        for (int x = 0; x < 32; x += 7) ASSERT_EQ(Rgb(100 + x, 80 + y), Rgb(x, y));

    // Written to a file and read back in another buffer.
    const std::string path = testing::TempDir() + "/block.bin";
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(original.data()), static_cast<std::streamsize>(original.size()));
    }
    std::vector<unsigned char> loaded(original.size());
    {
        std::ifstream in(path, std::ios::binary);
        in.read(reinterpret_cast<char*>(loaded.data()), static_cast<std::streamsize>(loaded.size()));
    }
    std::remove(path.c_str());
    setfillstyle(SOLID_FILL, BLACK);
    bar(0, 0, 160, 120);
    putimage(5, 5, loaded.data(), COPY_PUT);
    auto scene = [](int x, int y) { return converttorgb(COLOR((x * 7) & 255, (y * 13) & 255, (x * y) & 255)); };
    for (int y = 0; y < 24; y += 5)
        for (int x = 0; x < 32; x += 7) ASSERT_EQ(Rgb(5 + x, 5 + y), scene(x, y));
}

TEST_F(ImageTest, RectanglesTooLargeForABlockGiveZeroAndWriteNothing) {
    const auto page = Page(160, 120);
    struct Case {
        int left, top, right, bottom;
    } cases[] = {
        {INT_MIN, 0, INT_MAX, 0},  // 2^32 pixels wide
        {0, 0, INT_MAX, INT_MAX},  // far beyond 32 bits
        {0, 0, 1 << 20, 1 << 13},  // just beyond 32 bits
        {0, 0, 40000, 0},          // fits in 32 bits, but no bitmap that wide can be made
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << "," << c.top << "," << c.right << "," << c.bottom);
        EXPECT_EQ(imagesize(c.left, c.top, c.right, c.bottom), 0u);
        std::vector<unsigned char> guard(64, 0x5A);
        getimage(c.left, c.top, c.right, c.bottom, guard.data());
        for (unsigned char b : guard) ASSERT_EQ(b, 0x5A);
    }
    // A block whose header asks for an impossible bitmap draws nothing.
    Header absurd{0, 40000, 1, 160000, 1, 32, 0};
    std::vector<unsigned char> block(sizeof absurd + 64, 0xFF);
    std::memcpy(block.data(), &absurd, sizeof absurd);
    putimage(0, 0, block.data(), COPY_PUT);
    Header negative{0, -5, -5, 20, 1, 32, 0};
    std::memcpy(block.data(), &negative, sizeof negative);
    putimage(0, 0, block.data(), COPY_PUT);
    EXPECT_TRUE(SamePage(Page(160, 120), page, 160));
}

// A window and a block higher than wide keep every row: the window shows its
// whole page and a block carries its whole height, not a square of it.
TEST_F(WindowTest, TallWindowsAndTallBlocksKeepEveryRow) {
    const int id = initwindow(40, 120, "tall", 0, 0, false, false);
    ASSERT_GE(id, 0);
    auto scene = [](int x, int y) { return COLOR((x * 29) & 255, (y * 7) & 255, (x + y) & 255); };
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 40; ++x) putpixel(x, y, scene(x, y));
    auto onScreen = [](int rgb) {  // red-low colour value as the screen holds it
        return static_cast<std::uint32_t>(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
    };
    const Screen s = Shown(id);
    ASSERT_EQ(s.width, 40);
    ASSERT_EQ(s.height, 120);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(s.at(x, y), onScreen(converttorgb(scene(x, y)))) << "window pixel (" << x << ", " << y << ")";

    // A 10 x 30 block from (3, 5), put at (25, 85).
    const auto block = Get(3, 5, 12, 34);
    ASSERT_EQ(HeaderOf(block).width, 10);
    ASSERT_EQ(HeaderOf(block).height, 30);
    putimage(25, 85, block.data(), COPY_PUT);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(Rgb(25 + x, 85 + y), converttorgb(scene(3 + x, 5 + y)))
                << "block pixel (" << x << ", " << y << ")";
}

}  // namespace
