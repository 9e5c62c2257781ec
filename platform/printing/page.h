// One printed page, kept as the drawing operations made on it rather than as
// pixels: a page at 600 dots per inch would take well over 100 MB as a
// raster, while its operations take little more than the pictures they copy.
// The page is turned into pixels a band of rows at a time by replaying the
// operations through the ordinary graphics device onto the band, so a printed
// picture has exactly the pixels the same calls give on the screen (blocks
// stretched by repeating pixels, text in our fonts).
//
// What always holds: every operation's `bounds` lies inside the page and
// covers every dot the operation can change; `ink` is the union of them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gdi/dc.h"

namespace plat::printing {

struct PageOp {
    enum class Kind { Text, Blit } kind = Kind::Text;
    RECT bounds{0, 0, 0, 0};  // dots the operation may change (page coordinates)
    RECT clip{0, 0, 0, 0};    // the context's clip when it was made

    // The context's state the operation depends on. The font and brush are
    // held while the page keeps them.
    gdi::GdiObject* font = nullptr;
    gdi::GdiObject* brush = nullptr;
    COLORREF textColor = 0;
    COLORREF bkColor = 0xFFFFFF;
    int bkMode = 0;
    UINT textAlign = 0;  // without TA_UPDATECP: `x`, `y` is the reference point

    // Text: the reference point in dots. Blit: the destination (signed sizes
    // give mirroring, as StretchBlt takes them).
    int x = 0, y = 0, width = 0, height = 0;
    std::string text;

    // Blit: the raster operation and the source rectangle, in the coordinates
    // of `source`, the part of the source surface the transfer can read.
    DWORD rop = 0;
    int srcX = 0, srcY = 0, srcWidth = 0, srcHeight = 0;
    bool hasSource = false;
    std::vector<std::uint32_t> source;
    int sourceWidth = 0, sourceHeight = 0;
};

class PageRecord {
  public:
    PageRecord(int width, int height) : width_(width), height_(height) {}
    ~PageRecord();
    PageRecord(const PageRecord&) = delete;
    PageRecord& operator=(const PageRecord&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<PageOp>& ops() const { return ops_; }
    // The union of the operations' bounds; empty for a blank page.
    RECT ink() const { return ink_; }

    // Records TextOutA on `dc` (whose drawing this page takes) and moves the
    // context's current position as TextOutA would.
    BOOL AddText(gdi::DeviceContext& dc, int x, int y, LPCSTR text, int length);
    // Records StretchBlt onto `dc`; `src` null for operations without a source.
    BOOL AddBlit(gdi::DeviceContext& dc, int x, int y, int width, int height, gdi::DeviceContext* src, int xSrc,
                 int ySrc, int srcWidth, int srcHeight, DWORD rop);

    // Paints the page's rows [band.top, band.bottom) and columns
    // [band.left, band.right) into `pixels` (`stride` pixels per row): white
    // paper, then every operation that reaches the band, in order.
    void Render(const RECT& band, std::uint32_t* pixels, int stride) const;
    // Renders `area` of the page in bands of `bandRows` rows (0: bands of
    // about 4 MB) and hands its rows to `emit`, top to bottom; stops when
    // `emit` answers false. False when it stopped or ran out of memory.
    bool RenderRows(const RECT& area, int bandRows, const std::function<bool(const std::uint32_t*)>& emit) const;

  private:
    void Add(PageOp op);

    int width_;
    int height_;
    std::vector<PageOp> ops_;
    RECT ink_{0, 0, 0, 0};
};

}  // namespace plat::printing
