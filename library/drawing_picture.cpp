// Image files drawn into the active page: readimagefile, and readipicture,
// which turns a file into a loaded picture.
//
// The open dialog and the file loading happen before the window is locked;
// only the drawing runs under the window's mutex, and the whole window is
// refreshed after the lock is let go.
#include <cstdlib>

#include "plat/dialogs.h"
#include "plat/kernel.h"
#include "plat/pictures.h"
#include "wintulo_internal.h"

using namespace plat;

namespace {

// The most file bytes read into memory for one picture.
constexpr DWORD kMaxFileBytes = DWORD{1} << 30;

IPicture* ToPicture(tulo_picture* picture) {
    return reinterpret_cast<IPicture*>(picture);
}

// |a - b| + 1 without overflow, saturated to the largest int.
LONG Extent(int a, int b) {
    const long long d = static_cast<long long>(a) - b;
    const long long e = (d < 0 ? -d : d) + 1;
    return e > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<LONG>(e);
}

// The picture of the file `filename`, to be drawn at about width x height
// pixels (0 x 0: any size), or null.
tulo_picture* LoadPictureFile(const char* filename, LONG width, LONG height) {
    HANDLE file = CreateFileA(filename, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    DWORD high = 0;
    const DWORD size = GetFileSize(file, &high);
    // A size that does not fit in 32 bits (or a file no picture can come
    // from) is refused here rather than read short.
    // A file of no bytes holds no picture; a FIFO or device (whose size is
    // 0) is refused here before any read could wait on it.
    if ((size == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) || size == 0) {
        CloseHandle(file);
        return nullptr;
    }
    if (high != 0 || size > kMaxFileBytes) {
        CloseHandle(file);
        showerrorbox("Insufficient memory to read image");
        return nullptr;
    }
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (block == nullptr) {
        CloseHandle(file);
        showerrorbox("Insufficient memory to read image");
        return nullptr;
    }
    void* bytes = GlobalLock(block);
    DWORD read = 0;
    const BOOL ok = bytes != nullptr && ReadFile(file, bytes, size, &read, nullptr);
    if (bytes != nullptr) GlobalUnlock(block);
    CloseHandle(file);
    if (!ok || read < size) {
        GlobalFree(block);
        return nullptr;
    }

    IStream* stream = nullptr;
    if (FAILED(CreateStreamOnHGlobal(block, TRUE, &stream)) || stream == nullptr) {
        if (stream == nullptr) {
            GlobalFree(block);
        } else {
            stream->Release();
        }
        return nullptr;
    }
    IPicture* picture = nullptr;
    const HRESULT hr = OleLoadPictureForSize(stream, static_cast<LONG>(size), width, height, FALSE, IID_IPicture,
                                             reinterpret_cast<void**>(&picture));
    stream->Release();
    // A picture too large to be made (not merely undecodable) is said.
    if (hr == E_OUTOFMEMORY) showerrorbox("Insufficient memory to read image");
    if (FAILED(hr) || picture == nullptr) return nullptr;
    return reinterpret_cast<tulo_picture*>(picture);
}

}  // namespace

extern "C" TULO_API tulo_picture* readipicture(const char* filename) {
    return LoadPictureFile(filename, 0, 0);
}

extern "C" TULO_API void releaseipicture(tulo_picture* picture) {
    if (picture != nullptr) ToPicture(picture)->Release();
}

extern "C" TULO_API void readimagefile(const char* filename, int left, int top, int right, int bottom) {
    char chosen[261] = {};
    if (filename == nullptr) {
        OPENFILENAMEA request{};
        request.lStructSize = 76;
        request.lpstrFilter =
            "Image files (*.bmp, *.gif, *.jpg, *.ico, *.emf, *.wmf)\0*.BMP;*.GIF;*.JPG;*.ICO;*.EMF;*.WMF\0\0";
        request.lpstrFile = chosen;
        request.nMaxFile = sizeof chosen;
        request.Flags = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
        if (!GetOpenFileNameA(&request)) return;
        filename = chosen;
    }
    // Held no larger than needed for the rectangle it is drawn into.
    IPicture* picture = ToPicture(LoadPictureFile(filename, Extent(right, left), Extent(bottom, top)));
    if (picture == nullptr) {
        // A file that could not be read or decoded: grIOerror for graphresult
        // (without a current window there is no one to tell).
        if (TULO__CurrentWindow.load(std::memory_order_acquire) != WINDOW_NONE) {
            tulo::Frame frame;
            if (frame) frame.window()->errorCode = grIOerror;
        }
        return;
    }

    tulo::Frame frame;
    if (frame) {
        OLE_XSIZE_HIMETRIC width = 0;
        OLE_YSIZE_HIMETRIC height = 0;
        picture->get_Width(&width);
        picture->get_Height(&height);
        picture->Render(frame.dc(), left, top, Extent(right, left), Extent(bottom, top), 0, height, width, -height,
                        nullptr);
    }
    frame.Unlock();
    picture->Release();
    frame.RefreshAll();
}
