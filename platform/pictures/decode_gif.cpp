// GIF through giflib: the first frame on the logical screen. The frame's
// transparent colour and whatever of the screen the frame does not cover stay
// transparent, so the page shows through. Later frames of an animation are
// not read.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "pictures/pictures_internal.h"

namespace plat::pictures {

namespace {

// Cursor over the input that giflib pulls through ReadBytes: `data` moves forward and `left`
// shrinks by each amount handed over.
struct Reader {
    const std::uint8_t* data;
    std::size_t left;
};

// Copies at most `wanted` bytes and fewer once the input runs out, returning the count copied; a
// zero or negative request copies nothing.
int ReadBytes(GifFileType* gif, GifByteType* buffer, int wanted) {
    auto* r = static_cast<Reader*>(gif->UserData);
    const std::size_t n = std::min<std::size_t>(r->left, wanted > 0 ? static_cast<std::size_t>(wanted) : 0);
    std::memcpy(buffer, r->data, n);
    r->data += n;
    r->left -= n;
    return static_cast<int>(n);
}

// Deleter for the unique_ptr in DecodeGif, so the giflib handle is closed on every return; the
// close error is ignored.
struct Closer {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

// Reads records until the first image descriptor and decodes that frame, using the transparent
// index from the last graphics control extension seen before it. Runs out of records with no
// image: false.
bool ReadFirstFrame(GifFileType* gif, Image& out) {
    int transparent = -1;
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) != GIF_OK) return false;
        if (type == TERMINATE_RECORD_TYPE) return false;  // no image at all
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) != GIF_OK) return false;
            // block[0] is the sub-block length; byte 1 holds the transparency flag in bit 0 and
            // byte 4 the index. A later extension without the flag resets `transparent` to -1.
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
                transparent = (block[1] & 1) ? block[4] : -1;
            }
            // The extension's remaining sub-blocks must be read before the next record type can
            // be; giflib ends the chain by setting `block` to null.
            while (block) {
                if (DGifGetExtensionNext(gif, &block) != GIF_OK) return false;
            }
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE) continue;
        if (DGifGetImageDesc(gif) != GIF_OK) return false;
        const GifImageDesc& frame = gif->Image;
        const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
        if (!map || frame.Width <= 0 || frame.Height <= 0 || frame.Left < 0 || frame.Top < 0) return false;
        // The canvas covers both the logical screen and the frame, so a frame reaching past the
        // screen still fits: a 100x50 screen with a frame at Left 90, Width 20 gives width 110.
        const std::int64_t width = std::max<std::int64_t>(gif->SWidth, std::int64_t{frame.Left} + frame.Width);
        const std::int64_t height = std::max<std::int64_t>(gif->SHeight, std::int64_t{frame.Top} + frame.Height);
        // A frame sent in order may be held reduced toward the size drawn;
        // interlaced rows come in passes, so such a frame is held whole.
        const int factor = frame.Interlace ? 1 : out.ReductionFor(width, height);
        if (!out.AllocateReduced(width, height, factor, true)) return false;

        // All 256 entries are filled so any byte index is covered: the transparent index becomes
        // 0, indices past the map's count opaque black.
        std::uint32_t colors[256];
        for (int i = 0; i < 256; ++i) {
            if (i == transparent) {
                colors[i] = 0;
            } else if (i < map->ColorCount) {
                const GifColorType& c = map->Colors[i];
                colors[i] = 0xFF000000u | (std::uint32_t(c.Red) << 16) | (std::uint32_t(c.Green) << 8) | c.Blue;
            } else {
                colors[i] = 0xFF000000u;
            }
        }
        std::vector<GifPixelType> line(static_cast<std::size_t>(frame.Width));
        if (factor > 1) {
            // Screen rows one at a time: transparent beside and around the frame.
            RowReducer reducer(out, static_cast<int>(width), factor);
            // Frame lines arrive top to bottom here, so each screen row reads one line only when
            // it falls inside the frame's rows.
            std::vector<std::uint32_t> screen(static_cast<std::size_t>(width));
            for (std::int64_t y = 0; y < height; ++y) {
                std::fill(screen.begin(), screen.end(), 0u);
                if (y >= frame.Top && y < std::int64_t{frame.Top} + frame.Height) {
                    if (DGifGetLine(gif, line.data(), frame.Width) != GIF_OK) return false;
                    for (int x = 0; x < frame.Width; ++x) {
                        // Stays inside `screen` because `width` is at least Left + Width.
                        screen[static_cast<std::size_t>(frame.Left + x)] = colors[line[static_cast<std::size_t>(x)]];
                    }
                }
                reducer.Add(static_cast<int>(y), screen.data());
            }
            reducer.Finish();
            out.UpdateOpaque();
            return true;
        }
        // Interlaced frames send rows 0, 8, 16 ..., then 4, 12 ..., 2, 6 ..., 1, 3 ...
        static const int kStart[4] = {0, 4, 2, 1};
        static const int kStep[4] = {8, 8, 4, 2};
        const int passes = frame.Interlace ? 4 : 1;
        for (int pass = 0; pass < passes; ++pass) {
            const int start = frame.Interlace ? kStart[pass] : 0;
            const int step = frame.Interlace ? kStep[pass] : 1;
            // For a 10-row interlaced frame the passes write rows 0, 8; then 4; then 2, 6; then 1,
            // 3, 5, 7, 9.
            for (int row = start; row < frame.Height; row += step) {
                if (DGifGetLine(gif, line.data(), frame.Width) != GIF_OK) return false;
                std::uint32_t* dst = out.Row(frame.Top + row) + frame.Left;
                for (int x = 0; x < frame.Width; ++x) dst[x] = colors[line[static_cast<std::size_t>(x)]];
            }
        }
        out.UpdateOpaque();
        return true;
    }
}

}  // namespace

bool DecodeGif(Bytes file, Image& out) {
    // Only the three signature bytes are checked here; the rest of the header is left to giflib.
    if (file.size() < 6 || std::memcmp(file.data(), "GIF", 3) != 0) return false;
    Reader reader{file.data(), file.size()};
    int error = 0;
    std::unique_ptr<GifFileType, Closer> gif(DGifOpen(&reader, ReadBytes, &error));
    if (!gif) return false;
    // A failed frame drops the pixels, so no partly decoded image is left behind.
    if (!ReadFirstFrame(gif.get(), out)) {
        out.pixels.reset();
        return false;
    }
    return true;
}

}  // namespace plat::pictures
