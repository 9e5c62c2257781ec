// writeimagefile: a rectangle of a window's active or visual page saved as a
// picture file, under the caller's name or one chosen in the save dialog: PNG
// for names ending in .png, JPEG (quality 90) for .jpg and .jpeg, BMP for
// every other name.
//
// The dialog is shown before the window is locked; the lock is then held from
// the copy of the rectangle until the file is written and closed. The file is
// replaced only by a complete picture (SaveDIB writes beside it and renames);
// a save that fails leaves the window's error code grIOerror for graphresult,
// a cancelled dialog leaves it alone.
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "image_internal.h"
#include "plat/dialogs.h"
#include "plat/gdi.h"
#include "plat/windowing.h"
#include "wintulo_internal.h"

using namespace plat;

namespace {

constexpr DWORD kNameBuffer = 261;

// A name chosen in the dialog gets ".BMP" (".png" when the dialog's PNG type
// was chosen) unless its fourth-last character is a dot (any three-letter
// extension) or it is longer than 255 characters. True when it got one.
bool AddExtension(char* name, const char* extension) {
    const std::size_t n = std::strlen(name);
    if (n > 3 && name[n - 4] == '.') return false;
    if (n > 255) return false;
    std::memcpy(name + n, extension, 5);
    return true;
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
        ofn.lpstrFilter = "Bitmap files (*.bmp)\0*.BMP\0PNG files (*.png)\0*.png\0";
        ofn.lpstrFile = chosen;
        ofn.nMaxFile = kNameBuffer;
        ofn.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOREADONLYRETURN;
        if (!GetSaveFileNameA(&ofn)) return;
        // The dialog confirmed the name it was given: a file under the name
        // with the extension added is not replaced without asking too.
        struct stat st;
        if (AddExtension(chosen, ofn.nFilterIndex == 2 ? ".png" : ".BMP") && stat(chosen, &st) == 0) {
            const std::string question = std::string(chosen) + " already exists.\nDo you want to replace it?";
            if (MessageBoxA(nullptr, question.c_str(), "Confirm Save As", MB_YESNO | MB_ICONWARNING) != IDYES) return;
        }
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
        // A PNG or JPEG name is encoded here; any other is a BMP file.
        if (!tulo::WriteEncodedPicture(filename, scratch.dc, scratch.bitmap, w, h, saved))
            saved = SaveBmp(scratch.bitmap, filename);
    }
    if (!saved) wd->errorCode = grIOerror;
}
