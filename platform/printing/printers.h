// The printers the print dialog offers and what a device context for each
// needs: the CUPS destinations, the printer that writes PDF files, and the
// printers tests install instead of both.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plat/printing.h"
#include "printing/page.h"

namespace plat::printing {

enum class PrinterKind { Pdf, Cups, Test };

// A printer as DEVNAMES names it.
struct Printer {
    PrinterKind kind = PrinterKind::Pdf;
    std::string name;    // CUPS destination ("name" or "name/instance"), test printer, or kPdfPrinterName
    std::string output;  // PDF printer: the file; empty: TULO_PRINT_FILE, else an automatic name
    bool isDefault = false;
};

inline constexpr const char* kPdfPrinterName = "PDF file";
inline constexpr const char* kPrintFileVariable = "TULO_PRINT_FILE";

// A printer's page: its resolution, the sheet and the part of it that can be
// printed, all in dots.
struct PageGeometry {
    int dpiX = 600;
    int dpiY = 600;
    int paperWidth = 0;
    int paperHeight = 0;
    RECT printable{0, 0, 0, 0};  // inside the sheet
    int rasterCaps = 0;
    SHORT paperSize = 0;  // DMPAPER_A4, DMPAPER_LETTER or 0
};

// Where a job's pages go. Deleting a sink before End leaves nothing behind.
class JobSink {
  public:
    virtual ~JobSink() = default;
    virtual bool Begin(const std::string& document) = 0;
    virtual bool Page(const PageRecord& page) = 0;
    virtual bool End() = 0;
};

// The printers to offer, the default first among them when there is one.
std::vector<Printer> ListPrinters();
// The default printer, if any.
std::optional<Printer> DefaultPrinter();
// The page of `printer`; false when the printer cannot be reached.
bool Geometry(const Printer& printer, PageGeometry& geometry);
// A device context printing on `printer` with `geometry`; null on failure.
HDC CreatePrinterDC(const Printer& printer, const PageGeometry& geometry);

// The sheet the user's locale prints on (A4, or Letter where the locale says
// so), at `dpiX` x `dpiY`, all of it printable.
PageGeometry LocalePaper(int dpiX, int dpiY);
// The sheet of width x height hundredths of a millimetre with its margins.
PageGeometry SheetGeometry(int dpiX, int dpiY, int width, int height, int left, int top, int right, int bottom);

// A file name made from a job's title: letters, digits and " ._-" kept, other
// bytes replaced by '_', no leading dot, dash or space, at most 80 bytes;
// "print" when nothing is left. Never reaches a shell; it only names a file.
std::string SafeFileStem(const std::string& title);

// The PDF file printer and the CUPS destinations (pdf_output.cpp, cups.cpp).
std::unique_ptr<JobSink> MakePdfSink(const Printer& printer, const PageGeometry& geometry);
std::vector<std::string> CupsDestinations(std::string& defaultName);
bool CupsGeometry(const std::string& name, PageGeometry& geometry);
bool CupsSubmit(const std::string& name, const std::string& file, const std::string& title);

// Test printers (test_printers.cpp): active while tests installed some.
bool TestPrintersActive();
std::vector<Printer> TestPrinterList();
std::optional<Printer> TestPrinterDefault();
bool TestPrinterGeometry(const std::string& name, PageGeometry& geometry, int& bandRows, bool& failStart);
std::unique_ptr<JobSink> MakeTestSink(const std::string& name, int bandRows, bool failStart);

}  // namespace plat::printing
