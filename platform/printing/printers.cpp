// Which printers exist and what their pages are: the CUPS destinations, the
// PDF file printer (the default when CUPS has none, or when TULO_PRINT_FILE
// names a file), or the test printers when tests installed some; the sheet
// of the user's locale; file names made from job titles.
#include "printing/printers.h"

#include <langinfo.h>
#include <locale.h>

#include <cmath>
#include <cstdlib>

namespace plat::printing {

namespace {

constexpr int kPdfDpi = 600;
constexpr int kPrinterCaps = 0x2A01;  // RC_BITBLT | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB

bool PrintFileSet() {
    const char* file = std::getenv(kPrintFileVariable);
    return file && *file;
}

Printer PdfPrinter(bool isDefault) {
    Printer p;
    p.kind = PrinterKind::Pdf;
    p.name = kPdfPrinterName;
    p.isDefault = isDefault;
    return p;
}

int ToDots(long long hundredthsOfMm, int dpi, bool roundUp) {
    const long long scaled = hundredthsOfMm * dpi;
    return static_cast<int>(roundUp ? (scaled + 2539) / 2540 : scaled / 2540);
}

}  // namespace

PageGeometry SheetGeometry(int dpiX, int dpiY, int width, int height, int left, int top, int right, int bottom) {
    PageGeometry g;
    g.dpiX = dpiX;
    g.dpiY = dpiY;
    g.paperWidth = ToDots(width, dpiX, false);
    g.paperHeight = ToDots(height, dpiY, false);
    // Whole dots inside the margins.
    g.printable = RECT{ToDots(std::max(left, 0), dpiX, true), ToDots(std::max(top, 0), dpiY, true),
                       g.paperWidth - ToDots(std::max(right, 0), dpiX, true),
                       g.paperHeight - ToDots(std::max(bottom, 0), dpiY, true)};
    if (g.printable.right < g.printable.left) g.printable.right = g.printable.left;
    if (g.printable.bottom < g.printable.top) g.printable.bottom = g.printable.top;
    g.rasterCaps = kPrinterCaps;
    if (std::abs(width - 21000) <= 100 && std::abs(height - 29700) <= 100) g.paperSize = DMPAPER_A4;
    if (std::abs(width - 21590) <= 100 && std::abs(height - 27940) <= 100) g.paperSize = DMPAPER_LETTER;
    return g;
}

PageGeometry LocalePaper(int dpiX, int dpiY) {
    // The paper of the user's locale (LC_PAPER as the environment sets it,
    // whatever the program did with its own locale): Letter where the locale
    // says so, A4 everywhere else.
    int widthMm = 210, heightMm = 297;
#ifdef LC_PAPER_MASK  // a glibc locale category; other C libraries say nothing of paper
    if (locale_t paper = newlocale(LC_PAPER_MASK, "", static_cast<locale_t>(0))) {
        // These two items are numbers handed back in the pointer itself.
        const auto h = reinterpret_cast<std::uintptr_t>(nl_langinfo_l(_NL_PAPER_HEIGHT, paper));
        const auto w = reinterpret_cast<std::uintptr_t>(nl_langinfo_l(_NL_PAPER_WIDTH, paper));
        if (static_cast<unsigned>(w) == 216 && static_cast<unsigned>(h) == 279) {
            widthMm = 216;
            heightMm = 279;
        }
        freelocale(paper);
    }
#endif
    if (widthMm == 216) return SheetGeometry(dpiX, dpiY, 21590, 27940, 0, 0, 0, 0);
    return SheetGeometry(dpiX, dpiY, widthMm * 100, heightMm * 100, 0, 0, 0, 0);
}

std::vector<Printer> ListPrinters() {
    if (TestPrintersActive()) return TestPrinterList();
    std::vector<Printer> printers;
    std::string defaultName;
    const std::vector<std::string> names = CupsDestinations(defaultName);
    const bool pdfDefault = PrintFileSet() || defaultName.empty();
    for (const std::string& name : names) {
        Printer p;
        p.kind = PrinterKind::Cups;
        p.name = name;
        p.isDefault = !pdfDefault && name == defaultName;
        printers.push_back(p);
    }
    printers.push_back(PdfPrinter(pdfDefault));
    return printers;
}

std::optional<Printer> DefaultPrinter() {
    if (TestPrintersActive()) return TestPrinterDefault();
    if (PrintFileSet()) return PdfPrinter(true);
    std::string defaultName;
    CupsDestinations(defaultName);
    if (defaultName.empty()) return PdfPrinter(true);
    Printer p;
    p.kind = PrinterKind::Cups;
    p.name = defaultName;
    p.isDefault = true;
    return p;
}

bool Geometry(const Printer& printer, PageGeometry& geometry) {
    switch (printer.kind) {
        case PrinterKind::Pdf:
            geometry = LocalePaper(kPdfDpi, kPdfDpi);
            return true;
        case PrinterKind::Cups:
            return CupsGeometry(printer.name, geometry);
        case PrinterKind::Test: {
            int bandRows;
            bool failStart;
            return TestPrinterGeometry(printer.name, geometry, bandRows, failStart);
        }
    }
    return false;
}

std::string SafeFileStem(const std::string& title) {
    std::string stem;
    for (unsigned char c : title) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
                          c == '.' || c == '_' || c == '-';
        stem += keep ? static_cast<char>(c) : '_';
        if (stem.size() >= 80) break;
    }
    // No hidden files, nothing that reads as an option, no stray spaces.
    const std::size_t first = stem.find_first_not_of(" .-");
    stem = first == std::string::npos ? std::string() : stem.substr(first);
    while (!stem.empty() && (stem.back() == ' ' || stem.back() == '.')) stem.pop_back();
    return stem.empty() ? "print" : stem;
}

}  // namespace plat::printing
