// Printing: the print dialog, printer device contexts and print jobs.
//
// PrintDlgA chooses a printer (the CUPS destinations and a printer that writes
// PDF files) and hands back a device context for it. Drawing on that context
// between StartPage and EndPage makes one page; EndDoc turns the pages into
// one PDF document, which goes to the CUPS destination or stays in its file.
// A printer context takes text (TextOutA) and block transfers (BitBlt,
// StretchBlt, PatBlt); its capabilities come from GetDeviceCaps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plat/types.h"

namespace plat {

// The print request. lStructSize is 66 (the packed classic layout) or
// sizeof(PRINTDLGA). hDevMode and hDevNames are movable global blocks
// (GlobalAlloc) that carry the chosen printer from one call to the next; the
// caller frees them with GlobalFree and the context in hDC with DeleteDC.
struct PRINTDLGA {
    DWORD lStructSize;
    HWND hwndOwner;
    HGLOBAL hDevMode;   // DEVMODEA
    HGLOBAL hDevNames;  // DEVNAMES followed by its strings
    HDC hDC;            // out, with PD_RETURNDC
    DWORD Flags;
    WORD nFromPage;
    WORD nToPage;
    WORD nMinPage;
    WORD nMaxPage;
    WORD nCopies;
    HINSTANCE hInstance;
    LPARAM lCustData;
    void* lpfnPrintHook;
    void* lpfnSetupHook;
    LPCSTR lpPrintTemplateName;
    LPCSTR lpSetupTemplateName;
    HGLOBAL hPrintTemplate;
    HGLOBAL hSetupTemplate;
};

constexpr DWORD PD_ALLPAGES = 0x0;
constexpr DWORD PD_SELECTION = 0x1;
constexpr DWORD PD_PAGENUMS = 0x2;
constexpr DWORD PD_NOSELECTION = 0x4;
constexpr DWORD PD_NOPAGENUMS = 0x8;
constexpr DWORD PD_RETURNDC = 0x100;
constexpr DWORD PD_RETURNIC = 0x200;
// No dialog: hDevMode and hDevNames (null on entry) receive the default printer.
constexpr DWORD PD_RETURNDEFAULT = 0x400;

// The names of the chosen printer: offsets, in characters from the start of
// the block, of three NUL-terminated strings that follow the record.
struct DEVNAMES {
    WORD wDriverOffset;  // "cups", "pdf" or "test"
    WORD wDeviceOffset;  // the printer's name
    WORD wOutputOffset;  // the PDF printer's file ("" for the default), else ""
    WORD wDefault;       // DN_DEFAULTPRN when this is the default printer
};
constexpr WORD DN_DEFAULTPRN = 0x0001;

constexpr int CCHDEVICENAME = 32;
constexpr int CCHFORMNAME = 32;

// The chosen printer's settings, as far as they are known.
struct DEVMODEA {
    char dmDeviceName[CCHDEVICENAME];
    WORD dmSpecVersion;
    WORD dmDriverVersion;
    WORD dmSize;
    WORD dmDriverExtra;
    DWORD dmFields;
    SHORT dmOrientation;  // DMORIENT_PORTRAIT
    SHORT dmPaperSize;    // DMPAPER_*, 0 for another size
    SHORT dmPaperLength;  // tenths of a millimetre
    SHORT dmPaperWidth;   // tenths of a millimetre
    SHORT dmScale;
    SHORT dmCopies;
    SHORT dmDefaultSource;
    SHORT dmPrintQuality;  // dots per inch across
    SHORT dmColor;
    SHORT dmDuplex;
    SHORT dmYResolution;  // dots per inch down
    SHORT dmTTOption;
    SHORT dmCollate;
    char dmFormName[CCHFORMNAME];
};
constexpr DWORD DM_ORIENTATION = 0x00000001;
constexpr DWORD DM_PAPERSIZE = 0x00000002;
constexpr DWORD DM_PAPERLENGTH = 0x00000004;
constexpr DWORD DM_PAPERWIDTH = 0x00000008;
constexpr DWORD DM_PRINTQUALITY = 0x00000400;
constexpr DWORD DM_YRESOLUTION = 0x00002000;
constexpr SHORT DMORIENT_PORTRAIT = 1;
constexpr SHORT DMPAPER_LETTER = 1;
constexpr SHORT DMPAPER_A4 = 9;

// A print job's description. lpszOutput, lpszDatatype and fwType are not used.
struct DOCINFOA {
    int cbSize;
    LPCSTR lpszDocName;  // the job's title
    LPCSTR lpszOutput;
    LPCSTR lpszDatatype;
    DWORD fwType;
};

constexpr int SP_ERROR = -1;

// Shows the print dialog (see PRINTDLGA), or with PD_RETURNDEFAULT answers the
// default printer without one. TRUE when a printer was chosen; FALSE when the
// user cancelled, the request was malformed or the printer cannot be reached.
//
// The default printer is the CUPS default destination, or the PDF file
// printer when CUPS has none or the environment variable TULO_PRINT_FILE names
// a file. The PDF file printer writes TULO_PRINT_FILE, the file chosen in the
// dialog, or "<document name>-<n>.pdf" in the working directory (the first n
// not taken), whose name it prints to standard error. Without a screen no
// dialog is shown: the printer kept in hDevNames (or the default) is used.
BOOL PrintDlgA(PRINTDLGA* request);

// A job on a printer context: StartDocA answers a job number above 0, or
// SP_ERROR when the job cannot start (for the PDF printer: the file cannot be
// created). Pages are drawn between StartPage and EndPage. EndDoc makes the
// document (> 0 when it was written or handed to CUPS); AbortDoc, or deleting
// the context before EndDoc, drops the job and leaves no file behind.
int StartDocA(HDC dc, const DOCINFOA* info);
int StartPage(HDC dc);
int EndPage(HDC dc);
int EndDoc(HDC dc);
int AbortDoc(HDC dc);

}  // namespace plat

namespace plat::testing {

// A printer that exists only for tests: it records what its jobs drew.
struct TestPrinter {
    std::string name;
    int dpiX = 600;
    int dpiY = 600;
    int width = 4960;  // printable area in dots (HORZRES, VERTRES)
    int height = 7015;
    int rasterCaps = 0x2A01;    // RC_BITBLT | RC_STRETCHBLT | RC_STRETCHDIB | RC_DIBTODEV
    bool failStartDoc = false;  // StartDocA answers SP_ERROR
    int bandRows = 64;          // rows per band when a page is rendered
};

// What a test printer received.
struct PrintedText {
    int x, y;  // reference point in device dots
    std::string text;
    int emHeight;  // of the font it was drawn in, in dots
};
struct PrintedBlit {
    RECT dest;  // left, top, right, bottom in device dots (not clipped)
    int srcWidth, srcHeight;
    DWORD rop;
    std::vector<std::uint32_t> source;  // the source pixels read (srcWidth x srcHeight, 0x00RRGGBB), if any
};
struct PrintedPage {
    std::vector<PrintedText> texts;
    std::vector<PrintedBlit> blits;
    RECT ink;                           // what the page's drawing may cover, in dots
    std::vector<std::uint32_t> pixels;  // the page rendered inside `ink`, 0x00RRGGBB, white paper
};
struct PrintJob {
    std::string printer;
    std::string document;
    std::vector<PrintedPage> pages;
    bool ended = false;  // EndDoc reached
};

// Offers `printers` instead of the CUPS destinations and the PDF printer;
// `defaultName` names the default ("" for none: PD_RETURNDEFAULT then fails).
// An empty list offers the real printers again.
void UseTestPrinters(const std::vector<TestPrinter>& printers, const std::string& defaultName);
// The jobs test printers received, oldest first, and forgetting them.
std::vector<PrintJob> PrintJobs();
void ResetPrintJobs();

// What a print dialog was asked: the flags and the printer it started from.
struct PrintDialogRequest {
    DWORD flags;
    std::string startPrinter;  // device name in hDevNames on entry, "" when none
};
// Headless answers to the print dialog (not to PD_RETURNDEFAULT): each dialog
// takes the oldest queued answer, a printer's name or cancel. With nothing
// queued it answers the printer it started from.
void QueuePrintDialogChoice(const std::string& printer);
void QueuePrintDialogCancel();
// Drops queued answers and recorded requests.
void ResetPrintDialogs();
std::vector<PrintDialogRequest> PrintDialogRequests();

}  // namespace plat::testing
