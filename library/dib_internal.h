// What the BMP writer, the BMP reader and the DIB utilities share: the DIB
// handle conversions, row strides, and the check that a DIB block really holds
// what its header describes before anything reads or writes through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "plat/gdi.h"
#include "plat/kernel.h"
#include "tulo.h"

namespace tulo::dib {

inline plat::HGLOBAL Global(tulo_hdib dib) {
    return static_cast<plat::HGLOBAL>(dib);
}
inline tulo_hdib Handle(plat::HGLOBAL block) {
    return static_cast<tulo_hdib>(block);
}
inline plat::HBITMAP Bitmap(tulo_hbitmap b) {
    return reinterpret_cast<plat::HBITMAP>(b);
}
inline tulo_hbitmap Bitmap(plat::HBITMAP b) {
    return reinterpret_cast<tulo_hbitmap>(b);
}
inline plat::HPALETTE Palette(tulo_hpalette p) {
    return reinterpret_cast<plat::HPALETTE>(p);
}
inline tulo_hpalette Palette(plat::HPALETTE p) {
    return reinterpret_cast<tulo_hpalette>(p);
}

// Header fields read from any address.
inline plat::DWORD Read32(const char* p) {
    plat::DWORD v;
    std::memcpy(&v, p, 4);
    return v;
}
inline plat::WORD Read16(const char* p) {
    plat::WORD v;
    std::memcpy(&v, p, 2);
    return v;
}

// Bytes of one row of `width` pixels at `bits` per pixel, padded to 4 bytes.
constexpr std::uint64_t Stride(std::uint64_t width, unsigned bits) {
    return ((width * bits + 31) / 32) * 4;
}

constexpr plat::DWORD kInfoHeaderSize = 40;
constexpr plat::DWORD kCoreHeaderSize = 12;

// Where a DIB block's parts lie, from its header.
struct Layout {
    std::uint64_t header = 0;  // header bytes
    std::uint64_t table = 0;   // colour-table bytes
    std::uint64_t image = 0;   // pixel bytes: biSizeImage for run-length data, else stride x height
    std::uint64_t total() const { return header + table + image; }
};

// The layout of the DIB whose header is at `header`, checked against the
// block's `size`: false when the header is of neither kind, its sizes are not
// sane, or the parts it describes do not fit in the block.
bool CheckLayout(const char* header, std::size_t size, Layout* layout);

// A DIB locked for the life of the object; `header` is null when the handle is
// not a block that holds a sound DIB.
class Locked {
  public:
    explicit Locked(tulo_hdib dib);
    ~Locked();
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
    char* header = nullptr;
    Layout layout;

  private:
    plat::HGLOBAL block_ = nullptr;
};

}  // namespace tulo::dib
