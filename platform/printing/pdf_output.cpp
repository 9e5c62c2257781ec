// Where a PDF job goes. The PDF file printer writes the file the user chose,
// TULO_PRINT_FILE, or "<title>-<n>.pdf" in the working directory. The pages
// are written to a private temporary file as they come; when the document is
// complete WriteFileSafely copies it to the chosen file, so a failed job never
// destroys an earlier file and a device named as the file (/dev/null) gets
// the bytes and stays a device. A file that cannot be written is said on
// standard error, once per job, besides the job's failure. A CUPS job is
// written to a private temporary file that is handed to the destination and
// then removed.
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "plat/kernel.h"
#include "printing/pdf_writer.h"
#include "printing/printers.h"

namespace plat::printing {

namespace {

// A private temporary file: named (for CUPS, which reads it by name) or
// already removed from its directory (named is then left empty).
int CreatePrivate(std::string* named) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tulo-print-XXXXXX";
    const int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    if (named) {
        *named = pattern;
    } else {
        unlink(pattern.c_str());
    }
    return fd;
}

// Copies everything of `fd` from its start into `out`.
bool CopyAll(int fd, std::FILE* out) {
    if (lseek(fd, 0, SEEK_SET) != 0) return false;
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        if (std::fwrite(buffer, 1, static_cast<std::size_t>(n), out) != static_cast<std::size_t>(n)) return false;
    }
}

// Whether a document could be written to `target`, asked before the job
// starts so that a name that cannot work fails the job at once: a device or
// FIFO is tried when the document is complete; for a file (or none yet) its
// directory must exist and take new files.
bool CanWrite(const std::string& target, DWORD* error) {
    struct stat st;
    std::string dir;
    if (::stat(target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode) || S_ISSOCK(st.st_mode)) {
            *error = ERROR_ACCESS_DENIED;
            return false;
        }
        if (!S_ISREG(st.st_mode)) return true;
        char real[PATH_MAX];
        dir = ::realpath(target.c_str(), real) != nullptr ? real : target;
    } else {
        dir = target;
    }
    const std::size_t slash = dir.find_last_of('/');
    dir = slash == std::string::npos ? "." : slash == 0 ? "/" : dir.substr(0, slash);
    if (::access(dir.c_str(), W_OK | X_OK) == 0) return true;
    *error = errno == EACCES || errno == EROFS ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND;
    return false;
}

// The system's text for `error`, without its line break.
std::string ErrorText(DWORD error) {
    char text[256] = {};
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                                   sizeof text, nullptr);
    std::string result(text, n);
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r')) result.pop_back();
    return result.empty() ? "error " + std::to_string(error) : result;
}

class PdfSink final : public JobSink {
  public:
    PdfSink(const Printer& printer, const PageGeometry& geometry) : printer_(printer), geometry_(geometry) {}

    ~PdfSink() override {
        // An unfinished document leaves nothing: neither its temporary file
        // nor the automatic file's reserved name.
        if (!done_ && !reserved_.empty()) unlink(reserved_.c_str());
        if (!done_ && !cupsFile_.empty()) unlink(cupsFile_.c_str());
        if (!copyName_.empty()) unlink(copyName_.c_str());
        if (copy_ >= 0) close(copy_);
    }

    bool Begin(const std::string& document) override {
        document_ = document;
        if (printer_.kind != PrinterKind::Cups) {
            target_ = printer_.output;
            if (target_.empty()) {
                const char* file = std::getenv(kPrintFileVariable);
                if (file) target_ = file;
            }
            // An automatic name is taken now, so that no other job takes it.
            if (target_.empty() && !ReserveAutomatic(document)) {
                Report(GetLastError());
                return false;
            }
            DWORD error = NO_ERROR;
            if (!CanWrite(target_, &error)) {
                Report(error);
                return false;
            }
        }
#ifdef __EMSCRIPTEN__
        // The browser's file system duplicates a descriptor by opening its
        // file's name again: the document's file keeps its name until the job
        // is over, or the copy would be a new, empty file.
        std::string* named = printer_.kind == PrinterKind::Cups ? &cupsFile_ : &copyName_;
#else
        std::string* named = printer_.kind == PrinterKind::Cups ? &cupsFile_ : nullptr;
#endif
        const int fd = CreatePrivate(named);
        if (fd >= 0 && printer_.kind != PrinterKind::Cups) copy_ = fcntl(fd, F_DUPFD_CLOEXEC, 0);
        std::FILE* file = fd >= 0 ? fdopen(fd, "wb") : nullptr;
        if (file == nullptr || (printer_.kind != PrinterKind::Cups && copy_ < 0)) {
            if (file) {
                std::fclose(file);
            } else if (fd >= 0) {
                close(fd);
            }
            if (printer_.kind != PrinterKind::Cups) Report(ERROR_WRITE_FAULT);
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
        if (!pdf_.Close()) {
            if (printer_.kind != PrinterKind::Cups) Report(ERROR_WRITE_FAULT);
            return false;
        }
        if (printer_.kind == PrinterKind::Cups) {
            const bool sent = CupsSubmit(printer_.name, cupsFile_, document_);
            unlink(cupsFile_.c_str());
            done_ = true;
            return sent;
        }
        if (!WriteFileSafely(target_.c_str(), [this](std::FILE* out) { return CopyAll(copy_, out); })) {
            Report(GetLastError());
            return false;
        }
        done_ = true;
        if (!reserved_.empty()) {
            // Tell the user where the document went.
            char cwd[4096];
            const bool known = getcwd(cwd, sizeof cwd) != nullptr;
            std::fprintf(stderr, "Printed \"%s\" to %s%s%s\n", document_.c_str(), known ? cwd : "", known ? "/" : "",
                         target_.c_str());
            std::fflush(stderr);
        }
        return true;
    }

  private:
    // Takes "<title>-<n>.pdf" in the working directory, for the first n not
    // taken, as an empty file the finished document then replaces.
    bool ReserveAutomatic(const std::string& document) {
        const std::string stem = SafeFileStem(document);
        for (int n = 1; n < 10000; ++n) {
            const std::string name = stem + "-" + std::to_string(n) + ".pdf";
            const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd >= 0) {
                close(fd);
                reserved_ = target_ = name;
                return true;
            }
            if (errno != EEXIST) {
                target_ = name;
                SetLastError(errno == EACCES || errno == EROFS ? ERROR_ACCESS_DENIED : ERROR_WRITE_FAULT);
                return false;
            }
        }
        SetLastError(ERROR_FILE_EXISTS);
        return false;
    }

    // Says on standard error that the job's file could not be written.
    void Report(DWORD error) const {
        std::fprintf(stderr, "tulo: could not print \"%s\" to %s: %s\n", document_.c_str(),
                     target_.empty() ? "a file" : target_.c_str(), ErrorText(error).c_str());
        std::fflush(stderr);
    }

    Printer printer_;
    PageGeometry geometry_;
    PdfWriter pdf_;
    std::string document_;
    std::string target_;    // the file the document goes to
    std::string reserved_;  // the automatic name taken for it ("" when chosen)
    std::string cupsFile_;  // the file a CUPS job is handed over in
    std::string copyName_;  // the document's own file while it has a name (browser build)
    int copy_ = -1;         // the private file again, to read the finished document from
    bool done_ = false;
};

}  // namespace

std::unique_ptr<JobSink> MakePdfSink(const Printer& printer, const PageGeometry& geometry) {
    return std::make_unique<PdfSink>(printer, geometry);
}

}  // namespace plat::printing
