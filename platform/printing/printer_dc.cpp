// Printer device contexts: what GetDeviceCaps answers for a printer, the job
// calls (StartDocA, StartPage, EndPage, EndDoc, AbortDoc), and the recording
// of each page's text and block transfers until the page is handed to the
// job's sink (a PDF, or a test printer's record).
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>

#include "gdi/dc.h"
#include "plat/gdi.h"
#include "printing/printers.h"

namespace plat::printing {
namespace {

// Shared by all printer contexts, and fetch_add hands out each job number once.
std::atomic<int> g_nextJob{1};

// Holds one context's job state. StartDoc makes a sink, StartPage opens a PageRecord that Text and
// Blit add to, EndPage hands the record to the sink and drops it, and EndDoc or Abort ends the
// job.
class PrinterDevice final : public gdi::Device {
  public:
    using SinkMaker = std::function<std::unique_ptr<JobSink>()>;
    PrinterDevice(const PageGeometry& geometry, SinkMaker makeSink)
        : geometry_(geometry), makeSink_(std::move(makeSink)) {}

    ~PrinterDevice() override {
        // An unfinished job is dropped with its sink, which leaves nothing behind.
        if (font_) DeleteObject(font_);
    }

    // The printer's own font, 12 points at its resolution, owned here and
    // selected into the context when it is made.
    void SetDefaultFont(HFONT font) { font_ = font; }

    int Caps(int index) override {
        const PageGeometry& g = geometry_;
        // All sizes come from the printable rectangle, not the paper. HORZSIZE is in millimetres:
        // 4800 dots at 600 dpi gives 4800 * 25.4 / 600 = 203.2, rounded to 203.
        const int w = g.printable.right - g.printable.left, h = g.printable.bottom - g.printable.top;
        switch (index) {
            case LOGPIXELSX:
                return g.dpiX;
            case LOGPIXELSY:
                return g.dpiY;
            case HORZRES:
                return w;
            case VERTRES:
                return h;
            case HORZSIZE:
                return g.dpiX > 0 ? static_cast<int>(std::lround(w * 25.4 / g.dpiX)) : 0;
            case VERTSIZE:
                return g.dpiY > 0 ? static_cast<int>(std::lround(h * 25.4 / g.dpiY)) : 0;
            case PHYSICALWIDTH:
                return g.paperWidth;
            case PHYSICALHEIGHT:
                return g.paperHeight;
            case PHYSICALOFFSETX:
                return g.printable.left;
            case PHYSICALOFFSETY:
                return g.printable.top;
            case BITSPIXEL:
                return 24;
            case PLANES:
                return 1;
            case NUMCOLORS:
                return -1;
            case SIZEPALETTE:
                return 0;
            case RASTERCAPS:
                return g.rasterCaps;
            default:
                return 0;
        }
    }

    BOOL Text(gdi::DeviceContext& dc, int x, int y, LPCSTR text, int length) override {
        // Drawing outside a StartPage/EndPage pair records nothing and fails.
        return page_ ? page_->AddText(dc, x, y, text, length) : FALSE;
    }

    BOOL Blit(gdi::DeviceContext& dc, int x, int y, int width, int height, gdi::DeviceContext* src, int xSrc, int ySrc,
              int srcWidth, int srcHeight, DWORD rop) override {
        return page_ ? page_->AddBlit(dc, x, y, width, height, src, xSrc, ySrc, srcWidth, srcHeight, rop) : FALSE;
    }

    int StartDoc(const DOCINFOA* info) {
        // StartDoc is refused while a document is open. A null document name becomes an empty
        // title.
        if (inDoc_ || !info) return SP_ERROR;
        const std::string title = info->lpszDocName ? info->lpszDocName : "";
        sink_ = makeSink_();
        // A sink whose Begin fails is dropped at once, so no document starts and no job number is
        // used.
        if (!sink_ || !sink_->Begin(title)) {
            sink_.reset();
            return SP_ERROR;
        }
        inDoc_ = true;
        failed_ = false;
        job_ = g_nextJob.fetch_add(1);
        return job_;
    }

    int StartPage() {
        if (!inDoc_ || page_) return SP_ERROR;
        // Pages do not nest. Each page is the size of the printable rectangle.
        page_ = std::make_unique<PageRecord>(geometry_.printable.right - geometry_.printable.left,
                                             geometry_.printable.bottom - geometry_.printable.top);
        return 1;
    }

    int EndPage() {
        if (!inDoc_ || !page_) return SP_ERROR;
        // The page is dropped whatever the sink answers. One failed page makes EndDoc fail,
        // although later pages still reach the sink.
        const bool ok = sink_->Page(*page_);
        page_.reset();
        if (!ok) failed_ = true;
        return ok ? 1 : SP_ERROR;
    }

    int EndDoc() {
        if (!inDoc_) return SP_ERROR;
        if (page_) EndPage();  // a page still open belongs to the document
        inDoc_ = false;
        // When a page failed, the short-circuit means End is never called, so the sink is deleted
        // unfinished.
        const bool ok = !failed_ && sink_->End();
        sink_.reset();  // a failed document is removed with its sink
        return ok ? job_ : SP_ERROR;
    }

    int Abort() {
        if (!inDoc_) return SP_ERROR;
        // The sink is deleted without End, which by JobSink's contract leaves nothing behind.
        page_.reset();
        sink_.reset();
        inDoc_ = false;
        return 1;
    }

  private:
    PageGeometry geometry_;
    SinkMaker makeSink_;
    std::unique_ptr<JobSink> sink_;
    std::unique_ptr<PageRecord> page_;
    HFONT font_ = nullptr;
    bool inDoc_ = false;
    bool failed_ = false;
    int job_ = 0;
};

PrinterDevice* DeviceOf(HDC handle) {
    gdi::DeviceContext* dc = gdi::ToDC(handle);
    // Handles made elsewhere give null here, so the job calls below return SP_ERROR for them.
    return dc ? dynamic_cast<PrinterDevice*>(dc->device) : nullptr;
}

}  // namespace

HDC CreatePrinterDC(const Printer& printer, const PageGeometry& geometry) {
    PrinterDevice::SinkMaker makeSink;
    if (printer.kind == PrinterKind::Test) {
        PageGeometry ignored;
        int bandRows = 64;
        bool failStart = false;
        // An unknown test printer fails here rather than at StartDoc. Only the band rows and
        // failStart flag are kept; the page comes from `geometry`.
        if (!TestPrinterGeometry(printer.name, ignored, bandRows, failStart)) return nullptr;
        // Captures by value; a new sink is made for each StartDoc.
        makeSink = [name = printer.name, bandRows, failStart] { return MakeTestSink(name, bandRows, failStart); };
    } else {
        makeSink = [printer, geometry] { return MakePdfSink(printer, geometry); };
    }
    HDC handle = CreateCompatibleDC(nullptr);
    gdi::DeviceContext* dc = gdi::ToDC(handle);
    if (!dc) return nullptr;
    // The context's own surface is never drawn on: everything goes to the page.
    dc->memory = false;
    // The empty paint clip clips away any drawing on the context's own surface.
    dc->hasPaintClip = true;
    dc->paintClip = RECT{0, 0, 0, 0};
    dc->UpdateClip();
    auto* device = new PrinterDevice(geometry, std::move(makeSink));
    dc->device = device;
    // 12 points in dots: at 600 dpi that is 12 * 600 / 72 = 100. The negative height asks for the
    // character height rather than the cell height.
    const int cell = static_cast<int>(std::lround(12.0 * geometry.dpiY / 72.0));
    HFONT font = CreateFontA(-cell, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, nullptr);
    // If the font cannot be made, the context keeps the font it already had.
    if (font) {
        SelectObject(handle, font);
        device->SetDefaultFont(font);
    }
    return handle;
}

}  // namespace plat::printing

namespace plat {

int StartDocA(HDC dc, const DOCINFOA* info) {
    printing::PrinterDevice* device = printing::DeviceOf(dc);
    return device ? device->StartDoc(info) : SP_ERROR;
}

int StartPage(HDC dc) {
    printing::PrinterDevice* device = printing::DeviceOf(dc);
    return device ? device->StartPage() : SP_ERROR;
}

int EndPage(HDC dc) {
    printing::PrinterDevice* device = printing::DeviceOf(dc);
    return device ? device->EndPage() : SP_ERROR;
}

int EndDoc(HDC dc) {
    printing::PrinterDevice* device = printing::DeviceOf(dc);
    return device ? device->EndDoc() : SP_ERROR;
}

int AbortDoc(HDC dc) {
    printing::PrinterDevice* device = printing::DeviceOf(dc);
    return device ? device->Abort() : SP_ERROR;
}

}  // namespace plat
