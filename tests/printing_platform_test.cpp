// The printing services below the library: the print dialog's answers and
// the blocks it keeps, the PDF printer's file (read back and checked pixel by
// pixel), what a job that does not end leaves behind, names made from job
// titles, sheet sizes, and job calls made out of order.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "plat/gdi.h"
#include "plat/kernel.h"
#include "plat/printing.h"
#include "plat/windowing.h"
#include "printing/printers.h"

using namespace plat;
namespace fs = std::filesystem;
namespace pt = plat::testing;

namespace {

// ---- reading back what the PDF printer wrote ----

struct PdfPage {
    // The sheet's size as read from the first /MediaBox, in points, which are 1/72 inch.
    double mediaWidth = 0, mediaHeight = 0;              // points
    // These come from the matrix before the image is drawn: width and height are its scale, left
    // and bottom its translation. The tests turn bottom into a top offset as mediaHeight - bottom
    // - height, because PDF y grows upward.
    double left = 0, bottom = 0, width = 0, height = 0;  // where the image is placed, points
    // The image's own pixel counts, from its /Width and /Height entries.
    int imageWidth = 0, imageHeight = 0;
    // Rows are stored top row first, with each pixel's red, green and blue bytes in that order,
    // after the row filters are undone.
    std::vector<std::uint8_t> rgb;  // imageWidth x imageHeight x 3
};

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty string, which
// ReadPdf then rejects for lacking the header.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Checks that every cross-reference entry points at its object, then reads
// the first page's sheet, its image's placement and its pixels (inflated,
// with the PNG row filters undone).
::testing::AssertionResult ReadPdf(const std::string& pdf, PdfPage& page) {
    // rfind starting at position 0 only tests whether the text begins with the header.
    if (pdf.rfind("%PDF-1.4\n", 0) != 0) return ::testing::AssertionFailure() << "no PDF header";
    // The last startxref is taken, so the offset after it is the final cross-reference table's.
    const std::size_t sx = pdf.rfind("startxref\n");
    if (sx == std::string::npos) return ::testing::AssertionFailure() << "no startxref";
    // The offset 10 skips "startxref\n". stoul reads the decimal offset and stops at the newline
    // after it.
    const std::size_t xref = std::stoul(pdf.substr(sx + 10));
    if (pdf.compare(xref, 5, "xref\n") != 0) return ::testing::AssertionFailure() << "startxref misses the table";
    int count = 0;
    // The subsection line reads "0 N", where N counts the objects including the free entry 0. If
    // it does not parse, count stays 0 and no object is checked.
    std::sscanf(pdf.c_str() + xref + 5, "0 %d", &count);
    // Each cross-reference entry is exactly 20 bytes. Skipping the subsection line and the free
    // entry leaves entries at object 1's entry. With "0 5", objects 1 to 4 sit at entries, entries
    // + 20, entries + 40 and entries + 60.
    const std::size_t entries = pdf.find('\n', xref + 5) + 1 + 20;  // past the free entry
    for (int id = 1; id < count; ++id) {
        // The first 10 bytes of an entry are the object's byte offset, zero-padded.
        const std::size_t at = std::stoul(pdf.substr(entries + static_cast<std::size_t>(id - 1) * 20, 10));
        const std::string head = std::to_string(id) + " 0 obj";
        // The object header must begin exactly at the listed offset. An entry that is off by one
        // byte fails here.
        if (pdf.compare(at, head.size(), head) != 0) {
            return ::testing::AssertionFailure() << "object " << id << " is not at offset " << at;
        }
    }
    // Only the first occurrence of each is used, so in a document with several pages only the
    // first page is read.
    const std::size_t box = pdf.find("/MediaBox [0 0 ");
    const std::size_t place = pdf.find(" cm /Im1 Do");
    const std::size_t image = pdf.find("/Subtype /Image");
    if (box == std::string::npos || place == std::string::npos || image == std::string::npos) {
        return ::testing::AssertionFailure() << "no sheet, placement or image";
    }
    std::sscanf(pdf.c_str() + box, "/MediaBox [0 0 %lf %lf", &page.mediaWidth, &page.mediaHeight);
    // The placement matrix is the "q a b c d e f" nearest before " cm /Im1 Do". The values b and c
    // are read but not kept, and the tests assume no rotation.
    const std::size_t q = pdf.rfind("q ", place);
    double zero1, zero2;
    std::sscanf(pdf.c_str() + q, "q %lf %lf %lf %lf %lf %lf", &page.width, &zero1, &zero2, &page.height, &page.left,
                &page.bottom);
    int lengthId = 0;
    // The search starts at the image dictionary, so a /Width belonging to another object is not
    // read.
    std::sscanf(pdf.c_str() + pdf.find("/Width ", image), "/Width %d /Height %d", &page.imageWidth, &page.imageHeight);
    // /Length is an indirect reference of the form "N 0 R". Only N is read here; the number itself
    // is stored in object N.
    std::sscanf(pdf.c_str() + pdf.find("/Length ", image), "/Length %d", &lengthId);
    // The leading newline keeps "1 0 obj" from matching inside "11 0 obj".
    const std::size_t lengthObject = pdf.find("\n" + std::to_string(lengthId) + " 0 obj\n");
    // The length value is the line right after that object's header.
    const std::size_t length = std::stoul(pdf.substr(pdf.find('\n', lengthObject + 1) + 1));
    // The compressed bytes begin right after "stream\n", which is 7 bytes long.
    const std::size_t data = pdf.find("stream\n", image) + 7;

    const std::size_t rowBytes = static_cast<std::size_t>(page.imageWidth) * 3;
    // As in PNG, each row starts with one byte naming its filter. A 2 x 2 image has rowBytes 6, so
    // 7 bytes per row and 14 in all.
    std::vector<std::uint8_t> filtered((rowBytes + 1) * static_cast<std::size_t>(page.imageHeight));
    // uncompress takes the buffer's capacity in size and returns the bytes written. Anything other
    // than an exact fill counts as a failure.
    uLongf size = filtered.size();
    if (uncompress(filtered.data(), &size, reinterpret_cast<const Bytef*>(pdf.data() + data), length) != Z_OK ||
        size != filtered.size()) {
        return ::testing::AssertionFailure() << "the image does not inflate to its size";
    }
    page.rgb.assign(rowBytes * static_cast<std::size_t>(page.imageHeight), 0);
    for (int y = 0; y < page.imageHeight; ++y) {
        const std::uint8_t* in = &filtered[static_cast<std::size_t>(y) * (rowBytes + 1)];
        std::uint8_t* out = &page.rgb[static_cast<std::size_t>(y) * rowBytes];
        // up points at the row above after it was decoded, since Up adds to reconstructed values,
        // not to filtered ones.
        const std::uint8_t* up = y > 0 ? out - rowBytes : nullptr;
        for (std::size_t i = 0; i < rowBytes; ++i) {
            // left is the same colour channel one pixel back, which is 3 bytes back, and 0 for the
            // first pixel; above is 0 on the first row.
            const std::uint8_t left = i >= 3 ? out[i - 3] : 0, above = up ? up[i] : 0;
            // Only filter types 0 (None), 1 (Sub) and 2 (Up) are undone. Any other type fails the
            // read.
            switch (in[0]) {
                case 0:
                    out[i] = in[1 + i];
                    break;
                case 1:
                    // The sum wraps modulo 256: a filtered 0x10 with left 0xF8 gives 0x08.
                    out[i] = static_cast<std::uint8_t>(in[1 + i] + left);
                    break;
                case 2:
                    out[i] = static_cast<std::uint8_t>(in[1 + i] + above);
                    break;
                default:
                    return ::testing::AssertionFailure() << "row " << y << " has filter " << int{in[0]};
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// Each test gets its own directory in the temp dir, keyed by process id, with TULO_PRINT_FILE
// pointing at out.pdf inside it. TearDown clears both, so no test sees another's files or setting.
class PdfPrinterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("tulo-print-" + std::to_string(getpid()));
        // Leftovers from an earlier run that had the same process id are removed before the
        // directory is made.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        out_ = dir_ / "out.pdf";
        // The last argument 1 overwrites any value already set in the environment.
        setenv("TULO_PRINT_FILE", out_.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("TULO_PRINT_FILE");
        fs::remove_all(dir_);
    }

    // The PDF printer's context, as the default printer with TULO_PRINT_FILE set.
    HDC DefaultPrinterDC() {
        // The dialog accepts a size of 66; PrintDialogTest shows that 60 is refused.
        PRINTDLGA pd{};
        pd.lStructSize = 66;
        // PD_RETURNDEFAULT answers with the default printer without showing a dialog, and
        // PD_RETURNDC asks for a device context as well.
        pd.Flags = PD_RETURNDEFAULT | PD_RETURNDC;
        if (!PrintDlgA(&pd)) return nullptr;
        // Only the context is needed, so the mode and names blocks are freed here. The caller
        // deletes the context.
        GlobalFree(pd.hDevMode);
        GlobalFree(pd.hDevNames);
        return pd.hDC;
    }

    // The names are sorted so comparisons with expected lists do not depend on directory order.
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir_, out_;
};

TEST_F(PdfPrinterTest, WritesTheSheetWithItsPictureAtThePrintersResolution) {
    HDC printer = DefaultPrinterDC();
    ASSERT_NE(printer, nullptr);
    // At 600 dots per inch, A4's 210 x 297 mm is 4960.6 x 7015.7 dots, which become 4960 and 7015
    // whole dots.
    EXPECT_EQ(GetDeviceCaps(printer, LOGPIXELSX), 600);
    EXPECT_EQ(GetDeviceCaps(printer, LOGPIXELSY), 600);
    EXPECT_EQ(GetDeviceCaps(printer, HORZRES), 4960) << "A4 in the C locale";
    EXPECT_EQ(GetDeviceCaps(printer, VERTRES), 7015);
    EXPECT_TRUE(GetDeviceCaps(printer, RASTERCAPS) & RC_BITBLT);

    // A 2 x 2 picture, 300 dots a pixel, its corner one inch in and two down.
    HDC picture = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(picture, 2, 2);
    SelectObject(picture, bitmap);
    SetPixelV(picture, 0, 0, RGB(255, 0, 0));
    SetPixelV(picture, 1, 0, RGB(0, 255, 0));
    SetPixelV(picture, 0, 1, RGB(0, 0, 255));
    SetPixelV(picture, 1, 1, RGB(255, 255, 0));
    // The first field, 20, is the structure's size. No output name is given, so the job goes to
    // out.pdf, as checked below.
    DOCINFOA info{20, "Doc", nullptr, nullptr, 0};
    ASSERT_GT(StartDocA(printer, &info), 0);
    ASSERT_GT(StartPage(printer), 0);
    EXPECT_TRUE(TextOutA(printer, 600, 600, "Hello", 5));
    // Two source pixels are stretched across 600 dots, so each pixel covers 300 x 300. Red then
    // spans x 600 to 899 and y 1200 to 1499.
    EXPECT_TRUE(StretchBlt(printer, 600, 1200, 600, 600, picture, 0, 0, 2, 2, SRCCOPY));
    EXPECT_GT(EndPage(printer), 0);
    EXPECT_GT(EndDoc(printer), 0);
    DeleteDC(printer);
    DeleteDC(picture);
    DeleteObject(bitmap);

    // Nothing but the finished file remains in the directory.
    EXPECT_EQ(Files(), std::vector<std::string>{"out.pdf"}) << "the temporary file is gone";
    PdfPage page;
    ASSERT_TRUE(ReadPdf(ReadAll(out_), page));
    // 4960 dots / 600 * 72 = 595.2 points, and 7015 / 600 * 72 = 841.8 points.
    EXPECT_NEAR(page.mediaWidth, 595.2, 0.01);
    EXPECT_NEAR(page.mediaHeight, 841.8, 0.01);
    // One image dot is one printer dot: 600 of them to the inch, 72 points.
    EXPECT_NEAR(page.width, page.imageWidth * 72.0 / 600, 1e-3);
    EXPECT_NEAR(page.height, page.imageHeight * 72.0 / 600, 1e-3);
    // This converts the placement back to printer dots. Left is multiplied by 600/72; the top is
    // the sheet height minus bottom and height, then scaled the same way.
    const int inkLeft = static_cast<int>(std::lround(page.left * 600 / 72));
    const int inkTop = static_cast<int>(std::lround((page.mediaHeight - page.bottom - page.height) * 600 / 72));
    // This maps a printer dot to a byte in the image. It does no bounds check, so it is only valid
    // for dots inside the placed image.
    auto at = [&](int x, int y) {
        const std::size_t i = (static_cast<std::size_t>(y - inkTop) * page.imageWidth + (x - inkLeft)) * 3;
        return (page.rgb[i] << 16) | (page.rgb[i + 1] << 8) | page.rgb[i + 2];
    };
    // These are the corners of each colour square: (899, 1499) is the last red dot and (900, 1200)
    // the first green one. (599, 1200) and (700, 1100) lie outside the picture and must read as
    // white paper.
    const struct {
        int x, y;
        int rgb;
    } dots[] = {{600, 1200, 0xFF0000}, {899, 1499, 0xFF0000},  {900, 1200, 0x00FF00}, {1199, 1499, 0x00FF00},
                {600, 1500, 0x0000FF}, {1199, 1799, 0xFFFF00}, {599, 1200, 0xFFFFFF}, {700, 1100, 0xFFFFFF}};
    for (const auto& d : dots) EXPECT_EQ(at(d.x, d.y), d.rgb) << "dot " << d.x << ", " << d.y;
    bool text = false;
    // The text drawn at (600, 600) is looked for as any pure black dot in a 300 x 100 box below
    // and right of that point.
    for (int y = 600; y < 700 && !text; ++y) {
        for (int x = 600; x < 900 && !text; ++x) text = at(x, y) == 0;
    }
    EXPECT_TRUE(text) << "the heading's dots are black";
}

// On a sheet with margins that cannot be printed, device dot (0, 0) is the
// corner of the printable area, and each direction counts its own dots: a
// 300 x 600 dots per inch printer on Letter paper, margins 4.23 mm left and
// right, 8.46 mm at the top and 10 mm at the bottom.
TEST_F(PdfPrinterTest, OnASheetWithMarginsThePictureLandsInsideThem) {
    // The arguments are dots per inch in x and y, the sheet in hundredths of a millimetre, then
    // the left, top, right and bottom margins, as PrintSheets confirms.
    const printing::PageGeometry sheet = printing::SheetGeometry(300, 600, 21590, 27940, 423, 846, 423, 1000);
    HDC printer = printing::CreatePrinterDC(
        printing::Printer{printing::PrinterKind::Pdf, printing::kPdfPrinterName, out_.string(), false}, sheet);
    ASSERT_NE(printer, nullptr);
    // 4.23 mm at 300 dots per inch is 49.96 dots, rounded inward to 50. 8.46 mm at 600 is 199.8,
    // rounded inward to 200.
    EXPECT_EQ(GetDeviceCaps(printer, PHYSICALOFFSETX), 50);
    EXPECT_EQ(GetDeviceCaps(printer, PHYSICALOFFSETY), 200);
    // The printable width is 2550 - 50 - 50 = 2450 dots.
    EXPECT_EQ(GetDeviceCaps(printer, HORZRES), 2450);

    // A 2 x 2 picture one inch square, one inch from the printable corner each way.
    HDC picture = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(picture, 2, 2);
    SelectObject(picture, bitmap);
    SetPixelV(picture, 0, 0, RGB(255, 0, 0));
    SetPixelV(picture, 1, 0, RGB(0, 255, 0));
    SetPixelV(picture, 0, 1, RGB(0, 0, 255));
    SetPixelV(picture, 1, 1, RGB(255, 255, 0));
    DOCINFOA info{20, "Margins", nullptr, nullptr, 0};
    ASSERT_GT(StartDocA(printer, &info), 0);
    ASSERT_GT(StartPage(printer), 0);
    // 300 x 600 dots is one inch each way at this printer's 300 x 600 dots per inch.
    EXPECT_TRUE(StretchBlt(printer, 300, 600, 300, 600, picture, 0, 0, 2, 2, SRCCOPY));
    EXPECT_GT(EndPage(printer), 0);
    EXPECT_GT(EndDoc(printer), 0);
    DeleteDC(printer);
    DeleteDC(picture);
    DeleteObject(bitmap);

    PdfPage page;
    ASSERT_TRUE(ReadPdf(ReadAll(out_), page));
    EXPECT_NEAR(page.mediaWidth, 612, 0.01);
    EXPECT_NEAR(page.mediaHeight, 792, 0.01);
    // (50 + 300) dots at 300 to the inch from the left, (200 + 600) at 600 from the top: 84 and 96 points.
    EXPECT_NEAR(page.left, 84, 1e-3);
    EXPECT_NEAR(page.mediaHeight - page.bottom - page.height, 96, 1e-3);
    // One inch is 72 points in both directions, even though the two directions count different
    // numbers of dots.
    EXPECT_NEAR(page.width, 72, 1e-3);
    EXPECT_NEAR(page.height, 72, 1e-3);
    // The image keeps one pixel per device dot, so here its height is twice its width.
    ASSERT_EQ(page.imageWidth, 300);
    ASSERT_EQ(page.imageHeight, 600);
    auto at = [&](int x, int y) {
        const std::size_t i = (static_cast<std::size_t>(y) * page.imageWidth + x) * 3;
        return (page.rgb[i] << 16) | (page.rgb[i + 1] << 8) | page.rgb[i + 2];
    };
    // Each source pixel covers 150 x 300 image pixels. (150, 299) is green's first column on the
    // top half's last line, and (149, 300) is blue's last column on the bottom half's first line.
    EXPECT_EQ(at(0, 0), 0xFF0000);
    EXPECT_EQ(at(150, 299), 0x00FF00);
    EXPECT_EQ(at(149, 300), 0x0000FF);
    EXPECT_EQ(at(299, 599), 0xFFFF00);
}

TEST_F(PdfPrinterTest, AJobThatDoesNotEndLeavesTheEarlierFileAndNothingElse) {
    // A file is already in place. Both an aborted job and one whose context is deleted mid-page
    // must leave it unchanged and add no other file.
    std::ofstream(out_) << "earlier";
    for (bool abort : {true, false}) {
        HDC printer = DefaultPrinterDC();
        ASSERT_NE(printer, nullptr);
        DOCINFOA info{20, "Doc", nullptr, nullptr, 0};
        ASSERT_GT(StartDocA(printer, &info), 0);
        StartPage(printer);
        TextOutA(printer, 10, 10, "x", 1);
        if (abort) {
            EXPECT_GT(AbortDoc(printer), 0);
        }
        DeleteDC(printer);  // mid-job when not aborted
        EXPECT_EQ(ReadAll(out_), "earlier");
        EXPECT_EQ(Files(), std::vector<std::string>{"out.pdf"});
    }
}

TEST_F(PdfPrinterTest, AFileThatCannotBeMadeFailsTheJobAtItsStart) {
    // The target's directory does not exist, so the file cannot be created.
    const std::string missing = (dir_ / "missing" / "out.pdf").string();
    setenv("TULO_PRINT_FILE", missing.c_str(), 1);
    HDC printer = DefaultPrinterDC();
    ASSERT_NE(printer, nullptr);
    DOCINFOA info{20, "Doc", nullptr, nullptr, 0};
    ::testing::internal::CaptureStderr();
    // The failure shows when the document starts, and every later job call on the context also
    // fails.
    EXPECT_EQ(StartDocA(printer, &info), SP_ERROR);
    EXPECT_EQ(StartPage(printer), SP_ERROR);
    EXPECT_EQ(EndDoc(printer), SP_ERROR);
    const std::string told = ::testing::internal::GetCapturedStderr();
    DeleteDC(printer);
    // No file, temporary or final, is left in the directory.
    EXPECT_TRUE(Files().empty());
    // Said once, with the file's name.
    const std::size_t first = told.find(missing);
    EXPECT_NE(first, std::string::npos) << told;
    EXPECT_EQ(told.find(missing, first + 1), std::string::npos) << told;
}

// Regression: the finished document was renamed over whatever the name
// pointed to, so printing to /dev/null (as root) replaced the device with a
// regular file. A device or FIFO gets the bytes and stays what it is; a FIFO
// that nobody reads fails the job instead of hanging it, and says so.
TEST_F(PdfPrinterTest, DevicesAndFifosGetTheDocumentAndStay) {
    // Runs a one-page job to the given target. It returns EndDoc's result, or StartDocA's failure
    // if the start failed.
    auto print = [&](const std::string& target) {
        setenv("TULO_PRINT_FILE", target.c_str(), 1);
        HDC printer = DefaultPrinterDC();
        if (printer == nullptr) return SP_ERROR;
        DOCINFOA info{20, "Doc", nullptr, nullptr, 0};
        int result = StartDocA(printer, &info);
        if (result > 0) {
            StartPage(printer);
            TextOutA(printer, 10, 10, "x", 1);
            result = EndDoc(printer);
        }
        DeleteDC(printer);
        return result;
    };
    // /dev/null takes the document and is still a character device afterwards.
    EXPECT_GT(print("/dev/null"), 0);
    struct stat st;
    ASSERT_EQ(::stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));

    const std::string fifo = (dir_ / "pipe").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ::testing::internal::CaptureStderr();
    // With no reader on the FIFO, the job returns SP_ERROR instead of blocking, and its message
    // names the FIFO.
    EXPECT_EQ(print(fifo), SP_ERROR) << "nobody reads";
    const std::string told = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(told.find(fifo), std::string::npos) << told;

    std::string received;
    // Opening for reading blocks until a writer opens the FIFO, then the loop reads until the
    // writer closes its end.
    std::thread reader([&] {
        const int fd = ::open(fifo.c_str(), O_RDONLY);
        char buffer[4096];
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
            received.append(buffer, static_cast<std::size_t>(n));
        ::close(fd);
    });
    // The reader may not have opened its end yet: try until it has.
    int result = SP_ERROR;
    // There are up to 500 tries 10 ms apart, about five seconds in all. Each failed try's message
    // is captured and dropped.
    for (int i = 0; i < 500 && result <= 0; ++i) {
        ::testing::internal::CaptureStderr();
        result = print(fifo);
        ::testing::internal::GetCapturedStderr();
        if (result <= 0) ::usleep(10000);
    }
    EXPECT_GT(result, 0);
    // join returns only after the printer has closed its end, so received then holds the whole
    // document.
    reader.join();
    EXPECT_EQ(received.rfind("%PDF-1.4\n", 0), 0u);
    EXPECT_NE(received.find("%%EOF"), std::string::npos);
    // lstat is used rather than stat, so a link left in the FIFO's place would not pass as a FIFO.
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(PdfPrinterTest, WithoutAFileNameEachJobGetsTheNextFreeNameFromItsTitle) {
    // With no file name set, each job writes to the current directory under its title's stem plus
    // "-N.pdf", using the lowest N not already taken. It prints the path it chose to stderr.
    unsetenv("TULO_PRINT_FILE");
    const fs::path before = fs::current_path();
    // The current directory is switched to the test directory so the made-up names land there, and
    // it is restored after the jobs.
    fs::current_path(dir_);
    // Number 1 is taken in advance, so the two jobs must get 2 and 3 and leave this file alone.
    std::ofstream("A_B_ report-1.pdf") << "taken";
    printing::Printer pdf;  // built here: the default printer could be a real CUPS queue
    pdf.name = printing::kPdfPrinterName;
    ::testing::internal::CaptureStderr();
    for (int job = 0; job < 2; ++job) {
        HDC printer = printing::CreatePrinterDC(pdf, printing::LocalePaper(600, 600));
        ASSERT_NE(printer, nullptr);
        // In "A/B: report", the slash and colon each become '_' and the space is kept, giving the
        // stem "A_B_ report".
        DOCINFOA info{20, "A/B: report", nullptr, nullptr, 0};
        ASSERT_GT(StartDocA(printer, &info), 0);
        StartPage(printer);
        EndPage(printer);
        EXPECT_GT(EndDoc(printer), 0);
        DeleteDC(printer);
    }
    const std::string told = ::testing::internal::GetCapturedStderr();
    fs::current_path(before);
    EXPECT_EQ(Files(), (std::vector<std::string>{"A_B_ report-1.pdf", "A_B_ report-2.pdf", "A_B_ report-3.pdf"}));
    EXPECT_EQ(ReadAll(dir_ / "A_B_ report-1.pdf"), "taken");
    EXPECT_NE(told.find((dir_ / "A_B_ report-2.pdf").string()), std::string::npos) << told;
    EXPECT_NE(told.find((dir_ / "A_B_ report-3.pdf").string()), std::string::npos) << told;
}

TEST(PrintFileNames, TitlesBecomeSafeFileStems) {
    const struct {
        const char* title;
        const char* stem;
    } cases[] = {
        {"Windows TULO", "Windows TULO"},
        {"../../etc/passwd", "_.._etc_passwd"},
        {"-rf *", "rf _"},
        {"a;b$(c)`d`", "a_b__c__d_"},
        {"\xC3\x9C"
         "ber",
         "__ber"},
        {"...", "print"},
        {"", "print"},
    };
    for (const auto& c : cases) EXPECT_EQ(printing::SafeFileStem(c.title), c.stem) << c.title;
    // Longer titles are cut to 80 characters.
    EXPECT_EQ(printing::SafeFileStem(std::string(300, 'x')).size(), 80u);
}

TEST(PrintSheets, SheetsAndMarginsInWholeDots) {
    const printing::PageGeometry a4 = printing::SheetGeometry(600, 600, 21000, 29700, 0, 0, 0, 0);
    EXPECT_EQ(a4.paperWidth, 4960);
    EXPECT_EQ(a4.paperHeight, 7015);
    // The paper size constant is found from the sheet's dimensions.
    EXPECT_EQ(a4.paperSize, DMPAPER_A4);
    const printing::PageGeometry letter = printing::SheetGeometry(300, 600, 21590, 27940, 423, 423, 423, 1000);
    // 215.9 mm at 300 dots per inch is exactly 2550 dots, and 279.4 mm at 600 is 6600.
    EXPECT_EQ(letter.paperWidth, 2550);
    EXPECT_EQ(letter.paperHeight, 6600);
    EXPECT_EQ(letter.paperSize, DMPAPER_LETTER);
    // Margins round inward: 4.23 mm is 49.96 dots at 300 dots per inch.
    EXPECT_EQ(letter.printable.left, 50);
    // The right edge is 2550 - 50 dots.
    EXPECT_EQ(letter.printable.right, 2500);
    // 4.23 mm at 600 dots per inch is 99.9 dots, rounded inward to 100.
    EXPECT_EQ(letter.printable.top, 100);
    // 10 mm at 600 dots per inch is 236.2 dots. Rounding inward takes 237 off the bottom.
    EXPECT_EQ(letter.printable.bottom, 6600 - 237);
}

// ---- the print dialog's request and the blocks it keeps ----

class PrintDialogTest : public ::testing::Test {
  protected:
    // There are two test printers, "first" as the default and "second" at 300 dots per inch
    // across. Queued dialog answers and recorded requests are cleared before and after each test.
    void SetUp() override {
        pt::TestPrinter a;
        a.name = "first";
        pt::TestPrinter b;
        b.name = "second";
        b.dpiX = 300;
        pt::UseTestPrinters({a, b}, "first");
        pt::ResetPrintDialogs();
    }
    void TearDown() override {
        pt::UseTestPrinters({}, "");
        pt::ResetPrintDialogs();
    }

    // DEVNAMES holds offsets from the block's start to nul-terminated strings. The header is
    // copied out of the locked bytes, and the device name is read at wDeviceOffset.
    static std::string DeviceOf(HGLOBAL names) {
        auto* bytes = static_cast<const char*>(GlobalLock(names));
        DEVNAMES d;
        std::memcpy(&d, bytes, sizeof d);
        std::string device = bytes + d.wDeviceOffset;
        GlobalUnlock(names);
        return device;
    }
};

TEST_F(PrintDialogTest, TheDefaultFillsTheBlocksAndTheDialogChangesThem) {
    PRINTDLGA pd{};
    pd.lStructSize = 66;
    pd.Flags = PD_RETURNDEFAULT;
    ASSERT_TRUE(PrintDlgA(&pd));
    ASSERT_NE(pd.hDevNames, nullptr);
    ASSERT_NE(pd.hDevMode, nullptr);
    EXPECT_EQ(pd.hDC, nullptr) << "no context unless asked for";
    EXPECT_EQ(DeviceOf(pd.hDevNames), "first");
    {
        auto* mode = static_cast<DEVMODEA*>(GlobalLock(pd.hDevMode));
        EXPECT_STREQ(mode->dmDeviceName, "first");
        // A test printer left at its defaults prints at 600 dots per inch.
        EXPECT_EQ(mode->dmPrintQuality, 600);
        GlobalUnlock(pd.hDevMode);
    }
    EXPECT_TRUE(pt::PrintDialogRequests().empty()) << "the default is answered without a dialog";

    // pd now holds blocks from the first call, so asking again for the default is refused.
    pd.Flags = PD_RETURNDEFAULT;
    EXPECT_FALSE(PrintDlgA(&pd)) << "the default only for a request that holds no printer";

    // Blocks are held and PD_RETURNDEFAULT is not set, so the dialog runs. Its queued answer picks
    // "second", and the blocks are replaced.
    pd.Flags = PD_RETURNDC;
    pt::QueuePrintDialogChoice("second");
    ASSERT_TRUE(PrintDlgA(&pd));
    EXPECT_EQ(DeviceOf(pd.hDevNames), "second");
    ASSERT_NE(pd.hDC, nullptr);
    EXPECT_EQ(GetDeviceCaps(pd.hDC, LOGPIXELSX), 300);
    DeleteDC(pd.hDC);
    pd.hDC = nullptr;

    // A choice that names no known printer fails like a cancel does. Neither one replaces the
    // blocks held.
    pt::QueuePrintDialogChoice("no such printer");
    EXPECT_FALSE(PrintDlgA(&pd));
    pt::QueuePrintDialogCancel();
    EXPECT_FALSE(PrintDlgA(&pd));
    EXPECT_EQ(DeviceOf(pd.hDevNames), "second") << "a cancelled dialog keeps the choice";
    GlobalFree(pd.hDevNames);
    GlobalFree(pd.hDevMode);

    // A structure size other than 66 is refused, and so is a null request.
    PRINTDLGA wrong{};
    wrong.lStructSize = 60;
    wrong.Flags = PD_RETURNDEFAULT;
    EXPECT_FALSE(PrintDlgA(&wrong));
    EXPECT_FALSE(PrintDlgA(nullptr));
}

TEST_F(PrintDialogTest, WithoutADefaultPrinterTheRequestStaysEmpty) {
    pt::TestPrinter only;
    only.name = "only";
    // There are printers but no default one, so a default request fails and leaves all three
    // handles null.
    pt::UseTestPrinters({only}, "");
    PRINTDLGA pd{};
    pd.lStructSize = 66;
    pd.Flags = PD_RETURNDEFAULT | PD_RETURNDC;
    EXPECT_FALSE(PrintDlgA(&pd));
    EXPECT_EQ(pd.hDevNames, nullptr);
    EXPECT_EQ(pd.hDevMode, nullptr);
    EXPECT_EQ(pd.hDC, nullptr);
}

TEST(PrintDialog, AKeptCupsPrinterThatIsGoneFailsTheDialog) {
    // DEVNAMES naming a CUPS queue no server knows (or no server at all).
    const char strings[] = "cups\0no-such-queue-here\0";
    HGLOBAL names = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DEVNAMES) + sizeof strings);
    auto* bytes = static_cast<char*>(GlobalLock(names));
    // The fields are the driver, device and output offsets, then the default flag. The device
    // starts 5 bytes in, past "cups" and its nul, and the output offset points at the last nul.
    const DEVNAMES header{sizeof(DEVNAMES), sizeof(DEVNAMES) + 5, sizeof(DEVNAMES) + sizeof strings - 1, 0};
    std::memcpy(bytes, &header, sizeof header);
    std::memcpy(bytes + sizeof header, strings, sizeof strings);
    GlobalUnlock(names);
    PRINTDLGA pd{};
    pd.lStructSize = 66;
    pd.hDevNames = names;
    pd.Flags = PD_RETURNDC;
    // A kept device that the print system does not know fails the request and gives no context.
    // Any mode block the call allocated is still freed.
    EXPECT_FALSE(PrintDlgA(&pd));
    EXPECT_EQ(pd.hDC, nullptr);
    GlobalFree(pd.hDevNames);
    if (pd.hDevMode) GlobalFree(pd.hDevMode);
}

TEST(PrinterContext, JobCallsOutOfOrderFail) {
    EXPECT_EQ(StartPage(nullptr), SP_ERROR);
    HDC memory = CreateCompatibleDC(nullptr);
    DOCINFOA info{20, "Doc", nullptr, nullptr, 0};
    EXPECT_EQ(StartDocA(memory, &info), SP_ERROR) << "not a printer";
    DeleteDC(memory);

    pt::TestPrinter p;
    p.name = "only";
    pt::UseTestPrinters({p}, "only");
    // The recorded jobs are cleared so only this test's jobs are counted.
    pt::ResetPrintJobs();
    PRINTDLGA pd{};
    pd.lStructSize = 66;
    pd.Flags = PD_RETURNDEFAULT | PD_RETURNDC;
    ASSERT_TRUE(PrintDlgA(&pd));
    HDC printer = pd.hDC;
    EXPECT_EQ(StartPage(printer), SP_ERROR) << "no document yet";
    EXPECT_FALSE(TextOutA(printer, 0, 0, "lost", 4)) << "outside a page nothing is taken";
    ASSERT_GT(StartDocA(printer, &info), 0);
    EXPECT_EQ(StartDocA(printer, &info), SP_ERROR) << "one document at a time";
    EXPECT_EQ(EndPage(printer), SP_ERROR) << "no page yet";
    ASSERT_GT(StartPage(printer), 0);
    EXPECT_TRUE(TextOutA(printer, 5, 6, "kept", 4));
    EXPECT_GT(EndDoc(printer), 0) << "ending the document ends its open page";
    ASSERT_GT(StartDocA(printer, &info), 0) << "a second document on the same context";
    EXPECT_GT(EndDoc(printer), 0);
    DeleteDC(printer);
    GlobalFree(pd.hDevNames);
    GlobalFree(pd.hDevMode);
    const auto jobs = pt::PrintJobs();
    pt::UseTestPrinters({}, "");
    // The first job has one page, holding only the text drawn inside it; "lost", drawn before any
    // page, is absent. The second job ended with no page started, so it has none.
    ASSERT_EQ(jobs.size(), 2u);
    ASSERT_EQ(jobs[0].pages.size(), 1u);
    ASSERT_EQ(jobs[0].pages[0].texts.size(), 1u);
    EXPECT_EQ(jobs[0].pages[0].texts[0].text, "kept");
    EXPECT_TRUE(jobs[1].pages.empty());
}

}  // namespace
