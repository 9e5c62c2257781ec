// The PDF writer (see pdf_writer.h).
#include "printing/pdf_writer.h"

#include <algorithm>
#include <cstdarg>
#include <cstdlib>

namespace plat::printing {

namespace {

// Object ids start at 1 and equal the index in offsets_ plus one. Open reserves these three first
// and in this order, so NewObject hands them out as 1, 2 and 3.
constexpr int kCatalogId = 1;
constexpr int kPagesId = 2;
constexpr int kInfoId = 3;

// A text string for the document information: UTF-16BE with its byte-order
// mark, written in hex so that no byte of the title needs escaping.
std::string TextString(const std::string& text) {
    // Decodes the title as UTF-8 into code points. Any byte that does not start a well-formed
    // sequence counts as one Latin-1 code point, so every input produces output.
    std::vector<unsigned> codes;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned lead = p[i];
        // The lead byte gives the length, e.g. 0xE2 gives 3. Stray continuation bytes (0x80 to
        // 0xBF) get length 1 and then fail the check below.
        std::size_t len = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        unsigned code = lead;
        // Leads 0xC0, 0xC1 and 0xF5 and above are rejected at once, as is a sequence that would
        // run past the end of the string.
        bool valid = lead < 0x80 || (lead >= 0xC2 && lead < 0xF5 && i + len <= n);
        if (valid && len > 1) {
            // Keeps only the payload bits of the lead. For "é" (C3 A9) the lead gives C3 & 0x1F =
            // 3, and the loop then makes (3 << 6) | 0x29 = 0xE9.
            code = lead & (0xFFu >> (len + 1));
            for (std::size_t k = 1; k < len && valid; ++k) {
                valid = (p[i + k] & 0xC0) == 0x80;
                code = (code << 6) | (p[i + k] & 0x3F);
            }
            // Rejects surrogates, values above U+10FFFF and overlong forms. For example, E0 80 80
            // decodes to 0, which is below the 3-byte minimum of 0x800.
            valid = valid && code <= 0x10FFFF && !(code >= 0xD800 && code < 0xE000) &&
                    code >= (len == 2   ? 0x80u
                             : len == 3 ? 0x800u
                                        : 0x10000u);
        }
        // Only the lead byte is used up, so the bytes after it are decoded afresh as new
        // sequences.
        if (!valid) {
            code = lead;  // not UTF-8: the byte is a Latin-1 character
            len = 1;
        }
        codes.push_back(code);
        i += len;
    }
    std::string out = "<FEFF";
    char buffer[16];
    for (unsigned code : codes) {
        // Code points above the BMP become a surrogate pair. U+1F600 gives 0xF600 after the
        // subtraction, so the pair is D800 + 0x3D = D83D and DC00 + 0x200 = DE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            std::snprintf(buffer, sizeof buffer, "%04X%04X", 0xD800 + (code >> 10), 0xDC00 + (code & 0x3FF));
        } else {
            std::snprintf(buffer, sizeof buffer, "%04X", code);
        }
        out += buffer;
    }
    return out + ">";
}

// Reads each filtered byte as a signed difference, so 0xFF (-1) costs 1, the same as 0x01. Each
// byte adds at most 128.
int Cost(const std::uint8_t* row, std::size_t n) {
    int sum = 0;
    for (std::size_t i = 0; i < n; ++i) sum += std::abs(static_cast<int>(static_cast<std::int8_t>(row[i])));
    return sum;
}

}  // namespace

// Frees a deflate stream that is still open. If Close was never called, the file is closed with no
// cross-reference table or trailer.
PdfWriter::~PdfWriter() {
    if (zsOpen_) deflateEnd(&zs_);
    if (file_) std::fclose(file_);
}

// The new entry stays at -1 until BeginObject records an offset for it. Close fails the document
// if any entry is still -1.
int PdfWriter::NewObject() {
    offsets_.push_back(-1);
    return static_cast<int>(offsets_.size());
}

// Must be called before the object's first byte, because it stores the current byte offset for the
// cross-reference table.
void PdfWriter::BeginObject(int id) {
    offsets_[static_cast<std::size_t>(id - 1)] = offset_;
    Print("%d 0 obj\n", id);
}

// Once a write fails, ok_ stays false and later writes are skipped. Callers can therefore issue a
// run of writes and check the result once.
bool PdfWriter::Write(const void* data, std::size_t size) {
    if (!ok_) return false;
    if (size > 0 && std::fwrite(data, 1, size, file_) != size) ok_ = false;
    offset_ += static_cast<long long>(size);
    return ok_;
}

// A result that would not fit the 512-byte buffer fails the document instead of writing a
// truncated line.
bool PdfWriter::Print(const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof buffer) return ok_ = false;
    return Write(buffer, static_cast<std::size_t>(n));
}

bool PdfWriter::Open(std::FILE* file, const std::string& title) {
    file_ = file;
    ok_ = file_ != nullptr;
    offset_ = 0;
    for (int id : {kCatalogId, kPagesId, kInfoId}) {
        if (NewObject() != id) ok_ = false;
    }
    // The 15 bytes are the 9-byte version line plus a 6-byte comment line of high bytes.
    Write("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n", 15);
    BeginObject(kCatalogId);
    Print("<< /Type /Catalog /Pages %d 0 R >>\nendobj\n", kPagesId);
    // The page tree, object 2, is left unwritten here; Close writes it once its kids are known.
    BeginObject(kInfoId);
    const std::string encoded = TextString(title);
    Print("<< /Producer (TULO) /Title ");
    Write(encoded.data(), encoded.size());
    Print(" >>\nendobj\n");
    return ok_;
}

// Takes the page's object id now, so the image and content objects come after it. The page
// dictionary itself is written in EndPage.
bool PdfWriter::BeginPage(double widthPt, double heightPt) {
    pageId_ = NewObject();
    pageWidth_ = widthPt;
    pageHeight_ = heightPt;
    imageOnPage_ = false;
    content_.clear();
    return ok_;
}

// Allows one image per page and one open stream at a time. A rejected call also fails the whole
// document.
bool PdfWriter::BeginImage(int width, int height, double leftPt, double topPt, double widthPt, double heightPt) {
    if (!ok_ || imageOnPage_ || width <= 0 || height <= 0 || zsOpen_) return ok_ = false;
    imageOnPage_ = true;
    imageId_ = NewObject();
    lengthId_ = NewObject();
    char place[160];
    // PDF measures from the bottom-left corner. On a 792 pt sheet, an image 100 pt high placed 50
    // pt from the top has its lower edge at 792 - 50 - 100 = 642.
    std::snprintf(place, sizeof place, "q %.4f 0 0 %.4f %.4f %.4f cm /Im1 Do Q\n", widthPt, heightPt, leftPt,
                  pageHeight_ - topPt - heightPt);
    content_ = place;

    BeginObject(imageId_);
    // Length is an indirect object because it is unknown until deflate finishes. Predictor 15
    // means every row starts with its own PNG filter byte.
    Print(
        "<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceRGB /BitsPerComponent 8 "
        "/Interpolate false /Filter /FlateDecode /DecodeParms << /Predictor 15 /Colors 3 /BitsPerComponent 8 "
        "/Columns %d >> /Length %d 0 R >>\nstream\n",
        width, height, width, lengthId_);
    streamStart_ = offset_;
    zs_ = z_stream{};
    if (deflateInit(&zs_, Z_DEFAULT_COMPRESSION) != Z_OK) return ok_ = false;
    zsOpen_ = true;
    imageWidth_ = width;
    imageRowsLeft_ = height;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    raw_.assign(rowBytes, 0);
    previous_.assign(rowBytes, 0);
    // Each filtered row holds one filter-type byte followed by three bytes per pixel.
    for (auto& f : filtered_) f.assign(rowBytes + 1, 0);
    out_.resize(1 << 16);
    return ok_;
}

// Writes every output chunk as it is produced. Without Z_FINISH, the loop stops when deflate
// leaves space in the chunk, which means all input was taken. With Z_FINISH, it stops at
// Z_STREAM_END.
bool PdfWriter::Deflate(const std::uint8_t* data, std::size_t size, int flush) {
    zs_.next_in = const_cast<Bytef*>(data);
    zs_.avail_in = static_cast<uInt>(size);
    for (;;) {
        zs_.next_out = out_.data();
        zs_.avail_out = static_cast<uInt>(out_.size());
        const int result = deflate(&zs_, flush);
        if (result == Z_STREAM_ERROR) return ok_ = false;
        Write(out_.data(), out_.size() - zs_.avail_out);
        if (flush == Z_FINISH ? result == Z_STREAM_END : zs_.avail_out != 0) break;
    }
    return ok_;
}

bool PdfWriter::ImageRow(const std::uint32_t* row) {
    // Sending more rows than the image's height fails the document.
    if (!ok_ || !zsOpen_ || imageRowsLeft_ <= 0) return ok_ = false;
    --imageRowsLeft_;
    const std::size_t n = raw_.size();
    for (int i = 0; i < imageWidth_; ++i) {
        raw_[3 * i] = static_cast<std::uint8_t>(row[i] >> 16);
        raw_[3 * i + 1] = static_cast<std::uint8_t>(row[i] >> 8);
        raw_[3 * i + 2] = static_cast<std::uint8_t>(row[i]);
    }
    // The PNG filters None, Sub and Up; the row takes the one whose bytes are
    // smallest. Pictures stretched by repeating pixels become runs of zeros.
    filtered_[0][0] = 0;
    // The first byte of each candidate row is its PNG filter type: 0 None, 1 Sub, 2 Up.
    filtered_[1][0] = 1;
    filtered_[2][0] = 2;
    for (std::size_t i = 0; i < n; ++i) {
        filtered_[0][i + 1] = raw_[i];
        // Sub subtracts the same channel three bytes to the left, or 0 for the first pixel. Up
        // subtracts the byte above, which is 0 on the first row. The uint8_t cast wraps modulo
        // 256.
        filtered_[1][i + 1] = static_cast<std::uint8_t>(raw_[i] - (i >= 3 ? raw_[i - 3] : 0));
        filtered_[2][i + 1] = static_cast<std::uint8_t>(raw_[i] - previous_[i]);
    }
    // On a tie the lower-numbered filter wins.
    int best = 0, bestCost = Cost(filtered_[0].data() + 1, n);
    for (int f = 1; f < 3; ++f) {
        const int cost = Cost(filtered_[f].data() + 1, n);
        if (cost < bestCost) {
            best = f;
            bestCost = cost;
        }
    }
    // After the swap, previous_ holds this row for the next row's Up filter.
    raw_.swap(previous_);
    return Deflate(filtered_[best].data(), n + 1, Z_NO_FLUSH);
}

bool PdfWriter::EndImage() {
    if (!zsOpen_) return ok_ = false;
    // Missing rows fail the document, but the stream is still finished and the zlib state freed.
    if (imageRowsLeft_ != 0) ok_ = false;
    Deflate(nullptr, 0, Z_FINISH);
    deflateEnd(&zs_);
    zsOpen_ = false;
    // Measured before "endstream" is written, so Length counts only compressed bytes.
    const long long length = offset_ - streamStart_;
    Print("\nendstream\nendobj\n");
    BeginObject(lengthId_);
    Print("%lld\nendobj\n", length);
    return ok_;
}

bool PdfWriter::EndPage() {
    if (zsOpen_) return ok_ = false;
    // A page without an image gets empty resources and an empty content stream, because BeginPage
    // cleared content_.
    const int contentId = NewObject();
    const std::string resources =
        imageOnPage_ ? "<< /XObject << /Im1 " + std::to_string(imageId_) + " 0 R >> >>" : std::string("<< >>");
    const std::string& stream = content_;
    BeginObject(pageId_);
    Print("<< /Type /Page /Parent %d 0 R /MediaBox [0 0 %.4f %.4f] /Resources ", kPagesId, pageWidth_, pageHeight_);
    Write(resources.data(), resources.size());
    Print(" /Contents %d 0 R >>\nendobj\n", contentId);
    BeginObject(contentId);
    Print("<< /Length %zu >>\nstream\n", stream.size());
    Write(stream.data(), stream.size());
    Print("\nendstream\nendobj\n");
    // Kids lists pages in the order EndPage was called.
    pages_.push_back(pageId_);
    return ok_;
}

bool PdfWriter::Close() {
    if (!file_) return false;
    BeginObject(kPagesId);
    Print("<< /Type /Pages /Count %zu /Kids [", pages_.size());
    for (int id : pages_) Print(" %d 0 R", id);
    Print(" ] >>\nendobj\n");
    const long long xref = offset_;
    // The free entry for object 0 comes first, so the table has offsets_.size() + 1 entries. Each
    // entry line is exactly 20 bytes.
    Print("xref\n0 %zu\n0000000000 65535 f \n", offsets_.size() + 1);
    for (long long at : offsets_) {
        if (at < 0) ok_ = false;  // every object must have been written
        Print("%010lld 00000 n \n", at);
    }
    // "%%%%" in the format prints "%%EOF".
    Print("trailer\n<< /Size %zu /Root %d 0 R /Info %d 0 R >>\nstartxref\n%lld\n%%%%EOF\n", offsets_.size() + 1,
          kCatalogId, kInfoId, xref);
    if (std::fflush(file_) != 0) ok_ = false;
    // The file is closed even when the flush fails. Clearing file_ stops the destructor from
    // closing it again.
    if (std::fclose(file_) != 0) ok_ = false;
    file_ = nullptr;
    return ok_;
}

}  // namespace plat::printing
