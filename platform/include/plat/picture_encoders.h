// Picture encoders: 0x00RRGGBB pixels, rows top to bottom, written as a PNG
// (8-bit RGB) or a JPEG (baseline, 4:4:4) file to a stream the caller opened.
// They only encode: where the stream leads and what becomes of a failed
// write is the caller's.
#pragma once

#include <cstdint>
#include <cstdio>

namespace plat::pictures {

// True when the whole picture was written without an error of the encoder or
// of the stream (the stream is flushed, not closed).
bool EncodePng(std::FILE* file, const std::uint32_t* pixels, int width, int height);
// `quality` 1..100 (clamped).
bool EncodeJpeg(std::FILE* file, const std::uint32_t* pixels, int width, int height, int quality);

}  // namespace plat::pictures
