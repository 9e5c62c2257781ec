// Shared by the image-block and picture-saving functions: the scratch copy of
// a rectangle of a page.
#pragma once

#include <cstdint>

#include "plat/types.h"

namespace tulo {

// A memory device context with a page-compatible bitmap of width x height
// selected; false (`!scratch`) when either cannot be made. Restores and
// deletes both when it goes.
// writeimagefile's PNG and JPEG files: for a name ending in .png, .jpg or
// .jpeg (any case) writes the w x h pixels of `bitmap` (selected in `dc`) in
// that format, `written` telling whether the file was written whole, and
// answers true; false for every other name (a BMP file, written by the caller).
bool WriteEncodedPicture(const char* name, plat::HDC dc, plat::HBITMAP bitmap, int w, int h, bool& written);

struct Scratch {
    Scratch(plat::HDC page, std::int64_t width, std::int64_t height);
    ~Scratch();
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    explicit operator bool() const { return old != nullptr; }

    plat::HDC dc = nullptr;
    plat::HBITMAP bitmap = nullptr;
    plat::HGDIOBJ old = nullptr;
};

// A coordinate of a window-wide copy, moved into 0 .. size - 1.
inline int ClampToWindow(int v, int size) {
    if (v < 0) return 0;
    return v >= size ? size - 1 : v;
}

// The window menu's Save and Print take exactly what the window shows: the
// visual page in device coordinates, whatever viewport the program set. The
// public writeimagefile and printimage name rectangles in the viewport's
// coordinates. While a DeviceCopy lives, the copies that the calling thread
// makes through PageCorner read device coordinates.
inline thread_local bool tl_deviceCopy = false;
struct DeviceCopy {
    DeviceCopy() : previous_(tl_deviceCopy) { tl_deviceCopy = true; }
    ~DeviceCopy() { tl_deviceCopy = previous_; }
    DeviceCopy(const DeviceCopy&) = delete;
    DeviceCopy& operator=(const DeviceCopy&) = delete;

  private:
    bool previous_;
};

// The corner (left, top) of a copy out of page, in the page's logical
// coordinates, as BitBlt reads its source: itself, or under a DeviceCopy the
// logical point of device pixel (left, top).
plat::POINT PageCorner(plat::HDC page, int left, int top);

}  // namespace tulo
