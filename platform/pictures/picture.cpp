// The picture loader (OleLoadPicture) and the picture object it hands out.
//
// The format is told by the file's first bytes, never by its name. A raster
// picture is decoded once, when it is loaded; a metafile is checked when it
// is loaded and played each time it is drawn, at the size it is drawn.
// Once made, a picture never changes, so it may be drawn from any thread.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <vector>

#include "gdi/dc.h"
#include "pictures/metafile.h"
#include "pictures/stream_internal.h"
#include "plat/gdi.h"

namespace plat {

namespace pictures {

namespace {

// Pixels are counted at 96 per inch: 2540 hundredths of a millimetre.
LONG PixelsToHimetric(int pixels) {
    return static_cast<LONG>((static_cast<std::int64_t>(pixels) * 2540 + 48) / 96);
}

// num / den rounded to nearest (den > 0).
std::int64_t RoundDiv(std::int64_t num, std::int64_t den) {
    return num >= 0 ? (num + den / 2) / den : -((-num + den / 2) / den);
}

class Picture final : public IPicture {
  public:
    Picture(SHORT type, Image image) : type_(type), image_(std::move(image)) {
        // A picture held reduced keeps its own size.
        hmWidth_ = PixelsToHimetric(image_.fullWidth > 0 ? static_cast<int>(image_.fullWidth) : image_.width);
        hmHeight_ = PixelsToHimetric(image_.fullHeight > 0 ? static_cast<int>(image_.fullHeight) : image_.height);
    }
    explicit Picture(std::unique_ptr<Metafile> metafile)
        : type_(metafile->enhanced() ? PICTYPE_ENHMETAFILE : PICTYPE_METAFILE), metafile_(std::move(metafile)) {
        hmWidth_ = metafile_->hmWidth();
        hmHeight_ = metafile_->hmHeight();
    }

    HRESULT QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IPicture) {
            AddRef();
            *out = static_cast<IPicture*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return refs_.fetch_add(1) + 1; }
    ULONG Release() override {
        const ULONG left = refs_.fetch_sub(1) - 1;
        if (left == 0) delete this;
        return left;
    }
    HRESULT get_Handle(OLE_HANDLE* handle) override {
        if (handle) *handle = 0;
        return E_NOTIMPL;
    }
    HRESULT get_hPal(OLE_HANDLE* palette) override {
        if (palette) *palette = 0;
        return E_NOTIMPL;
    }
    HRESULT get_Type(SHORT* type) override {
        if (!type) return E_POINTER;
        *type = type_;
        return S_OK;
    }
    HRESULT get_Width(OLE_XSIZE_HIMETRIC* width) override {
        if (!width) return E_POINTER;
        *width = hmWidth_;
        return S_OK;
    }
    HRESULT get_Height(OLE_YSIZE_HIMETRIC* height) override {
        if (!height) return E_POINTER;
        *height = hmHeight_;
        return S_OK;
    }

    HRESULT Render(HDC handle, LONG x, LONG y, LONG cx, LONG cy, OLE_XPOS_HIMETRIC xSrc, OLE_YPOS_HIMETRIC ySrc,
                   OLE_XSIZE_HIMETRIC cxSrc, OLE_YSIZE_HIMETRIC cySrc, const RECT*) override {
        gdi::DeviceContext* dc = gdi::ToDC(handle);
        if (!dc) return E_INVALIDARG;
        if (cx == 0 || cy == 0 || cxSrc == 0 || cySrc == 0) return CTL_E_INVALIDPROPERTYVALUE;
        if (hmWidth_ <= 0 || hmHeight_ <= 0) return E_FAIL;
        const std::int64_t dx = std::int64_t{x} + dc->origin.x, dy = std::int64_t{y} + dc->origin.y;
        if (!metafile_) {
            // HIMETRIC y points up from the bottom edge; pixel rows count down from the top.
            const std::int64_t w = image_.width, h = image_.height;
            const std::int64_t sx0 = RoundDiv(std::int64_t{xSrc} * w, hmWidth_);
            const std::int64_t sx1 = RoundDiv((std::int64_t{xSrc} + cxSrc) * w, hmWidth_);
            const std::int64_t sy0 = RoundDiv((std::int64_t{hmHeight_} - ySrc) * h, hmHeight_);
            const std::int64_t sy1 = RoundDiv((std::int64_t{hmHeight_} - ySrc - cySrc) * h, hmHeight_);
            DrawImage(*dc, image_, dx, dy, cx, cy, sx0, sy0, sx1, sy1);
            return S_OK;
        }
        return RenderMetafile(handle, *dc, dx, dy, cx, cy, xSrc, ySrc, cxSrc, cySrc);
    }

  private:
    ~Picture() = default;

    // Plays the metafile on a copy of the visible part of the destination,
    // then puts the copy back: the records' own objects, modes and clipping
    // never touch the caller's context.
    HRESULT RenderMetafile(HDC handle, gdi::DeviceContext& dc, std::int64_t dx, std::int64_t dy, LONG cx, LONG cy,
                           LONG xSrc, LONG ySrc, LONG cxSrc, LONG cySrc) const {
        const RECT& c = dc.clip;
        const std::int64_t left = std::max<std::int64_t>(std::min<std::int64_t>(dx, dx + cx), c.left);
        const std::int64_t right = std::min<std::int64_t>(std::max<std::int64_t>(dx, dx + cx), c.right);
        const std::int64_t top = std::max<std::int64_t>(std::min<std::int64_t>(dy, dy + cy), c.top);
        const std::int64_t bottom = std::min<std::int64_t>(std::max<std::int64_t>(dy, dy + cy), c.bottom);
        if (left >= right || top >= bottom) return S_OK;
        const int vw = static_cast<int>(right - left), vh = static_cast<int>(bottom - top);

        HBITMAP bitmap = CreateCompatibleBitmap(nullptr, vw, vh);
        HDC mem = bitmap ? CreateCompatibleDC(nullptr) : nullptr;
        if (!mem) {
            if (bitmap) DeleteObject(bitmap);
            return E_OUTOFMEMORY;
        }
        HGDIOBJ old = SelectObject(mem, bitmap);
        const int ox = dc.origin.x, oy = dc.origin.y;
        BitBlt(mem, 0, 0, vw, vh, handle, static_cast<int>(left - ox), static_cast<int>(top - oy), SRCCOPY);

        // The part of the picture asked for, as fractions of its frame from
        // the top-left corner, lands on the destination rectangle.
        const double fx0 = static_cast<double>(xSrc) / hmWidth_;
        const double fx1 = static_cast<double>(std::int64_t{xSrc} + cxSrc) / hmWidth_;
        const double fy0 = static_cast<double>(std::int64_t{hmHeight_} - ySrc) / hmHeight_;
        const double fy1 = static_cast<double>(std::int64_t{hmHeight_} - ySrc - cySrc) / hmHeight_;
        const double ax = cx / (fx1 - fx0), ay = cy / (fy1 - fy0);
        const double bx = static_cast<double>(dx - left) - fx0 * ax;
        const double by = static_cast<double>(dy - top) - fy0 * ay;
        metafile_->Play(mem, ax, bx, ay, by, RECT{0, 0, vw, vh});

        BitBlt(handle, static_cast<int>(left - ox), static_cast<int>(top - oy), vw, vh, mem, 0, 0, SRCCOPY);
        SelectObject(mem, old);
        DeleteDC(mem);
        DeleteObject(bitmap);
        return S_OK;
    }

    std::atomic<ULONG> refs_{1};
    SHORT type_;
    Image image_;
    std::unique_ptr<Metafile> metafile_;
    LONG hmWidth_ = 0;
    LONG hmHeight_ = 0;
};

bool StartsWith(Bytes data, const char* magic, std::size_t n) {
    return data.size() >= n && std::memcmp(data.data(), magic, n) == 0;
}

}  // namespace

IPicture* LoadPicture(Bytes data, std::int64_t wantWidth, std::int64_t wantHeight) {
    Image image;
    image.wantWidth = wantWidth;
    image.wantHeight = wantHeight;
    SHORT type = PICTYPE_BITMAP;
    bool decoded = false;
    if (StartsWith(data, "BM", 2)) {
        decoded = DecodeBmp(data, image);
    } else if (StartsWith(data, "\xFF\xD8", 2)) {
        decoded = DecodeJpeg(data, image);
    } else if (StartsWith(data, "GIF8", 4)) {
        decoded = DecodeGif(data, image);
    } else if (StartsWith(data, "\x89PNG", 4)) {
        decoded = DecodePng(data, image);
    } else if (StartsWith(data, "\0\0\1\0", 4) || StartsWith(data, "\0\0\2\0", 4)) {
        decoded = DecodeIcon(data, image);
        type = PICTYPE_ICON;
    } else {
        std::unique_ptr<Metafile> metafile = Metafile::Load(data);
        if (!metafile) return nullptr;
        return new (std::nothrow) Picture(std::move(metafile));
    }
    if (!decoded || !image.pixels) return nullptr;
    return new (std::nothrow) Picture(type, std::move(image));
}

}  // namespace pictures

HRESULT OleLoadPicture(IStream* stream, LONG size, BOOL runMode, REFIID iid, void** out) {
    return OleLoadPictureForSize(stream, size, 0, 0, runMode, iid, out);
}

HRESULT OleLoadPictureForSize(IStream* stream, LONG size, LONG width, LONG height, BOOL, REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!stream || size < 0) return E_INVALIDARG;
    if (!(iid == IID_IPicture || iid == IID_IUnknown)) return E_NOINTERFACE;
    IPicture* picture = nullptr;
    pictures::ForgetTooLarge();
    if (pictures::MemoryStream* memory = pictures::AsMemoryStream(stream)) {
        if (!memory->Lend(static_cast<std::uint64_t>(size),
                          [&](pictures::Bytes data) { picture = pictures::LoadPicture(data, width, height); })) {
            return E_FAIL;
        }
    } else {
        // Someone else's stream: read what it holds in pieces.
        std::vector<std::uint8_t> data;
        std::uint8_t chunk[65536];
        for (;;) {
            ULONG want = sizeof chunk;
            if (size > 0) want = static_cast<ULONG>(std::min<std::uint64_t>(want, size - data.size()));
            if (want == 0) break;
            ULONG got = 0;
            if (FAILED(stream->Read(chunk, want, &got))) return E_FAIL;
            if (got == 0) break;
            if (data.size() + got > pictures::kMaxPixelBytes) return E_OUTOFMEMORY;
            data.insert(data.end(), chunk, chunk + got);
        }
        picture = pictures::LoadPicture(data, width, height);
    }
    if (!picture) return pictures::TooLargeRefused() ? E_OUTOFMEMORY : CTL_E_INVALIDPICTURE;
    *out = picture;
    return S_OK;
}

}  // namespace plat
