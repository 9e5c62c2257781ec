// Where a PDF job goes. The PDF file printer writes the file the user chose,
// TULO_PRINT_FILE, or "<title>-<n>.pdf" in the working directory; a chosen or
// named file is written beside itself under a temporary name and renamed
// over it only when the document is complete, so a failed job never destroys
// an earlier file. A CUPS job is written to a private temporary file that is
// handed to the destination and then removed.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "printing/pdf_writer.h"
#include "printing/printers.h"

namespace plat::printing {

namespace {

std::atomic<unsigned> g_tempCounter{0};

// Creates a new file next to `path` with a name no one else uses; the file
// takes the permissions a new file of the user gets.
int CreateBeside(const std::string& path, std::string& temp) {
    const std::size_t slash = path.find_last_of('/');
    const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[48];
        std::snprintf(suffix, sizeof suffix, ".%ld.%u.%lx.part", static_cast<long>(getpid()), g_tempCounter++,
                      static_cast<unsigned long>(std::time(nullptr)) ^ static_cast<unsigned long>(attempt * 7919));
        temp = dir + "." + base + suffix;
        const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

class PdfSink final : public JobSink {
  public:
    PdfSink(const Printer& printer, const PageGeometry& geometry) : printer_(printer), geometry_(geometry) {}

    ~PdfSink() override {
        // An unfinished document leaves nothing: neither its temporary file
        // nor a half-written automatic file.
        if (!done_ && !written_.empty()) unlink(written_.c_str());
    }

    bool Begin(const std::string& document) override {
        document_ = document;
        int fd = -1;
        if (printer_.kind == PrinterKind::Cups) {
            const char* tmp = std::getenv("TMPDIR");
            std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tulo-print-XXXXXX";
            fd = mkostemp(pattern.data(), O_CLOEXEC);
            written_ = pattern;
        } else {
            std::string target = printer_.output;
            if (target.empty()) {
                const char* file = std::getenv(kPrintFileVariable);
                if (file) target = file;
            }
            if (!target.empty()) {
                final_ = target;
                fd = CreateBeside(target, written_);
            } else {
                fd = CreateAutomatic(document);
                automatic_ = fd >= 0;
            }
        }
        if (fd < 0) {
            written_.clear();
            return false;
        }
        std::FILE* file = fdopen(fd, "wb");
        if (!file) {
            close(fd);
            return false;
        }
        return pdf_.Open(file, document);
    }

    bool Page(const PageRecord& page) override {
        const PageGeometry& g = geometry_;
        const double ptX = 72.0 / g.dpiX, ptY = 72.0 / g.dpiY;
        if (!pdf_.BeginPage(g.paperWidth * ptX, g.paperHeight * ptY)) return false;
        const RECT ink = page.ink();
        if (ink.right > ink.left && ink.bottom > ink.top) {
            const int w = ink.right - ink.left, h = ink.bottom - ink.top;
            if (!pdf_.BeginImage(w, h, (g.printable.left + ink.left) * ptX, (g.printable.top + ink.top) * ptY, w * ptX,
                                 h * ptY)) {
                return false;
            }
            if (!page.RenderRows(ink, 0, [&](const std::uint32_t* row) { return pdf_.ImageRow(row); })) return false;
            if (!pdf_.EndImage()) return false;
        }
        return pdf_.EndPage();
    }

    bool End() override {
        if (!pdf_.Close()) return false;
        if (printer_.kind == PrinterKind::Cups) {
            const bool sent = CupsSubmit(printer_.name, written_, document_);
            unlink(written_.c_str());
            done_ = true;
            return sent;
        }
        if (!final_.empty()) {
            if (rename(written_.c_str(), final_.c_str()) != 0) return false;
        } else if (automatic_) {
            // Tell the user where the document went.
            char cwd[4096];
            const bool known = getcwd(cwd, sizeof cwd) != nullptr;
            std::fprintf(stderr, "Printed \"%s\" to %s%s%s\n", document_.c_str(), known ? cwd : "", known ? "/" : "",
                         written_.c_str());
            std::fflush(stderr);
        }
        done_ = true;
        return true;
    }

  private:
    // "<title>-<n>.pdf" in the working directory, for the first n not taken.
    int CreateAutomatic(const std::string& document) {
        const std::string stem = SafeFileStem(document);
        for (int n = 1; n < 10000; ++n) {
            const std::string name = stem + "-" + std::to_string(n) + ".pdf";
            const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd >= 0) {
                written_ = name;
                return fd;
            }
            if (errno != EEXIST) return -1;
        }
        return -1;
    }

    Printer printer_;
    PageGeometry geometry_;
    PdfWriter pdf_;
    std::string document_;
    std::string written_;  // the file being written
    std::string final_;    // where it goes once complete ("" when written in place)
    bool automatic_ = false;
    bool done_ = false;
};

}  // namespace

std::unique_ptr<JobSink> MakePdfSink(const Printer& printer, const PageGeometry& geometry) {
    return std::make_unique<PdfSink>(printer, geometry);
}

}  // namespace plat::printing
