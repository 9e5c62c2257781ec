// Printers that exist only for tests (plat/printing.h): installed in place of
// the real ones, they record every job's text and block transfers and render
// each page's ink through the same band renderer the PDF printer uses.
#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "gdi/text/font_object.h"
#include "printing/printers.h"

namespace plat::printing {

namespace {

// One mutex guards printers, defaultName and jobs, and every function below takes it.
struct TestRegistry {
    std::mutex lock;
    std::vector<testing::TestPrinter> printers;
    std::string defaultName;
    std::vector<testing::PrintJob> jobs;
};

TestRegistry& Registry() {
    static auto* registry = new TestRegistry;  // never destroyed: a job may end while the program exits
    return *registry;
}

// The caller must hold the lock. With duplicate names, the first match wins.
const testing::TestPrinter* FindLocked(const TestRegistry& r, const std::string& name) {
    for (const auto& p : r.printers) {
        if (p.name == name) return &p;
    }
    return nullptr;
}

Printer AsPrinter(const testing::TestPrinter& t, bool isDefault) {
    Printer p;
    p.kind = PrinterKind::Test;
    p.name = t.name;
    p.isDefault = isDefault;
    return p;
}

// Begin appends a PrintJob and keeps its index, and Page and End reach the job by that index.
// After ResetPrintJobs the index may be past the end, and then the update is dropped.
class TestSink final : public JobSink {
  public:
    TestSink(std::string printer, int bandRows, bool failStart)
        : printer_(std::move(printer)), bandRows_(bandRows), failStart_(failStart) {}

    bool Begin(const std::string& document) override {
        // Refused before anything is recorded, so StartDocA returns SP_ERROR.
        if (failStart_) return false;
        std::lock_guard<std::mutex> guard(Registry().lock);
        job_ = Registry().jobs.size();
        Registry().jobs.push_back(testing::PrintJob{printer_, document, {}, false});
        return true;
    }

    bool Page(const PageRecord& page) override {
        testing::PrintedPage printed;
        for (const PageOp& op : page.ops()) {
            if (op.kind == PageOp::Kind::Text) {
                int em = 0;
                if (op.font && op.font->kind == gdi::ObjectKind::Font) {
                    const auto& m = static_cast<const gdi::FontObject*>(op.font)->scaled->metrics();
                    // The em is the font's height minus its internal leading. It is 0 when no font
                    // object is attached.
                    em = m.height - m.internalLeading;
                }
                printed.texts.push_back(testing::PrintedText{op.x, op.y, op.text, em});
            } else {
                testing::PrintedBlit blit{
                    RECT{op.x, op.y, op.x + op.width, op.y + op.height}, op.srcWidth, op.srcHeight, op.rop, {}};
                if (op.hasSource) {
                    // The pixels the transfer reads, in the order of the source rectangle.
                    for (int row = 0; row < std::abs(op.srcHeight); ++row) {
                        for (int col = 0; col < std::abs(op.srcWidth); ++col) {
                            // A negative source width or height still reads the rectangle from its
                            // lower corner: srcX 10 with srcWidth -4 reads columns 6 to 9. Pixels
                            // outside the source record 0xFFFFFFFF.
                            const int sx = std::min(op.srcX, op.srcX + op.srcWidth) + col;
                            const int sy = std::min(op.srcY, op.srcY + op.srcHeight) + row;
                            const bool inside = sx >= 0 && sy >= 0 && sx < op.sourceWidth && sy < op.sourceHeight;
                            blit.source.push_back(inside ? op.source[static_cast<std::size_t>(sy) * op.sourceWidth + sx]
                                                         : 0xFFFFFFFFu);
                        }
                    }
                }
                printed.blits.push_back(std::move(blit));
            }
        }
        printed.ink = page.ink();
        const RECT ink = printed.ink;
        // Renders only the ink rectangle, in bands of bandRows rows. Each row appends ink.right -
        // ink.left pixels, top row first.
        if (!page.RenderRows(ink, bandRows_, [&](const std::uint32_t* row) {
                printed.pixels.insert(printed.pixels.end(), row, row + (ink.right - ink.left));
                return true;
            })) {
            // A rendering failure fails the page, and nothing from it is recorded.
            return false;
        }
        // The lock is taken only for the registry update, so the rendering above runs without it.
        std::lock_guard<std::mutex> guard(Registry().lock);
        if (job_ < Registry().jobs.size()) Registry().jobs[job_].pages.push_back(std::move(printed));
        return true;
    }

    bool End() override {
        std::lock_guard<std::mutex> guard(Registry().lock);
        if (job_ < Registry().jobs.size()) Registry().jobs[job_].ended = true;
        return true;
    }

  private:
    std::string printer_;
    int bandRows_;
    bool failStart_;
    std::size_t job_ = 0;
};

}  // namespace

bool TestPrintersActive() {
    std::lock_guard<std::mutex> guard(Registry().lock);
    // Any installed printer replaces the real printers everywhere. An empty list brings them back.
    return !Registry().printers.empty();
}

std::vector<Printer> TestPrinterList() {
    std::lock_guard<std::mutex> guard(Registry().lock);
    std::vector<Printer> list;
    // A printer is the default only when its name matches defaultName.
    for (const auto& p : Registry().printers) list.push_back(AsPrinter(p, p.name == Registry().defaultName));
    return list;
}

std::optional<Printer> TestPrinterDefault() {
    std::lock_guard<std::mutex> guard(Registry().lock);
    const testing::TestPrinter* p = FindLocked(Registry(), Registry().defaultName);
    if (!p) return std::nullopt;
    return AsPrinter(*p, true);
}

bool TestPrinterGeometry(const std::string& name, PageGeometry& geometry, int& bandRows, bool& failStart) {
    std::lock_guard<std::mutex> guard(Registry().lock);
    const testing::TestPrinter* p = FindLocked(Registry(), name);
    if (!p) return false;
    // The whole sheet of a test printer is printable, and paperSize stays 0.
    geometry = PageGeometry{};
    geometry.dpiX = p->dpiX;
    geometry.dpiY = p->dpiY;
    geometry.paperWidth = p->width;
    geometry.paperHeight = p->height;
    geometry.printable = RECT{0, 0, p->width, p->height};
    geometry.rasterCaps = p->rasterCaps;
    bandRows = p->bandRows;
    failStart = p->failStartDoc;
    return true;
}

std::unique_ptr<JobSink> MakeTestSink(const std::string& name, int bandRows, bool failStart) {
    return std::make_unique<TestSink>(name, bandRows, failStart);
}

}  // namespace plat::printing

namespace plat::testing {

void UseTestPrinters(const std::vector<TestPrinter>& printers, const std::string& defaultName) {
    auto& r = printing::Registry();
    std::lock_guard<std::mutex> guard(r.lock);
    // Replaces the printers and the default but keeps the recorded jobs.
    r.printers = printers;
    r.defaultName = defaultName;
}

std::vector<PrintJob> PrintJobs() {
    auto& r = printing::Registry();
    std::lock_guard<std::mutex> guard(r.lock);
    // Returns a copy taken under the lock, so the caller can read it while jobs continue.
    return r.jobs;
}

void ResetPrintJobs() {
    auto& r = printing::Registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.jobs.clear();
}

}  // namespace plat::testing
