// Picture loading: a stream over a movable global memory block, the picture
// loader that decodes image files and metafiles from such a stream, and the
// reference-counted picture object it hands out.
//
// The objects are plain C++ objects with the classic method order: a caller
// that holds an IPicture* calls Release (third method), get_Width (seventh),
// get_Height (eighth) and Render (ninth) as it would on the platform. There is
// no component runtime: objects are made only by CreateStreamOnHGlobal and
// OleLoadPicture and freed by their last Release.
//
// Formats: BMP (every depth, RLE, bit fields, core headers), JPEG, GIF (first
// frame), PNG, ICO and CUR (the largest image), Windows metafiles (with or
// without the placeable header) and enhanced metafiles. A picture with more
// than 32768 pixels on a side, or needing more than 1 GiB of pixels as it is
// held, is refused.
#pragma once

#include <cstdint>

#include "plat/types.h"

namespace plat {

using HRESULT = LONG;
using ULONG = std::uint32_t;
using OLE_HANDLE = UINT;
using OLE_XPOS_HIMETRIC = LONG;
using OLE_YPOS_HIMETRIC = LONG;
using OLE_XSIZE_HIMETRIC = LONG;
using OLE_YSIZE_HIMETRIC = LONG;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT STG_E_INVALIDFUNCTION = static_cast<HRESULT>(0x80030001u);
// The picture's data is not an image the loader can decode.
constexpr HRESULT CTL_E_INVALIDPICTURE = static_cast<HRESULT>(0x800A01E1u);
// Render was given a zero size.
constexpr HRESULT CTL_E_INVALIDPROPERTYVALUE = static_cast<HRESULT>(0x800A017Cu);

constexpr bool SUCCEEDED(HRESULT hr) {
    return hr >= 0;
}
constexpr bool FAILED(HRESULT hr) {
    return hr < 0;
}

struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
using IID = GUID;
using REFIID = const IID&;
bool operator==(const GUID& a, const GUID& b);

extern const IID IID_IUnknown;
extern const IID IID_IStream;
extern const IID IID_IPicture;

// Picture kinds answered by get_Type.
constexpr SHORT PICTYPE_BITMAP = 1;
constexpr SHORT PICTYPE_METAFILE = 2;
constexpr SHORT PICTYPE_ICON = 3;
constexpr SHORT PICTYPE_ENHMETAFILE = 4;

// Seek origins.
constexpr DWORD STREAM_SEEK_SET = 0;
constexpr DWORD STREAM_SEEK_CUR = 1;
constexpr DWORD STREAM_SEEK_END = 2;

struct IUnknown {
    virtual HRESULT QueryInterface(REFIID iid, void** out) = 0;
    virtual ULONG AddRef() = 0;
    // Drops one reference; the last one frees the object. Returns the count left.
    virtual ULONG Release() = 0;

  protected:
    ~IUnknown() = default;
};

// A byte stream with a position.
struct IStream : IUnknown {
    // Reads up to `bytes` from the position; *done (when given) tells how many.
    // S_FALSE when fewer than asked were left.
    virtual HRESULT Read(void* buffer, ULONG bytes, ULONG* done) = 0;
    // Writes at the position, growing the stream as needed.
    virtual HRESULT Write(const void* buffer, ULONG bytes, ULONG* done) = 0;
    // Moves the position; *position (when given) receives the new one.
    virtual HRESULT Seek(std::int64_t move, DWORD origin, std::uint64_t* position) = 0;

  protected:
    ~IStream() = default;
};

struct IPicture : IUnknown {
    // Platform handles are not handed out: E_NOTIMPL.
    virtual HRESULT get_Handle(OLE_HANDLE* handle) = 0;
    virtual HRESULT get_hPal(OLE_HANDLE* palette) = 0;
    // PICTYPE_BITMAP, PICTYPE_ICON, PICTYPE_METAFILE or PICTYPE_ENHMETAFILE.
    virtual HRESULT get_Type(SHORT* type) = 0;
    // Size in hundredths of a millimetre; pixels are counted at 96 per inch.
    virtual HRESULT get_Width(OLE_XSIZE_HIMETRIC* width) = 0;
    virtual HRESULT get_Height(OLE_YSIZE_HIMETRIC* height) = 0;
    // Draws the part (xSrc, ySrc, cxSrc, cySrc) of the picture (HIMETRIC, y
    // pointing up: ySrc = height with cySrc = -height is the whole picture
    // upright) into the rectangle (x, y, cx, cy) of `dc` (logical units),
    // stretched to fill it; a negative size on one side only mirrors. Clipped
    // by the context's clip region. Pixels a picture leaves open (transparent
    // GIF and PNG pixels, icon masks, the background of metafiles) keep what
    // the page had. `bounds` is not used. A zero size fails with
    // CTL_E_INVALIDPROPERTYVALUE.
    virtual HRESULT Render(HDC dc, LONG x, LONG y, LONG cx, LONG cy, OLE_XPOS_HIMETRIC xSrc, OLE_YPOS_HIMETRIC ySrc,
                           OLE_XSIZE_HIMETRIC cxSrc, OLE_YSIZE_HIMETRIC cySrc, const RECT* bounds) = 0;

  protected:
    ~IPicture() = default;
};

// A stream over the movable block `block` (null: a new empty block), starting
// at position 0 with the block's size. With deleteOnRelease the stream owns
// the block and frees it at its last Release.
HRESULT CreateStreamOnHGlobal(HGLOBAL block, BOOL deleteOnRelease, IStream** stream);

// Decodes a picture from `size` bytes at the stream's position (0: all that
// is left). On success *picture holds one reference; on failure it is null
// and the result is negative.
HRESULT OleLoadPicture(IStream* stream, LONG size, BOOL runMode, REFIID iid, void** picture);
// OleLoadPicture for a picture that will be drawn at about width x height
// pixels (0 x 0: any size): a raster picture is then held reduced by a whole
// factor toward that size, never below it, so that its memory follows what is
// drawn rather than what the file claims (JPEG through the decoder's own
// scaling, BMP rows reduced as they are read). Its width and height stay the
// picture's own. E_OUTOFMEMORY when the picture is too large to be made
// (CTL_E_INVALIDPICTURE when it is not a picture).
HRESULT OleLoadPictureForSize(IStream* stream, LONG size, LONG width, LONG height, BOOL runMode, REFIID iid,
                              void** picture);

}  // namespace plat
