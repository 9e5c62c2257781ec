// writeimagefile: a rectangle of a window's active or visual page saved as a
// BMP file, under the caller's name or one chosen in the save dialog.
//
// The dialog is shown before the window is locked; the lock is then held from
// the copy of the rectangle until the file is written and closed. The file is
// replaced only by a complete picture (SaveDIB writes beside it and renames);
// a save that fails leaves the window's error code grIOerror for graphresult,
// a cancelled dialog leaves it alone.
#include <cstdlib>
#include <cstring>

#include "image_internal.h"
#include "plat/dialogs.h"
#include "plat/gdi.h"
#include "wintulo_internal.h"

using namespace plat;

namespace {

constexpr DWORD kNameBuffer = 261;

// A name chosen in the dialog gets ".BMP" unless its fourth-last character is
// a dot (any three-letter extension) or it is longer than 255 characters.
void AddExtension(char* name) {
    const std::size_t n = std::strlen(name);
    if (n > 3 && name[n - 4] == '.') return;
    if (n > 255) return;
    std::memcpy(name + n, ".BMP", 5);
}

// Writes the pixels of `bitmap` to `filename` as a BMP file; false when
// the picture could not be made or the file not written.
bool SaveBmp(HBITMAP bitmap, const char* filename) {
    tulo_hdib dib = BitmapToDIB(reinterpret_cast<tulo_hbitmap>(bitmap), nullptr);
    const bool saved = dib != nullptr && SaveDIB(dib, filename) == 0;
    DestroyDIB(dib);
    return saved;
}

}  // namespace

extern "C" TULO_API void writeimagefile(const char* filename, int left, int top, int right, int bottom, bool active,
                                        tulo_hwnd hwnd) {
    char chosen[kNameBuffer] = {};
    if (filename == nullptr) {
        OPENFILENAMEA ofn{};
        ofn.lStructSize = 76;
        ofn.hwndOwner = nullptr;
        ofn.lpstrFilter = "Bitmap files (*.bmp)\0*.BMP\0";
        ofn.lpstrFile = chosen;
        ofn.nMaxFile = kNameBuffer;
        ofn.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOREADONLYRETURN;
        if (!GetSaveFileNameA(&ofn)) return;
        AddExtension(chosen);
        filename = chosen;
    }
    WindowData* wd = TULO__GetWindowDataPtr(reinterpret_cast<HWND>(hwnd));
    if (wd == nullptr) return;
    tulo::Frame frame(wd);
    if (!frame) return;
    HDC page = frame.page(active ? wd->activePage : wd->visualPage);
    left = tulo::ClampToWindow(left, wd->width);
    right = tulo::ClampToWindow(right, wd->width);
    top = tulo::ClampToWindow(top, wd->height);
    bottom = tulo::ClampToWindow(bottom, wd->height);
    const int w = std::abs(right - left) + 1;
    const int h = std::abs(bottom - top) + 1;
    tulo::Scratch scratch(page, w, h);
    bool saved = false;
    if (scratch) {
        const POINT corner = tulo::PageCorner(page, left, top);
        BitBlt(scratch.dc, 0, 0, w, h, page, corner.x, corner.y, SRCCOPY);
        saved = SaveBmp(scratch.bitmap, filename);
    }
    if (!saved) wd->errorCode = grIOerror;
}
