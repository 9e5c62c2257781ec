// The picture loader below the library: streams over global memory, the
// picture object's sizes and kinds, how Render maps, scales, mirrors and
// clips, and the files it refuses (lying headers, truncated data, pictures
// beyond the size limits).
#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "picture_files.h"
#include "pictures/pictures_internal.h"
#include "plat/gdi.h"
#include "plat/kernel.h"
#include "plat/pictures.h"

using namespace plat;
using namespace picture_files;

namespace {

// The picture in `bytes` through a stream over global memory, or null.
IPicture* Load(const Bytes& bytes) {
    // The copy is skipped for empty input, where there is nothing to place in the block, so the
    // "nothing at all" case still reaches OleLoadPicture through a real stream of length zero.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (!bytes.empty()) {
        std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
        GlobalUnlock(block);
    }
    IStream* stream = nullptr;
    // TRUE hands the block to the stream, so it is freed once the stream's last reference goes
    // rather than by this helper.
    EXPECT_EQ(CreateStreamOnHGlobal(block, TRUE, &stream), S_OK);
    IPicture* picture = nullptr;
    // The length passed is the whole byte count, so a loader that trusts a header over this length
    // must still stop at the end of these bytes.
    const HRESULT hr = OleLoadPicture(stream, static_cast<LONG>(bytes.size()), FALSE, IID_IPicture,
                                      reinterpret_cast<void**>(&picture));
    // The test's reference to the stream is dropped as soon as loading returns; the picture has to
    // hold whatever it needs by then.
    stream->Release();
    // Success and a non-null picture must agree: a failed load never hands back a picture, and a
    // successful one always does.
    EXPECT_EQ(SUCCEEDED(hr), picture != nullptr);
    return picture;
}

// A memory page of w x h pixels filled with one colour.
struct Page {
    // dc is declared first, so it exists before the bitmap is made; CreateCompatibleBitmap with a
    // null DC makes a bitmap of the screen's format.
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap;
    HGDIOBJ old;
    Page(int w, int h, COLORREF fill) : bitmap(CreateCompatibleBitmap(nullptr, w, h)) {
        // The DC's original bitmap is kept so the destructor can select it back before the page's
        // own bitmap is deleted.
        old = SelectObject(dc, bitmap);
        HBRUSH brush = CreateSolidBrush(fill);
        RECT all{0, 0, w, h};
        FillRect(dc, &all, brush);
        DeleteObject(brush);
    }
    ~Page() {
        // Selecting the old object first leaves the page bitmap unselected, so DeleteObject below
        // can free it.
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
};

// Renders the whole picture upright into (x, y, cx, cy).
HRESULT RenderWhole(IPicture* p, HDC dc, LONG x, LONG y, LONG cx, LONG cy) {
    OLE_XSIZE_HIMETRIC w = 0;
    OLE_YSIZE_HIMETRIC h = 0;
    p->get_Width(&w);
    p->get_Height(&h);
    // The source starts at the bottom edge (y = h) with height -h, the convention that draws the
    // picture upright; the "upside down" case below passes y 0 and a positive height and gets its
    // rows reversed.
    return p->Render(dc, x, y, cx, cy, 0, h, w, -h, nullptr);
}

// 0x00RRGGBB of a COLORREF read back.
std::uint32_t Rgb(COLORREF c) {
    // COLORREF keeps red in its lowest byte, so the channels are reordered to let expected colours
    // be written as 0xRRGGBB constants.
    return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

// A 4 x 2 picture whose every pixel differs.
Picture Distinct() {
    Picture p{4, 2, {}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) p.argb.push_back(0xFF000000u | (x * 60u << 16) | (y * 100u << 8) | 10u);
    return p;
}

TEST(PlatformPictures, StreamsReadSeekWriteAndFreeTheBlockTheyOwn) {
    HGLOBAL owned = GlobalAlloc(GMEM_MOVEABLE, 4);
    std::memcpy(GlobalLock(owned), "abcd", 4);
    GlobalUnlock(owned);
    IStream* stream = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(owned, TRUE, &stream), S_OK);
    char buffer[8] = {};
    ULONG done = 0;
    // Three of the four bytes are read in full, which gives S_OK.
    EXPECT_EQ(stream->Read(buffer, 3, &done), S_OK);
    EXPECT_EQ(std::string(buffer, done), "abc");
    // A read that asks for more than remains gives back the short count with S_FALSE rather than
    // an error.
    EXPECT_EQ(stream->Read(buffer, 3, &done), S_FALSE) << "one byte was left";
    EXPECT_EQ(done, 1u);
    std::uint64_t position = 0;
    // Seeking -2 from the end of the 4-byte stream leaves the position at 2.
    EXPECT_EQ(stream->Seek(-2, STREAM_SEEK_END, &position), S_OK);
    EXPECT_EQ(position, 2u);
    // The write covers offsets 2 to 4, one byte past the old end.
    EXPECT_EQ(stream->Write("XYZ", 3, &done), S_OK);
    EXPECT_EQ(GlobalSize(owned), 5u) << "writing past the end grows the block";
    // After the write the position is 5, so -6 would land on -1.
    EXPECT_NE(stream->Seek(-6, STREAM_SEEK_CUR, nullptr), S_OK) << "no seeking before the start";
    stream->Release();
    // The last error is cleared first so that ERROR_INVALID_HANDLE below can only come from
    // GlobalSize on the freed handle.
    SetLastError(NO_ERROR);
    EXPECT_EQ(GlobalSize(owned), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE) << "the last release freed the block";

    HGLOBAL kept = GlobalAlloc(GMEM_MOVEABLE, 2);
    // FALSE leaves the block with the caller: it survives the stream's release, and GlobalFree
    // returns null once it succeeds.
    ASSERT_EQ(CreateStreamOnHGlobal(kept, FALSE, &stream), S_OK);
    stream->Release();
    EXPECT_EQ(GlobalSize(kept), 2u);
    EXPECT_EQ(GlobalFree(kept), nullptr);
}

TEST(PlatformPictures, KindsAndSizesInHundredthsOfAMillimetre) {
    Wmf wmf;
    wmf.Record(0x041B, {10, 10, 0, 0});
    Emf emf;
    emf.Record(43, {0, 0, 10, 10});
    // Without the placeable header the first window origin and extent give the frame.
    Wmf raw;
    // The window origin (0, 0) and extent (100, 200) records give the frame once the placeable
    // header is gone.
    raw.Record(0x020B, {0, 0});
    raw.Record(0x020C, {100, 200});
    raw.Record(0x041B, {10, 10, 0, 0});
    Bytes rawFile = raw.File(0, 0, 1, 1, 96, 0);
    // The first 22 bytes are the placeable header, so erasing them leaves the plain metafile.
    rawFile.erase(rawFile.begin(), rawFile.begin() + 22);
    // At 96 pixels per inch, 96 x 48 pixels is one inch by half an inch, 2540 x 1270 hundredths of
    // a millimetre; the 32-pixel icon is 32 * 2540 / 96 = 846.7, given as 847. The metafile's 1440
    // x 720 units at 1440 per inch gives the same 2540 x 1270. The raw metafile's 5291 x 2645
    // equals 200 and 100 units at 2540 / 96 each.
    const Picture p = Quadrants(96, 48, 0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFF000000u);
    const struct {
        Bytes file;
        SHORT type;
        LONG width, height;
    } cases[] = {
        {MakeBmp(p, Bmp::Rgb24), PICTYPE_BITMAP, 2540, 1270},
        {MakePng(p), PICTYPE_BITMAP, 2540, 1270},
        {MakeIcon({Quadrants(32, 32, 0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFF000000u)}), PICTYPE_ICON, 847, 847},
        {wmf.File(0, 0, 1440, 720, 1440, 0), PICTYPE_METAFILE, 2540, 1270},
        {emf.File(0, 0, 96, 48, 0), PICTYPE_ENHMETAFILE, 2540, 1270},
        {rawFile, PICTYPE_METAFILE, 5291, 2645},
    };
    for (const auto& c : cases) {
        IPicture* picture = Load(c.file);
        ASSERT_NE(picture, nullptr);
        SHORT type = 0;
        OLE_XSIZE_HIMETRIC w = 0;
        OLE_YSIZE_HIMETRIC h = 0;
        EXPECT_EQ(picture->get_Type(&type), S_OK);
        picture->get_Width(&w);
        picture->get_Height(&h);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        Page page(4, 4, 0);
        // A zero destination width is refused with CTL_E_INVALIDPROPERTYVALUE before anything is
        // drawn.
        EXPECT_EQ(picture->Render(page.dc, 0, 0, 0, 4, 0, h, w, -h, nullptr), CTL_E_INVALIDPROPERTYVALUE);
        // A zero source width is refused the same way.
        EXPECT_EQ(picture->Render(page.dc, 0, 0, 4, 4, 0, h, 0, -h, nullptr), CTL_E_INVALIDPROPERTYVALUE);
        // The count reaching 0 shows that loading and rendering kept no extra reference to the
        // picture.
        EXPECT_EQ(picture->Release(), 0u);
    }
}

// How a 4 x 2 picture lands: exact, enlarged, shrunk, mirrored, flipped and
// in part. `expect(x, y)` is the pixel the page should hold.
TEST(PlatformPictures, RenderCopiesRepeatsAveragesAndMirrors) {
    const Picture p = Distinct();
    IPicture* picture = Load(MakeBmp(p, Bmp::Rgb24));
    ASSERT_NE(picture, nullptr);
    // 4 * 2540 / 96 = 105.8 and 2 * 2540 / 96 = 52.9, given as 106 and 53.
    const LONG hw = 106, hh = 53;  // 4 x 2 pixels at 96 per inch
    // Alpha is dropped so the values compare with what Rgb reads back from the page.
    auto src = [&](int x, int y) { return p.at(x, y) & 0xFFFFFFu; };
    auto average = [&](std::initializer_list<std::uint32_t> px) {
        std::uint32_t out = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            std::uint32_t sum = 0;
            for (std::uint32_t v : px) sum += (v >> shift) & 0xFF;
            // Half the count is added before dividing, so the mean rounds to nearest: 0 and 255
            // give (255 + 1) / 2 = 128, and 0 and 100 give 50.
            out |= ((sum + static_cast<std::uint32_t>(px.size()) / 2) / static_cast<std::uint32_t>(px.size())) << shift;
        }
        return out;
    };
    const struct Case {
        const char* name;
        LONG cx, cy, xSrc, ySrc, cxSrc, cySrc;
        int w, h;  // the area to check
        std::function<std::uint32_t(int, int)> expect;
    } cases[] = {
        {"1:1", 4, 2, 0, hh, hw, -hh, 4, 2, src},
        {"twice as large", 8, 4, 0, hh, hw, -hh, 8, 4, [&](int x, int y) { return src(x / 2, y / 2); }},
        {"half the size", 2, 1, 0, hh, hw, -hh, 2, 1,
         [&](int x, int) {
             return average({src(2 * x, 0), src(2 * x + 1, 0), src(2 * x, 1), src(2 * x + 1, 1)});
         }},
        {"wider, shorter", 8, 1, 0, hh, hw, -hh, 8, 1,
         [&](int x, int) {
             return average({src(x / 2, 0), src(x / 2, 1)});
         }},
        {"mirrored by the destination", -4, 2, 0, hh, hw, -hh, 4, 2, [&](int x, int y) { return src(3 - x, y); }},
        {"mirrored by the source", 4, 2, hw, hh, -hw, -hh, 4, 2, [&](int x, int y) { return src(3 - x, y); }},
        {"upside down", 4, 2, 0, 0, hw, hh, 4, 2, [&](int x, int y) { return src(x, 1 - y); }},
        {"the right half", 2, 2, hw / 2, hh, hw / 2, -hh, 2, 2, [&](int x, int y) { return src(2 + x, y); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every picture pixel has blue 10, so the page colour 0x010203 marks any pixel written
        // outside the expected area.
        Page page(12, 8, RGB(1, 2, 3));
        // With a negative width x is the right edge: for cx -4, x is 6 and the picture fills
        // columns 2 to 5, the same area the other cases check.
        const LONG x = c.cx < 0 ? 2 + c.w : 2;
        ASSERT_EQ(picture->Render(page.dc, x, 3, c.cx, c.cy, c.xSrc, c.ySrc, c.cxSrc, c.cySrc, nullptr), S_OK);
        for (int yy = 0; yy < 8; ++yy) {
            for (int xx = 0; xx < 12; ++xx) {
                const bool inside = xx >= 2 && xx < 2 + c.w && yy >= 3 && yy < 3 + c.h;
                // Positions are taken relative to the drawn area's corner (2, 3) before asking the
                // case what it expects.
                const std::uint32_t want = inside ? c.expect(xx - 2, yy - 3) : 0x010203u;
                ASSERT_EQ(Rgb(GetPixel(page.dc, xx, yy)), want) << "at (" << xx << ", " << yy << ")";
            }
        }
    }
    picture->Release();

    // More than 257 source rows under one destination pixel (summed without
    // the packed lanes): 150 white and 150 black rows average to 128.
    IPicture* tall = Load(MakeBmp(Quadrants(2, 300, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFF000000u, 0xFF000000u), Bmp::Rgb24));
    ASSERT_NE(tall, nullptr);
    Page page(1, 1, 0);
    RenderWhole(tall, page.dc, 0, 0, 1, 1);
    EXPECT_EQ(Rgb(GetPixel(page.dc, 0, 0)), 0x808080u);
    tall->Release();
}

TEST(PlatformPictures, RenderGoesThroughTheViewportOriginAndTheClipRegion) {
    IPicture* picture = Load(MakeBmp(Quadrants(8, 8, 0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u), Bmp::Rgb24));
    ASSERT_NE(picture, nullptr);
    Page page(20, 20, 0);
    // With the viewport origin at (5, 4), logical (0, 0) lands on device (5, 4), so the 8 x 8
    // picture covers device columns 5 to 12 and rows 4 to 11.
    SetViewportOrgEx(page.dc, 5, 4, nullptr);
    // The clip, columns 6 to 8 and rows 4 to 19, overlaps the picture only in columns 6 to 8 and
    // rows 4 to 11, the area checked as drawn below.
    HRGN clip = CreateRectRgn(6, 4, 9, 20);  // device pixels
    SelectClipRgn(page.dc, clip);
    DeleteObject(clip);
    ASSERT_EQ(RenderWhole(picture, page.dc, 0, 0, 8, 8), S_OK);
    // Clip and origin are reset before reading back, so GetPixel's coordinates are device pixels.
    SelectClipRgn(page.dc, nullptr);
    SetViewportOrgEx(page.dc, 0, 0, nullptr);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            const bool drawn = x >= 6 && x < 9 && y >= 4 && y < 12;
            ASSERT_EQ(Rgb(GetPixel(page.dc, x, y)), drawn ? 0xFF0000u : 0u) << "at (" << x << ", " << y << ")";
        }
    picture->Release();
}

// A 4-bit run-length bitmap with an encoded run, an absolute run and a
// delta; the pixels the delta skips take colour 0.
TEST(PlatformPictures, RunLengthBitmapsFollowTheirEscapes) {
    Bytes b{'B', 'M'};
    Put32(b, 0);
    Put32(b, 0);
    // The pixel data starts after the 14-byte file header, the 40-byte info header and a 16-byte
    // table of four colours.
    Put32(b, 14 + 40 + 16);
    // A positive height of 2 makes the rows bottom-up, so the first row decoded is the bottom one.
    for (std::uint32_t v : {40u, 8u, 2u}) Put32(b, v);
    Put16(b, 1);
    Put16(b, 4);
    // Compression 2 is 4-bit run-length; image size and resolutions are 0, and four colours are
    // used.
    for (std::uint32_t v : {2u, 0u, 0u, 0u, 4u, 0u}) Put32(b, v);
    // Each entry is stored little-endian as blue, green, red and a zero byte, so index 1 is red, 2
    // green and 3 blue.
    for (std::uint32_t c : {0x000000u, 0xFF0000u, 0x00FF00u, 0x0000FFu}) Put32(b, c);
    const std::uint8_t runs[] = {
        3, 0x12,              // red, green, red
        0, 3,    0x32, 0x10,  // absolute: blue, green, red
        0, 0,                 // end of the bottom row
        0, 2,    2,    0,     // two pixels to the right
        2, 0x33,              // blue, blue
        0, 1,                 // end of the bitmap
    };
    b.insert(b.end(), std::begin(runs), std::end(runs));
    IPicture* picture = Load(b);
    ASSERT_NE(picture, nullptr);
    // The page is filled with 0x090909 so a pixel the decoder leaves out would show it; the zeros
    // expected below show that the skipped and untouched pixels take colour 0 instead.
    Page page(8, 2, RGB(9, 9, 9));
    RenderWhole(picture, page.dc, 0, 0, 8, 2);
    // The delta moves 2 to the right on the top row, so blue lands at columns 2 and 3; the bottom
    // row ends after six pixels, leaving columns 6 and 7 at 0.
    const std::uint32_t top[8] = {0, 0, 0x0000FF, 0x0000FF, 0, 0, 0, 0};
    const std::uint32_t bottom[8] = {0xFF0000, 0x00FF00, 0xFF0000, 0x0000FF, 0x00FF00, 0xFF0000, 0, 0};
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(Rgb(GetPixel(page.dc, x, 0)), top[x]) << x;
        EXPECT_EQ(Rgb(GetPixel(page.dc, x, 1)), bottom[x]) << x;
    }
    picture->Release();
}

TEST(PlatformPictures, TheExifOrientationIsNotApplied) {
    const Picture p = Quadrants(32, 16, 0xFFFF0000u, 0xFF0000FFu, 0xFF00FF00u, 0xFFFFFFFFu);
    Bytes jpeg = MakeJpeg(p);
    // An APP1 block saying "rotate 90 degrees", right after the start marker.
    const std::uint8_t exif[] = {0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 0x2A, 0, 8, 0, 0, 0,
                                 1,    0,    0x12, 0x01, 3,   0,   1,   0,   0, 0, 6,   0,   0,    0, 0, 0, 0, 0};
    // The block is placed after the 2-byte start marker, ahead of everything the encoder wrote.
    jpeg.insert(jpeg.begin() + 2, std::begin(exif), std::end(exif));
    IPicture* picture = Load(jpeg);
    ASSERT_NE(picture, nullptr);
    OLE_XSIZE_HIMETRIC w = 0;
    picture->get_Width(&w);
    // 32 * 2540 / 96 = 846.7, given as 847; a 90-degree turn would have made the picture 16 pixels
    // wide.
    EXPECT_EQ(w, 847) << "32 pixels wide, as stored";
    Page page(32, 16, 0);
    RenderWhole(picture, page.dc, 0, 0, 32, 16);
    // (4, 4) lies in the red top-left quadrant as stored; JPEG is lossy, so red is checked against
    // a bound and the lower bytes against a small ceiling.
    const std::uint32_t topLeft = Rgb(GetPixel(page.dc, 4, 4));
    EXPECT_GE(topLeft >> 16, 0xF0u) << std::hex << topLeft;
    EXPECT_LE(topLeft & 0xFFFF, 0x1010u) << std::hex << topLeft;
    picture->Release();
}

// Sets the 32-bit little-endian value at `at`.
Bytes With32(Bytes b, std::size_t at, std::uint32_t v) {
    Set32(b, at, v);
    return b;
}
// Sets the 16-bit little-endian value at `at`; taking the bytes by value leaves the base file
// untouched so each case can start from the same one.
Bytes With16(Bytes b, std::size_t at, unsigned v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
    return b;
}
Bytes Cut(Bytes b, std::size_t keep) {
    // Asking to keep more than the file holds returns it whole.
    b.resize(std::min(keep, b.size()));
    return b;
}

TEST(PlatformPictures, LyingHeadersTruncatedFilesAndHugePicturesAreRefused) {
    const Picture p = Quadrants(8, 4, 0xFFFF0000u, 0xFF0000FFu, 0xFF00FF00u, 0xFFFFFFFFu);
    const Bytes bmp = MakeBmp(p, Bmp::Rgb24);
    const Bytes rle = MakeBmp(p, Bmp::Rle8);
    const Bytes pal = MakeBmp(p, Bmp::Pal8);
    const Bytes gif = MakeGif(p);
    Bytes jpeg = MakeJpeg(p);
    std::size_t sof = 0;
    while (sof + 1 < jpeg.size() && !(jpeg[sof] == 0xFF && jpeg[sof + 1] == 0xC0)) ++sof;
    // 0x9C40 is 40000.
    jpeg[sof + 7] = 0x9C;  // width 40000
    jpeg[sof + 8] = 0x40;
    const Bytes icon = MakeIcon({p});
    Wmf wmf;
    wmf.Record(0x041B, {10, 10, 0, 0});
    const Bytes wmfFile = wmf.File(0, 0, 100, 100, 96, 0);
    Emf emf;
    emf.Record(43, {0, 0, 10, 10});
    const Bytes emfFile = emf.File(0, 0, 100, 100, 0);
    // Cut short, then given the end marker again: libjpeg would fill a grey hole.
    const Bytes bigJpeg = MakeJpeg(Quadrants(64, 64, 0xFFFF0000u, 0xFF0000FFu, 0xFF00FF00u, 0xFFFFFFFFu), 90);
    std::size_t sos = 0;
    while (sos + 1 < bigJpeg.size() && !(bigJpeg[sos] == 0xFF && bigJpeg[sos + 1] == 0xDA)) ++sos;
    // Keeps everything before the scan marker plus half of what follows it.
    Bytes jpegWithEnd = Cut(bigJpeg, sos + (bigJpeg.size() - sos) / 2);  // half of the scan data
    jpegWithEnd.insert(jpegWithEnd.end(), {0xFF, 0xD9});
    // Dropping the final 20 bytes removes exactly the end record, so the file stops on a record
    // boundary.
    const Bytes emfWithoutEnd = Cut(emfFile, emfFile.size() - 20);  // the end record is 20 bytes
    // The bitmap offsets are fields of the 14-byte file header and 40-byte info header: 10 the
    // start of the rows, 18 width, 22 height, 28 bits per pixel, 46 colours used. In the icon, 6 +
    // 12 is the image offset of the first directory entry; in the metafile, 40 is the size of the
    // first record after the 22-byte placeable and 18-byte standard headers, and 10 is the right
    // edge of the placeable bounds; in the enhanced metafile, 48 is the header's total-size field.
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"bmp wider than 32768", With32(bmp, 18, 40000)},
        {"bmp of 20000 x 20000 (more than 1 GiB)", With32(With32(bmp, 18, 20000), 22, 20000)},
        {"bmp of 16384 x 16384 with a few bytes of rows", With32(With32(bmp, 18, 16384), 22, 16384)},
        {"bmp of negative width", With32(bmp, 18, static_cast<std::uint32_t>(-8))},
        {"bmp of the lowest height", With32(bmp, 22, 0x80000000u)},
        {"bmp of 0 bits per pixel", With16(bmp, 28, 0)},
        {"bmp rows past the end", With32(bmp, 10, static_cast<std::uint32_t>(bmp.size() - 10))},
        {"bmp rows start beyond the file", With32(bmp, 10, 0x7FFFFFF0u)},
        {"bmp colour table beyond the file", With32(pal, 46, 0x40000000u)},
        {"bmp cut in its header", Cut(bmp, 30)},
        {"bmp run-length rows top-down", With32(rle, 22, static_cast<std::uint32_t>(-4))},
        {"bmp run-length data cut short", Cut(rle, rle.size() - 10)},
        {"gif screen wider than 32768", With16(gif, 6, 40000)},
        {"gif cut in its pixels", Cut(gif, gif.size() - 6)},
        {"jpeg wider than 32768", jpeg},
        {"jpeg cut short that ends with an end marker", jpegWithEnd},
        {"icon image beyond the file", With32(icon, 6 + 12, 0x7FFFFFF0u)},
        {"icon cut in its mask", Cut(icon, icon.size() - 4)},
        {"wmf record running past the end", With32(wmfFile, 40, 0x10000)},
        {"wmf of empty bounds", With16(wmfFile, 10, 0)},
        {"emf record running past the end", With32(emfFile, 92, 0x1000)},
        {"emf record size not a multiple of 4", With32(emfFile, 92, 26)},
        {"emf cut at a record's end", emfWithoutEnd},
        {"emf without an end record, its size fixed",
         With32(emfWithoutEnd, 48, static_cast<std::uint32_t>(emfWithoutEnd.size()))},
        {"wmf cut at a record's end", Cut(wmfFile, wmfFile.size() - 6)},
        {"not a picture", Bytes{'G', 'I', 'F', '8', '9', 'a'}},
        {"nothing at all", Bytes{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IPicture* picture = Load(c.file);
        // Each case has to fail with a null picture; the release below only keeps a wrongly loaded
        // picture from outliving its case.
        EXPECT_EQ(picture, nullptr);
        if (picture) picture->Release();
    }
}

// Memory follows the rectangle a picture is drawn into, not the size its file
// claims: with the pixel limit lowered below the whole picture, the picture
// is refused whole (E_OUTOFMEMORY: too large, not undecodable) yet loads for
// a small rectangle, keeps its own size, and draws the right colours there.
TEST(PlatformPictures, PicturesDrawnSmallAreHeldReduced) {
    const Picture big = Quadrants(1600, 800, 0xFFFF0000u, 0xFF0000FFu, 0xFF00FF00u, 0xFFFFFFFFu);
    // Tying the limit to an object's scope restores the default 0 even when an ASSERT leaves the
    // test early.
    struct Limit {
        // 80000 pixels lies below the picture's 1600 x 800 = 1280000 but above a 100 x 100 = 10000
        // rectangle.
        Limit() { pictures::SetPixelLimitForTesting(80000); }
        ~Limit() { pictures::SetPixelLimitForTesting(0); }
    } limit;
    const struct {
        const char* name;
        Bytes file;
        int tolerance;
    } cases[] = {
        {"bmp", MakeBmp(big, Bmp::Rgb24), 0},
        {"top-down bmp", MakeBmp(big, Bmp::TopDown32Bitfields), 0},
        {"run-length bmp", MakeBmp(big, Bmp::Rle8), 0},
        {"jpeg", MakeJpeg(big), 8},
        {"png", MakePng(big), 0},
    };
    // Works like Load but asks for the picture at w x h and hands back the HRESULT through
    // `result`, since the failing call below must show why it failed.
    auto load = [](const Bytes& bytes, LONG w, LONG h, HRESULT* result) {
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
        std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
        GlobalUnlock(block);
        IStream* stream = nullptr;
        CreateStreamOnHGlobal(block, TRUE, &stream);
        IPicture* picture = nullptr;
        *result = OleLoadPictureForSize(stream, static_cast<LONG>(bytes.size()), w, h, FALSE, IID_IPicture,
                                        reinterpret_cast<void**>(&picture));
        stream->Release();
        return picture;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HRESULT hr = S_OK;
        // A 0 x 0 request asks for the picture at its full size, which the lowered limit refuses.
        EXPECT_EQ(load(c.file, 0, 0, &hr), nullptr);
        EXPECT_EQ(hr, E_OUTOFMEMORY);
        IPicture* picture = load(c.file, 100, 100, &hr);
        ASSERT_NE(picture, nullptr);
        OLE_XSIZE_HIMETRIC w = 0;
        picture->get_Width(&w);
        // 1600 * 2540 / 96 = 42333.3, given as 42333: the reported size stays the file's, not the
        // reduced one.
        EXPECT_EQ(w, 42333) << "1600 pixels at 96 per inch";
        Page page(100, 100, 0);
        ASSERT_EQ(RenderWhole(picture, page.dc, 0, 0, 100, 100), S_OK);
        const struct {
            int x, y;
            std::uint32_t rgb;
        } spots[] = {{25, 25, 0xFF0000}, {75, 25, 0x0000FF}, {25, 75, 0x00FF00}, {75, 75, 0xFFFFFF}};
        for (const auto& spot : spots) {
            const std::uint32_t got = Rgb(GetPixel(page.dc, spot.x, spot.y));
            for (int shift = 0; shift < 24; shift += 8) {
                // Channels are compared one at a time; the tolerance is 8 for the lossy JPEG and 0
                // for every other format.
                const int d = static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((spot.rgb >> shift) & 0xFF);
                EXPECT_LE(std::abs(d), c.tolerance) << "at (" << spot.x << ", " << spot.y << "): " << std::hex << got;
            }
        }
        picture->Release();
    }
}

// A metafile ellipse far larger than the picture is drawn by the device's own
// clipped shape: the part on the page is right (inside filled, the edge
// outlined, outside untouched), at any radius.
TEST(PlatformPictures, HugeMetafileEllipsesDrawTheirVisiblePart) {
    for (const int radius : {1000, 1000000, 8000000}) {
        SCOPED_TRACE(radius);
        Emf emf;
        // The box runs from 50 - 2r to 50 across and 50 - r to 50 + r down, a circle of radius r
        // centred at (50 - r, 50) whose right edge crosses row 50 at x = 50.
        emf.Record(42, {50 - 2 * radius, 50 - radius, 50, 50 + radius});  // right edge at x = 50
        IPicture* picture = Load(emf.File(0, 0, 99, 99, 0));
        ASSERT_NE(picture, nullptr);
        Page page(100, 100, RGB(1, 2, 3));
        ASSERT_EQ(RenderWhole(picture, page.dc, 0, 0, 100, 100), S_OK);
        // (20, 50) lies inside the circle at every radius, since the circle covers row 50 from 50
        // - 2r to 50.
        EXPECT_EQ(Rgb(GetPixel(page.dc, 20, 50)), 0xFFFFFFu) << "inside: the white brush";
        EXPECT_EQ(Rgb(GetPixel(page.dc, 80, 50)), 0x010203u) << "outside: the page";
        bool edge = false;
        // The outline is searched for over 45 to 55 because its exact column may shift a few
        // pixels.
        for (int x = 45; x <= 55; ++x) edge = edge || Rgb(GetPixel(page.dc, x, 50)) == 0;
        EXPECT_TRUE(edge) << "the black outline near x = 50";
        picture->Release();
    }
}

}  // namespace
