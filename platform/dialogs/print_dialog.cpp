// The print dialog, PrintDlgA: the default printer without a dialog, or the
// choice of a printer in a small dialog of our own (the CUPS destinations,
// the PDF file printer and "Save as PDF file..." with the save dialog), kept in
// the request's DEVNAMES and DEVMODE blocks for the next call. Without a
// screen no dialog is shown: the kept printer is used, or the answer tests
// queued (plat/printing.h).
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>

#include "display/display.h"
#include "plat/dialogs.h"
#include "plat/kernel.h"
#include "plat/printing.h"
#include "plat/windowing.h"
#include "printing/printers.h"
#include "windowing/list_popup.h"

namespace plat {

namespace {

using printing::Printer;
using printing::PrinterKind;

constexpr DWORD kClassicSize = 66;

struct HeadlessAnswers {
    std::mutex lock;
    std::deque<std::optional<std::string>> answers;  // nullopt: cancel
    std::vector<testing::PrintDialogRequest> requests;
};

HeadlessAnswers& Answers() {
    static auto* answers = new HeadlessAnswers;  // never destroyed: a dialog may be answered during exit
    return *answers;
}

const char* DriverOf(PrinterKind kind) {
    switch (kind) {
        case PrinterKind::Cups:
            return "cups";
        case PrinterKind::Test:
            return "test";
        case PrinterKind::Pdf:
            break;
    }
    return "pdf";
}

// A block of at least `size` bytes: `block` itself when it is big enough,
// else a new one (the old one freed).
HGLOBAL Reuse(HGLOBAL block, std::size_t size) {
    if (block && GlobalSize(block) >= size) return block;
    if (block) GlobalFree(block);
    return GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
}

bool StoreNames(PRINTDLGA* request, const Printer& printer) {
    const char* driver = DriverOf(printer.kind);
    const std::size_t driverLen = std::strlen(driver) + 1;
    const std::size_t deviceLen = printer.name.size() + 1;
    const std::size_t outputLen = printer.output.size() + 1;
    const std::size_t size = sizeof(DEVNAMES) + driverLen + deviceLen + outputLen;
    if (size > 0xFFFF) return false;  // offsets are 16-bit
    HGLOBAL block = Reuse(request->hDevNames, size);
    request->hDevNames = block;
    auto* bytes = static_cast<char*>(block ? GlobalLock(block) : nullptr);
    if (!bytes) return false;
    std::memset(bytes, 0, GlobalSize(block));
    DEVNAMES names{};
    names.wDriverOffset = sizeof(DEVNAMES);
    names.wDeviceOffset = static_cast<WORD>(names.wDriverOffset + driverLen);
    names.wOutputOffset = static_cast<WORD>(names.wDeviceOffset + deviceLen);
    names.wDefault = printer.isDefault ? DN_DEFAULTPRN : 0;
    std::memcpy(bytes, &names, sizeof names);
    std::memcpy(bytes + names.wDriverOffset, driver, driverLen);
    std::memcpy(bytes + names.wDeviceOffset, printer.name.c_str(), deviceLen);
    std::memcpy(bytes + names.wOutputOffset, printer.output.c_str(), outputLen);
    GlobalUnlock(block);
    return true;
}

bool StoreMode(PRINTDLGA* request, const Printer& printer, const printing::PageGeometry& g) {
    HGLOBAL block = Reuse(request->hDevMode, sizeof(DEVMODEA));
    request->hDevMode = block;
    auto* mode = static_cast<DEVMODEA*>(block ? GlobalLock(block) : nullptr);
    if (!mode) return false;
    *mode = DEVMODEA{};
    std::strncpy(mode->dmDeviceName, printer.name.c_str(), CCHDEVICENAME - 1);
    mode->dmSpecVersion = 0x0401;
    mode->dmSize = sizeof(DEVMODEA);
    mode->dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_PRINTQUALITY | DM_YRESOLUTION;
    mode->dmOrientation = DMORIENT_PORTRAIT;
    mode->dmPaperSize = g.paperSize;
    mode->dmPaperWidth = static_cast<SHORT>(g.dpiX > 0 ? g.paperWidth * 254LL / g.dpiX : 0);
    mode->dmPaperLength = static_cast<SHORT>(g.dpiY > 0 ? g.paperHeight * 254LL / g.dpiY : 0);
    mode->dmScale = 100;
    mode->dmCopies = 1;
    mode->dmPrintQuality = static_cast<SHORT>(g.dpiX);
    mode->dmYResolution = static_cast<SHORT>(g.dpiY);
    GlobalUnlock(block);
    return true;
}

// The printer the request's DEVNAMES names, if it names one.
std::optional<Printer> KeptPrinter(const PRINTDLGA* request) {
    if (!request->hDevNames) return std::nullopt;
    const std::size_t size = GlobalSize(request->hDevNames);
    const auto* bytes = static_cast<const char*>(GlobalLock(request->hDevNames));
    if (!bytes) return std::nullopt;
    std::optional<Printer> kept;
    DEVNAMES names{};
    if (size >= sizeof names) {
        std::memcpy(&names, bytes, sizeof names);
        auto text = [&](WORD offset) {
            return offset < size ? std::string(bytes + offset, strnlen(bytes + offset, size - offset)) : std::string();
        };
        Printer p;
        const std::string driver = text(names.wDriverOffset);
        p.kind = driver == "cups" ? PrinterKind::Cups : driver == "test" ? PrinterKind::Test : PrinterKind::Pdf;
        p.name = text(names.wDeviceOffset);
        p.output = text(names.wOutputOffset);
        p.isDefault = (names.wDefault & DN_DEFAULTPRN) != 0;
        if (!p.name.empty()) kept = p;
    }
    GlobalUnlock(request->hDevNames);
    return kept;
}

std::optional<Printer> FindByName(const std::string& name) {
    for (const Printer& p : printing::ListPrinters()) {
        if (p.name == name) return p;
    }
    return std::nullopt;
}

// Where the PDF printer's entry writes, for its label.
std::string PdfTarget(const Printer& kept) {
    if (kept.kind == PrinterKind::Pdf && !kept.output.empty()) return kept.output;
    const char* file = std::getenv(printing::kPrintFileVariable);
    return file && *file ? file : std::string();
}

// Asks for a PDF file's name with the save dialog; empty when cancelled.
std::string AskPdfFile(const std::string& initial) {
    char path[4096] = {};
    std::strncpy(path, initial.c_str(), sizeof path - 1);
    OPENFILENAMEA ofn{};
    ofn.lStructSize = 88;
    ofn.lpstrFilter = "PDF files (*.pdf)\0*.pdf\0All files\0*\0";
    ofn.lpstrFile = path;
    ofn.nMaxFile = sizeof path;
    ofn.lpstrTitle = "Save as PDF file";
    ofn.lpstrDefExt = "pdf";
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOREADONLYRETURN;
    return GetSaveFileNameA(&ofn) ? std::string(path) : std::string();
}

// The dialog on the screen: the printers, then "Save as PDF file...", then
// Cancel. Answers the chosen printer, or nothing when cancelled.
std::optional<Printer> ShowDialog(const Printer& kept) {
    std::vector<Printer> printers = printing::ListPrinters();
    for (;;) {
        win::ListPopup popup;
        popup.caption = "Print";
        popup.heading = "Print on:";
        popup.centred = true;
        for (const Printer& p : printers) {
            std::string label = p.name;
            if (p.kind == PrinterKind::Pdf) {
                const std::string target = PdfTarget(kept);
                label = target.empty() ? "PDF file in the working folder" : "PDF file: " + target;
            }
            if (p.isDefault) label += " (default)";
            popup.items.push_back(win::ListItem{label});
            if (p.name == kept.name && p.kind == kept.kind) popup.initial = static_cast<int>(popup.items.size()) - 1;
        }
        const int saveAs = static_cast<int>(popup.items.size());
        popup.items.push_back(win::ListItem{"Save as PDF file..."});
        popup.items.push_back(win::ListItem{{}, true});
        const int cancel = static_cast<int>(popup.items.size());
        popup.items.push_back(win::ListItem{"Cancel"});
        if (popup.initial < 0) popup.initial = 0;

        const int choice = win::RunListPopup(popup);
        if (choice < 0 || choice == cancel) return std::nullopt;
        if (choice < saveAs) {
            Printer chosen = printers[static_cast<std::size_t>(choice)];
            if (chosen.kind == PrinterKind::Pdf) chosen.output = PdfTarget(kept);
            return chosen;
        }
        const std::string path = AskPdfFile(PdfTarget(kept).empty() ? "print.pdf" : PdfTarget(kept));
        if (path.empty()) continue;  // back to the list
        Printer file;
        file.kind = PrinterKind::Pdf;
        file.name = printing::kPdfPrinterName;
        file.output = path;
        return file;
    }
}

// Makes the request's answer: the names, the settings and, when asked for, a
// device context for `printer`.
BOOL Answer(PRINTDLGA* request, const Printer& printer) {
    printing::PageGeometry geometry;
    if (!printing::Geometry(printer, geometry)) return FALSE;  // the printer is gone
    if (!StoreNames(request, printer) || !StoreMode(request, printer, geometry)) return FALSE;
    if (request->Flags & PD_RETURNDC) {
        request->hDC = printing::CreatePrinterDC(printer, geometry);
        if (!request->hDC) return FALSE;
    }
    return TRUE;
}

}  // namespace

BOOL PrintDlgA(PRINTDLGA* request) {
    if (!request || (request->lStructSize != kClassicSize && request->lStructSize != sizeof(PRINTDLGA))) return FALSE;
    if (request->Flags & PD_RETURNDEFAULT) {
        // Only for a request that holds no printer yet.
        if (request->hDevMode || request->hDevNames) return FALSE;
        const std::optional<Printer> printer = printing::DefaultPrinter();
        if (printer && Answer(request, *printer)) return TRUE;
        // Nothing half-made stays in the request: it still holds no printer.
        if (request->hDevNames) GlobalFree(request->hDevNames);
        if (request->hDevMode) GlobalFree(request->hDevMode);
        request->hDevNames = request->hDevMode = nullptr;
        return FALSE;
    }

    std::optional<Printer> start = KeptPrinter(request);
    if (!start) start = printing::DefaultPrinter();
    std::optional<Printer> chosen;
    if (display::HeadlessChosen()) {
        std::optional<std::optional<std::string>> answer;
        {
            auto& headless = Answers();
            std::lock_guard<std::mutex> guard(headless.lock);
            headless.requests.push_back({request->Flags, start ? start->name : std::string()});
            if (!headless.answers.empty()) {
                answer = std::move(headless.answers.front());
                headless.answers.pop_front();
            }
        }
        if (answer && !*answer) return FALSE;  // cancelled
        chosen = answer ? FindByName(**answer) : start;
    } else {
        // The keyboard goes back where it was, whatever dialogs took it meanwhile.
        const HWND focused = display::Current().FocusedNative();
        chosen = ShowDialog(start ? *start : Printer{});
        if (focused && IsWindow(focused)) display::Current().FocusNative(focused);
    }
    if (!chosen) return FALSE;
    return Answer(request, *chosen);
}

}  // namespace plat

namespace plat::testing {

void QueuePrintDialogChoice(const std::string& printer) {
    auto& headless = Answers();
    std::lock_guard<std::mutex> guard(headless.lock);
    headless.answers.emplace_back(printer);
}

void QueuePrintDialogCancel() {
    auto& headless = Answers();
    std::lock_guard<std::mutex> guard(headless.lock);
    headless.answers.emplace_back(std::nullopt);
}

void ResetPrintDialogs() {
    auto& headless = Answers();
    std::lock_guard<std::mutex> guard(headless.lock);
    headless.answers.clear();
    headless.requests.clear();
}

std::vector<PrintDialogRequest> PrintDialogRequests() {
    auto& headless = Answers();
    std::lock_guard<std::mutex> guard(headless.lock);
    return headless.requests;
}

}  // namespace plat::testing
