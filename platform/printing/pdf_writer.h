// A small PDF writer for printed pages: each page is a sheet with at most one
// picture, an RGB image at the printer's resolution placed by its position in
// dots. Image rows are compressed as they come (zlib, with the PNG row filters
// as the predictor), so a page never has to be held whole in memory.
//
// The document is written front to back into a file; the cross-reference
// table and trailer follow when it is closed. Objects: 1 catalogue, 2 page
// tree (written last, once its pages are known), 3 document information; then
// per page its dictionary, content stream, image and the image's length.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace plat::printing {

class PdfWriter {
  public:
    PdfWriter() = default;
    ~PdfWriter();
    PdfWriter(const PdfWriter&) = delete;
    PdfWriter& operator=(const PdfWriter&) = delete;

    // Starts a document in `file` (which the writer closes); `title` goes
    // into the document information (UTF-8, or Latin-1 where it is not).
    bool Open(std::FILE* file, const std::string& title);
    // A sheet of width x height points (1/72 inch).
    bool BeginPage(double widthPt, double heightPt);
    // The page's picture: width x height pixels covering the rectangle whose
    // top-left corner is (leftPt, topPt) from the sheet's top-left corner and
    // whose size is widthPt x heightPt. Rows follow, top row first.
    bool BeginImage(int width, int height, double leftPt, double topPt, double widthPt, double heightPt);
    // One row of `width` pixels, 0x00RRGGBB.
    bool ImageRow(const std::uint32_t* row);
    bool EndImage();
    bool EndPage();
    // Writes the page tree, cross-references and trailer and closes the file;
    // true only when everything reached the file.
    bool Close();

  private:
    int NewObject();
    void BeginObject(int id);
    bool Write(const void* data, std::size_t size);
    bool Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool Deflate(const std::uint8_t* data, std::size_t size, int flush);

    std::FILE* file_ = nullptr;
    bool ok_ = false;
    long long offset_ = 0;
    std::vector<long long> offsets_;  // by object id - 1; -1 until written
    std::vector<int> pages_;          // page object ids
    int pageId_ = 0;
    double pageWidth_ = 0, pageHeight_ = 0;
    bool imageOnPage_ = false;
    int imageId_ = 0;
    std::string content_;  // the page's content stream

    // The image being written.
    z_stream zs_{};
    bool zsOpen_ = false;
    int imageWidth_ = 0;
    int imageRowsLeft_ = 0;
    long long streamStart_ = 0;
    int lengthId_ = 0;
    std::vector<std::uint8_t> raw_, previous_, filtered_[3], out_;
};

}  // namespace plat::printing
