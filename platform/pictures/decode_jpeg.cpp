// JPEG through libjpeg-turbo: baseline, progressive and arithmetic-coded
// files in grey, colour, CMYK or YCCK. The EXIF orientation is not applied:
// the rows are drawn as stored.
//
// A file that ends early is refused (libjpeg would fill the rest in grey), also
// one cut short that still ends with an end marker;
// other warnings (stray bytes between markers) are tolerated.
//
// libjpeg reports errors by a long jump back to the decoding function, so
// that function keeps only plain C objects alive across the jump.
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <new>

// Our headers first: jpeglib.h defines TRUE and FALSE as macros.
#include "pictures/pictures_internal.h"

// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>
// jerror.h needs jpeglib.h.
#include <jerror.h>

namespace plat::pictures {

namespace {

// libjpeg's working memory beyond the output rows (coefficient buffers of
// progressive files), so that a small file cannot ask for gigabytes.
constexpr long kDecoderMemory = 512L << 20;

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    bool truncated;
};

[[noreturn]] void OnError(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

void OnMessage(j_common_ptr cinfo, int level) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    // The data ran out (JPEG_EOF), or a marker came where scan data was due
    // (HIT_MARKER: a file cut short and given an end marker): libjpeg fills
    // the rest in grey.
    if (level < 0 && (err->base.msg_code == JWRN_JPEG_EOF || err->base.msg_code == JWRN_HIT_MARKER)) {
        err->truncated = true;
    }
}

void Quiet(j_common_ptr) {}

// CMYK as Adobe writes it (inverted) to RGB.
void CmykRow(const JSAMPLE* cmyk, std::uint32_t* out, JDIMENSION width, bool inverted) {
    for (JDIMENSION x = 0; x < width; ++x) {
        unsigned c = cmyk[4 * x], m = cmyk[4 * x + 1], y = cmyk[4 * x + 2], k = cmyk[4 * x + 3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        const auto ch = [k](unsigned v) { return (v * k + 127) / 255; };
        out[x] = 0xFF000000u | (ch(c) << 16) | (ch(m) << 8) | ch(y);
    }
}

}  // namespace

bool DecodeJpeg(Bytes file, Image& out) {
    if (file.size() < 4 || file[0] != 0xFF || file[1] != 0xD8) return false;
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    cinfo.err = jpeg_std_error(&err.base);
    err.base.error_exit = OnError;
    err.base.emit_message = OnMessage;
    err.base.output_message = Quiet;
    err.truncated = false;
    Image* const target = &out;
    // Made after the jump point, freed on both ways out.
    RowReducer* volatile reducer = nullptr;
    std::uint32_t* volatile line = nullptr;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        delete reducer;
        std::free(line);
        target->pixels.reset();
        return false;
    }
    jpeg_create_decompress(&cinfo);
    cinfo.mem->max_memory_to_use = kDecoderMemory;
    jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&cinfo, TRUE);
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    const std::int64_t fullW = cinfo.image_width, fullH = cinfo.image_height;
    if (fullW > kMaxSide || fullH > kMaxSide) {
        SizeAllowed(fullW, fullH);  // remembered as too large
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // The decoder's own scaling first (1/2, 1/4, 1/8: it then skips most of
    // the work), then whole-factor reduction of the rows as they come.
    const int wanted = target->ReductionFor(fullW, fullH);
    cinfo.scale_num = 1;
    cinfo.scale_denom = wanted >= 8 ? 8 : wanted >= 4 ? 4 : wanted >= 2 ? 2 : 1;
    jpeg_calc_output_dimensions(&cinfo);
    const std::int64_t outW = cinfo.output_width, outH = cinfo.output_height;
    const int factor = target->ReductionFor(outW, outH);
    if (!target->AllocateReduced(outW, outH, factor, false)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    if (outW != fullW || outH != fullH) {
        target->fullWidth = fullW;
        target->fullHeight = fullH;
    }
    if (factor > 1) {
        line = static_cast<std::uint32_t*>(std::malloc(static_cast<std::size_t>(outW) * 4));
        reducer = line ? new (std::nothrow) RowReducer(*target, static_cast<int>(outW), factor) : nullptr;
        if (reducer == nullptr) std::longjmp(err.jump, 1);
    }
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_width != static_cast<JDIMENSION>(outW) || cinfo.output_height != static_cast<JDIMENSION>(outH)) {
        std::longjmp(err.jump, 1);
    }
    JSAMPARRAY cmykRow = cmyk ? (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                           cinfo.output_width * 4, 1)
                              : nullptr;
    while (cinfo.output_scanline < cinfo.output_height) {
        const JDIMENSION y = cinfo.output_scanline;
        if (reducer != nullptr) {
            // One row at a time through the reducer.
            JSAMPROW row = cmyk ? cmykRow[0] : reinterpret_cast<JSAMPROW>(line);
            if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) break;
            if (cmyk) CmykRow(cmykRow[0], line, cinfo.output_width, cinfo.saw_Adobe_marker);
            reducer->Add(static_cast<int>(y), line);
        } else if (cmyk) {
            if (jpeg_read_scanlines(&cinfo, cmykRow, 1) != 1) break;
            CmykRow(cmykRow[0], target->Row(static_cast<int>(y)), cinfo.output_width, cinfo.saw_Adobe_marker);
        } else {
            // A few rows at once: libjpeg decodes a whole row group per call.
            JSAMPROW rows[16];
            const JDIMENSION want = std::min<JDIMENSION>(16, cinfo.output_height - y);
            for (JDIMENSION k = 0; k < want; ++k)
                rows[k] = reinterpret_cast<JSAMPROW>(target->Row(static_cast<int>(y + k)));
            if (jpeg_read_scanlines(&cinfo, rows, want) == 0) break;
        }
    }
    const bool complete = cinfo.output_scanline == cinfo.output_height;
    if (complete) jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    if (reducer != nullptr) reducer->Finish();
    delete reducer;
    std::free(line);
    if (!complete || err.truncated) {
        target->pixels.reset();
        return false;
    }
    target->opaque = true;
    return true;
}

}  // namespace plat::pictures
