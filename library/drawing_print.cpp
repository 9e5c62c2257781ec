// Printing a rectangle of a page on one sheet: printimage, and the print
// dialog record that keeps the chosen printer for the whole run.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "image_internal.h"
#include "plat/gdi.h"
#include "plat/kernel.h"
#include "plat/printing.h"
#include "print_internal.h"
#include "wintulo_internal.h"

using namespace plat;

namespace {

// The printer and its settings: empty until the first print primes it with
// the default printer, then whatever the user chose last, for every window.
PRINTDLGA pd_Printer{};

// One print at a time: a second window's print waits for the first; a print
// asked for from inside this thread's own print dialog is not started.
std::mutex& PrintMutex() {
    static auto* m = new std::mutex;  // never destroyed: a window thread may print while the program exits
    return *m;
}
thread_local bool tl_printing = false;

// A device coordinate from a value in dots: truncated toward zero; a value
// that is not a number gives 0 and one beyond int the nearest int.
int Dots(double v) {
    if (!(v == v)) return 0;
    if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(v);
}

}  // namespace

void TULO__ForgetPrinter() {
    std::lock_guard<std::mutex> serial(PrintMutex());
    if (pd_Printer.hDevMode) GlobalFree(pd_Printer.hDevMode);
    if (pd_Printer.hDevNames) GlobalFree(pd_Printer.hDevNames);
    if (pd_Printer.hDC) DeleteDC(pd_Printer.hDC);
    pd_Printer = PRINTDLGA{};
}

void printimage(const char* title, double width_in, double left_in, double top_in, int left, int top, int right,
                int bottom, bool active, tulo_hwnd handle) {
    if (tl_printing) return;
    std::lock_guard<std::mutex> serial(PrintMutex());
    tl_printing = true;
    struct Reset {
        ~Reset() { tl_printing = false; }
    } reset;

    // 1-2. The default printer on first use, then the print dialog from the kept choice.
    if (!pd_Printer.hDevMode && !pd_Printer.hDevNames) {
        pd_Printer = PRINTDLGA{};
        pd_Printer.lStructSize = 66;
        pd_Printer.Flags = PD_RETURNDEFAULT;
        if (!PrintDlgA(&pd_Printer)) return;
        pd_Printer.Flags &= ~PD_RETURNDEFAULT;
    }
    pd_Printer.Flags |= PD_RETURNDC;
    if (!PrintDlgA(&pd_Printer)) return;
    // Each dialog makes a new printer context; this call releases its own, last.
    struct OwnedPrinter {
        HDC dc;
        ~OwnedPrinter() {
            if (dc) DeleteDC(dc);
        }
    } owned{pd_Printer.hDC};
    pd_Printer.hDC = nullptr;
    HDC printer = owned.dc;

    // 3-4. The window and its page, under the window's lock.
    WindowData* wd = TULO__GetWindowDataPtr(reinterpret_cast<HWND>(handle));
    if (!wd) return;
    tulo::Frame frame(wd);
    if (!frame) return;
    HDC page = frame.page(active ? wd->activePage : wd->visualPage);

    // 5-6. The rectangle, clamped to the window, copied out of the page; a
    // copy that cannot be made prints nothing.
    left = tulo::ClampToWindow(left, wd->width);
    right = tulo::ClampToWindow(right, wd->width);
    top = tulo::ClampToWindow(top, wd->height);
    bottom = tulo::ClampToWindow(bottom, wd->height);
    const int w = std::abs(right - left) + 1;
    const int h = std::abs(bottom - top) + 1;
    tulo::Scratch scratch(page, w, h);
    if (!scratch) {
        wd->errorCode = grIOerror;
        return;
    }
    const POINT corner = tulo::PageCorner(page, left, top);
    BitBlt(scratch.dc, 0, 0, w, h, page, corner.x, corner.y, SRCCOPY);

    // 7. Printer dots per picture pixel, the same distance across and down.
    const double dpiX = GetDeviceCaps(printer, LOGPIXELSX);
    const double dpiY = GetDeviceCaps(printer, LOGPIXELSY);
    const double sx = dpiX * width_in / w;
    const double sy = dpiY * sx / dpiX;

    // 8-12. The job: heading, picture, one page.
    // A job that does not reach its printer or file leaves grIOerror for
    // graphresult.
    DOCINFOA info{20, "Windows TULO", nullptr, nullptr, 0};
    bool printed = false;
    if (StartDocA(printer, &info) > 0) {
        StartPage(printer);
        const char* heading = title ? title : wd->title.c_str();
        const std::size_t length = std::strlen(heading);
        if (length > 0) {
            TextOutA(printer, Dots(dpiX * left_in), Dots(dpiY * top_in), heading, static_cast<int>(length));
            top_in += 0.25;
        }
        if (GetDeviceCaps(printer, RASTERCAPS) & RC_BITBLT) {
            const int printedWidth = Dots(w * sx), printedHeight = Dots(h * sy);
            // A width that is not positive prints no picture rather than a mirrored one.
            if (printedWidth > 0 && printedHeight > 0) {
                StretchBlt(printer, Dots(dpiX * left_in), Dots(dpiY * top_in), printedWidth, printedHeight, scratch.dc,
                           0, 0, w, h, SRCCOPY);
            }
        }
        const bool paged = EndPage(printer) > 0;
        printed = EndDoc(printer) > 0 && paged;
    }
    if (!printed) wd->errorCode = grIOerror;

    // 13. Unlock; the scratch copy and then the printer context go on return.
    frame.Unlock();
}
