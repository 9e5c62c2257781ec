// Image blocks at the edges: blocks put and taken partly off the page, headers
// that getimage never writes, a block whose visible part is a sliver of a huge
// one, and blocks at odd addresses.
#include <sys/mman.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "window_helpers.h"

namespace {

using namespace window_test;

// The window is 120 x 90. The scene below fills all of it.
constexpr int kW = 120, kH = 90;

// This is the block header getimage writes in the first 24 bytes: type, width, height, bytes per
// row, planes, bits per pixel and one more 32-bit field. Pixels follow it.
struct Header {
    std::int32_t type, width, height, widthBytes;
    std::uint16_t planes, bitsPixel;
    std::uint32_t bits;
};
// BlockRgb and the huge-block test rely on the pixel data starting at byte 24.
static_assert(sizeof(Header) == 24);

std::vector<unsigned char> Get(int left, int top, int right, int bottom) {
    // imagesize sizes the buffer before getimage writes into it.
    std::vector<unsigned char> block(imagesize(left, top, right, bottom));
    getimage(left, top, right, bottom, block.data());
    return block;
}

// The scene drawn before each test: no two neighbouring pixels agree.
int Scene(int x, int y) {
    // The values go through converttorgb, so they compare directly with converttorgb of what
    // getpixel reads.
    return converttorgb(COLOR((x * 11) & 255, (y * 5) & 255, (x + 3 * y) & 255));
}

// The RGB value of pixel (x, y) of a block, as stored (blue low).
int BlockRgb(const std::vector<unsigned char>& block, int x, int y) {
    Header h;
    // Only widthBytes is needed from the header, to find the start of row y.
    std::memcpy(&h, block.data(), sizeof h);
    std::uint32_t p;
    std::memcpy(&p, block.data() + 24 + static_cast<std::size_t>(y) * h.widthBytes + 4 * x, 4);
    // The stored byte order puts blue lowest. Swapping the outer bytes gives converttorgb's order,
    // so a stored 0x00112233 returns 0x332211.
    return static_cast<int>(((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF));
}

class BlockEdgeTest : public WindowTest {
  protected:
    void SetUp() override {
        ASSERT_GE(initwindow(kW, kH, "block edges", 0, 0, false, false), 0);
        // Every pixel is painted from Scene, so each test starts from the same page.
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) putpixel(x, y, Scene(x, y));
    }
};

TEST_F(BlockEdgeTest, PartlyOffThePageGetWritesZeroAndPutDrawsOnlyTheVisiblePart) {
    // A 30 x 20 block of the scene's (10, 10) corner.
    const auto block = Get(10, 10, 39, 29);
    // The places are partly off the left, top, right and bottom edges and the corners. The last
    // two lie entirely off the page.
    struct Place {
        int x, y;
    } places[] = {{-12, 5}, {5, -7}, {kW - 9, 40}, {50, kH - 4}, {-25, -15}, {kW - 2, kH - 1}, {-30, 0}, {0, kH}};
    const int ops[] = {COPY_PUT, XOR_PUT, OR_PUT, AND_PUT, NOT_PUT};
    for (const Place& at : places) {
        for (int op : ops) {
            SCOPED_TRACE(testing::Message() << "at (" << at.x << ", " << at.y << ") op " << op);
            // This snapshot is the destination value for each expected pixel.
            const auto before = Page(kW, kH);
            putimage(at.x, at.y, block.data(), op);
            const auto after = Page(kW, kH);
            for (int y = 0; y < kH; ++y) {
                for (int x = 0; x < kW; ++x) {
                    const std::size_t i = static_cast<std::size_t>(y) * kW + x;
                    // Page pixel (x, y) maps to (bx, by) in block coordinates. Only the 30 x 20
                    // block area can change.
                    const int bx = x - at.x, by = y - at.y;
                    int want = converttorgb(before[i]);
                    if (bx >= 0 && bx < 30 && by >= 0 && by < 20) {
                        const int s = Scene(10 + bx, 10 + by);
                        const int d = want;
                        // NOT_PUT ignores the destination and gives the inverted source, cut to 24
                        // bits.
                        want = op == COPY_PUT  ? s
                               : op == XOR_PUT ? s ^ d
                               : op == OR_PUT  ? s | d
                               : op == AND_PUT ? s & d
                                               : ~s & 0xFFFFFF;
                    }
                    // ASSERT stops at the first wrong pixel of this case.
                    ASSERT_EQ(converttorgb(after[i]), want) << "at (" << x << ", " << y << ")";
                }
            }
            // Back to the scene for the next case.
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) putpixel(x, y, before[static_cast<std::size_t>(y) * kW + x]);
        }
    }

    // getimage of a rectangle reaching past each side: the page part as it is,
    // the rest 0.
    struct Rect {
        // The rectangles reach past the left and top, past the right and bottom, past both sides
        // of one pair of rows, and lie wholly above the page.
        int left, top, right, bottom;
    } rects[] = {{-5, -3, 9, 6}, {kW - 4, kH - 2, kW + 6, kH + 3}, {-2, 20, kW + 1, 21}, {40, -10, 41, -1}};
    for (const Rect& r : rects) {
        SCOPED_TRACE(testing::Message() << r.left << "," << r.top << "," << r.right << "," << r.bottom);
        // Filling the buffer with 0xA5 first means any pixel getimage failed to write would not
        // read as 0.
        std::vector<unsigned char> got(imagesize(r.left, r.top, r.right, r.bottom), 0xA5);
        getimage(r.left, r.top, r.right, r.bottom, got.data());
        // The bounds are inclusive, so {-5, -3, 9, 6} covers 15 x 10 pixels.
        for (int y = 0; y <= r.bottom - r.top; ++y) {
            for (int x = 0; x <= r.right - r.left; ++x) {
                const int px = r.left + x, py = r.top + y;
                const bool on = px >= 0 && px < kW && py >= 0 && py < kH;
                ASSERT_EQ(BlockRgb(got, x, y), on ? Scene(px, py) : 0) << "at (" << x << ", " << y << ")";
            }
        }
    }
}

TEST_F(BlockEdgeTest, HeadersGetimageNeverWritesDrawNothing) {
    // A valid 16 x 12 block whose header is the base for each bad case.
    const auto good = Get(0, 0, 15, 11);
    Header h;
    std::memcpy(&h, good.data(), sizeof h);
    struct Case {
        const char* what;
        void (*change)(Header&);
    } cases[] = {
        {"type 1", [](Header& c) { c.type = 1; }},
        {"two planes", [](Header& c) { c.planes = 2; }},
        {"24 bits per pixel", [](Header& c) { c.bitsPixel = 24; }},
        {"row bytes short", [](Header& c) { c.widthBytes -= 4; }},
        {"row bytes long", [](Header& c) { c.widthBytes += 4; }},
        {"width 0", [](Header& c) { c.width = c.widthBytes = 0; }},
        {"height 0", [](Header& c) { c.height = 0; }},
        {"negative height", [](Header& c) { c.height = -12; }},
        {"row bytes overflow",
         [](Header& c) {
             c.width = 0x40000004;
             // The width is far larger than 16 row bytes can hold.
             c.widthBytes = 16;
         }},
    };
    // The page shows the block's inverse where a good header draws.
    std::vector<unsigned char> block = good;
    // NOT_PUT leaves the inverted block on the page. A bad header that still drew with COPY_PUT or
    // XOR_PUT would then change these pixels and show up.
    putimage(60, 40, block.data(), NOT_PUT);
    EXPECT_EQ(converttorgb(getpixel(60, 40)), ~Scene(0, 0) & 0xFFFFFF);
    const auto page = Page(kW, kH);
    for (const Case& c : cases) {
        // Only the header bytes are replaced. The pixel data after it stays valid.
        Header bad = h;
        c.change(bad);
        std::memcpy(block.data(), &bad, sizeof bad);
        for (int op : {COPY_PUT, XOR_PUT}) putimage(60, 40, block.data(), op);
        EXPECT_TRUE(SamePage(Page(kW, kH), page, kW)) << c.what;
    }
}

TEST_F(BlockEdgeTest, BlocksAtOddAddressesDrawTheSame) {
    const auto block = Get(3, 4, 22, 16);  // 20 x 13
    // These offsets move the 4-byte pixels off their natural alignment.
    for (std::size_t offset : {1u, 2u, 3u, 5u}) {
        SCOPED_TRACE(testing::Message() << "offset " << offset);
        std::vector<unsigned char> moved(block.size() + offset);
        std::memcpy(moved.data() + offset, block.data(), block.size());
        for (int op : {COPY_PUT, XOR_PUT, NOT_PUT}) {
            setfillstyle(SOLID_FILL, BLUE);
            // A blue background is painted before each put, so the moved and the original block
            // start from the same page.
            bar(0, 0, kW, kH);
            putimage(7, 9, moved.data() + offset, op);
            const auto odd = Page(kW, kH);
            bar(0, 0, kW, kH);
            putimage(7, 9, block.data(), op);
            // The block at the odd address must give exactly the page the aligned block gives.
            ASSERT_TRUE(SamePage(Page(kW, kH), odd, kW)) << "op " << op;
        }
    }
}

// Peak resident memory of the process in bytes.
long PeakBytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is given in kilobytes on Linux, hence the factor of 1024.
    return usage.ru_maxrss * 1024L;
}

TEST_F(BlockEdgeTest, AHugeBlockPutMostlyOffThePageCostsItsVisiblePart) {
    // A 20000 x 20000 block (1.6 GB) of address space, never touched except
    // for its header and the 12 x 8 corner that lands on the page.
    constexpr int kSide = 20000;
    // 24 + 20000 * 20000 * 4 bytes, about 1.6 GB.
    const std::size_t bytes = 24 + std::size_t(kSide) * kSide * 4;
    // Anonymous pages are only backed once touched, and MAP_NORESERVE asks for no swap
    // reservation, so the mapping costs little until written.
    void* map = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    // Without the address space the test is skipped, not failed.
    if (map == MAP_FAILED) GTEST_SKIP() << "no address space for the block";
    auto* block = static_cast<unsigned char*>(map);
    // The header gives type 0, width and height kSide, 4 bytes per pixel per row, one plane and 32
    // bits per pixel.
    const Header h{0, kSide, kSide, kSide * 4, 1, 32, 0};
    std::memcpy(block, &h, sizeof h);
    // Only the bottom-right 12 x 8 corner is written white. Only these pages and the header page
    // are touched.
    for (int y = kSide - 8; y < kSide; ++y)
        for (int x = kSide - 12; x < kSide; ++x) {
            const std::uint32_t white = 0xFFFFFF;
            std::memcpy(block + 24 + (std::size_t(y) * kSide + x) * 4, &white, 4);
        }
    const long before = PeakBytes();
    // Placing the block at (-19988, -19992) puts its last 12 columns and 8 rows at page (0..11,
    // 0..7).
    putimage(-(kSide - 12), -(kSide - 8), block, COPY_PUT);
    const long grown = PeakBytes() - before;
    // The mapping is released before the checks, since an ASSERT failure below returns early.
    munmap(map, bytes);
    EXPECT_LT(grown, 64L << 20) << "memory followed the block, not its visible part";
    // The 14 x 10 area checked also covers a border around the white corner, which must keep the
    // scene.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 14; ++x)
            ASSERT_EQ(converttorgb(getpixel(x, y)), x < 12 && y < 8 ? 0xFFFFFF : Scene(x, y))
                << "at (" << x << ", " << y << ")";
}

}  // namespace
