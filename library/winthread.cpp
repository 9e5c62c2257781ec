// The window thread and the window procedure. Each graphics window lives on a
// thread of its own: it creates the window, its four pages and its mutex,
// tells initwindow that the window is ready, then pumps the window's messages
// until closegraph sends WM_DESTROY. The procedure shows the visual page,
// handles the close box, frees the window's device objects, and hands keys
// and mouse messages to the input family (keyboard.cpp).
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "image_internal.h"
#include "keyboard_internal.h"
#include "plat/gdi.h"
#include "plat/kernel.h"
#include "plat/windowing.h"
#include "record_internal.h"
#include "wintulo_internal.h"

using namespace plat;

namespace {

constexpr DWORD kCaptionStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD kPopupStyle = WS_POPUP | WS_DLGFRAME;

// Window-menu commands that save or print the picture.
enum MenuCommand : UINT { kPrint2 = 1, kPrint45 = 2, kPrint7 = 3, kSaveImage = 4 };

// Creates the four pages and the mutex guarding them. False when a page could
// not be made; whatever was made is freed again.
bool CreatePages(WindowData* wd) {
    HDC screen = GetDC(wd->hWnd);
    wd->mutex = CreateMutexA(nullptr, FALSE, nullptr);
    if (screen == nullptr || wd->mutex == nullptr) {
        if (screen != nullptr) ReleaseDC(wd->hWnd, screen);
        return false;
    }
    bool ok = true;
    WaitForSingleObject(wd->mutex, TULO__LockTimeoutMs);
    for (int i = 0; i < PAGE_COUNT && ok; ++i) {
        wd->pageDC[i] = CreateCompatibleDC(screen);
        HBITMAP bitmap = wd->pageDC[i] ? CreateCompatibleBitmap(screen, wd->width, wd->height) : nullptr;
        if (bitmap == nullptr) {
            ok = false;
            break;
        }
        wd->oldPageBitmap[i] = static_cast<HBITMAP>(SelectObject(wd->pageDC[i], bitmap));
        if (wd->oldPageBitmap[i] == nullptr) {
            // Not taken. A window without client area can live with the page
            // DC's own bitmap; any other page must have its bitmap.
            DeleteObject(bitmap);
            if (wd->width > 0 && wd->height > 0) {
                ok = false;
                break;
            }
        }
    }
    if (!ok) {
        const DWORD error = GetLastError();
        for (int i = 0; i < PAGE_COUNT; ++i) {
            if (wd->pageDC[i] == nullptr) continue;
            if (wd->oldPageBitmap[i] != nullptr) DeleteObject(SelectObject(wd->pageDC[i], wd->oldPageBitmap[i]));
            DeleteDC(wd->pageDC[i]);
            wd->pageDC[i] = nullptr;
        }
        SetLastError(error);
    }
    ReleaseMutex(wd->mutex);
    ReleaseDC(wd->hWnd, screen);
    return ok;
}

// Copies the accumulated update area of the visual page to the window. The
// lock is held for the copy only: taking the area and handing the copied
// pixels to the display (EndPaint) need no page, so the program's thread can
// draw meanwhile.
LRESULT OnPaint(HWND hWnd, WindowData* wd) {
    PAINTSTRUCT ps;
    HDC screen = BeginPaint(hWnd, &ps);
    WaitForSingleObject(wd->mutex, INFINITE);
    // What the cover held was pending until now: this copy or a later paint
    // shows it, and drawing from here on asks again.
    wd->paintCover = RECT{0, 0, 0, 0};
    HDC source = wd->pageDC[wd->visualPage];
    if (screen != nullptr && source != nullptr && ps.rcPaint.right > ps.rcPaint.left &&
        ps.rcPaint.bottom > ps.rcPaint.top) {
        // The page DC carries the viewport origin: start the copy at the
        // logical point that lies on the paint rectangle's corner.
        POINT corner{ps.rcPaint.left, ps.rcPaint.top};
        DPtoLP(source, &corner, 1);
        BitBlt(screen, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left,
               ps.rcPaint.bottom - ps.rcPaint.top, source, corner.x, corner.y, SRCCOPY);
        tulo::record::Painted(wd, ps.rcPaint);  // TULO_RECORD
    }
    ReleaseMutex(wd->mutex);
    EndPaint(hWnd, &ps);
    return 0;
}

// Closes the window for every call: marks the record closed, so that no
// call touches the pages from now on, frees the pages and wakes a getch that
// waits for a key of this window. The events and the mutex stay until the
// record is freed, since calls that found the record may still use them.
LRESULT OnDestroy(WindowData* wd) {
    tulo::record::Closed(wd);  // TULO_RECORD: the recording ends with the window
    const DWORD got = WaitForSingleObject(wd->mutex, TULO__LockTimeoutMs);
    wd->closed.store(true, std::memory_order_release);
    if (got == WAIT_OBJECT_0 || got == WAIT_ABANDONED) {
        TULO__DestroyPages(wd);
        ReleaseMutex(wd->mutex);
    }
    // Otherwise another thread has held the lock for 5000 ms and may still be
    // drawing: the pages are freed with the record, once nothing uses it.
    SetEvent(wd->keyEvent);
    PostQuitMessage(0);
    return 0;
}

// Tells why the window could not be made: the system's text for the last
// error, or for a shortage of memory a text naming the window's size.
void ShowCreationError(const WindowData* wd) {
    if (GetLastError() != ERROR_NOT_ENOUGH_MEMORY) {
        showerrorbox(nullptr);
        return;
    }
    char text[160];
    std::snprintf(text, sizeof text, "Cannot open a window of %d x %d pixels: not enough memory for its pages.",
                  wd->width, wd->height);
    showerrorbox(text);
}

// Creates the window and its pages, then pumps its messages until the quit
// message. False when the window could not be made (the reason was shown);
// true once it was ready, whatever happened after.
bool RunWindow(WindowData* wd, DWORD& exitCode) {
    HWND hWnd = nullptr;
    try {
        const bool captioned = !wd->title.empty();
        const int caption = captioned ? GetSystemMetrics(SM_CYCAPTION) : 0;
        const int frameX = GetSystemMetrics(SM_CXDLGFRAME);
        const int frameY = GetSystemMetrics(SM_CYDLGFRAME);
        // Sides are at most 32767 (initwindow checks them), so the outer size fits.
        hWnd = CreateWindowExA(0, "TULOLibrary", wd->title.c_str(), captioned ? kCaptionStyle : kPopupStyle,
                               wd->initLeft, wd->initTop, wd->width + 2 * frameX, wd->height + caption + 2 * frameY,
                               nullptr, nullptr, TULO__hInstance, nullptr);
        if (hWnd == nullptr) {
            ShowCreationError(wd);
            return false;  // initwindow sees the thread end and frees the record
        }

        HMENU menu = GetSystemMenu(hWnd, FALSE);
        AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuA(menu, MF_STRING, kSaveImage, "Save image as...");
        AppendMenuA(menu, MF_STRING, kPrint2, "Print 2\" wide...");
        AppendMenuA(menu, MF_STRING, kPrint45, "Print 4.5\" wide...");
        AppendMenuA(menu, MF_STRING, kPrint7, "Print 7\" wide...");
        AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);

        wd->hWnd = hWnd;
        wd->activePage = wd->visualPage = 0;
        for (int k = 0; k < TULO__MouseKinds; ++k) {
            wd->mouseHandlers[k] = nullptr;
            wd->keepAllClicks[k] = false;
        }
        if (!CreatePages(wd)) {
            // Without pages the window is of no use: report it like a failed
            // creation, so that initwindow answers -1.
            ShowCreationError(wd);
            DestroyWindow(hWnd);
            return false;
        }
    } catch (...) {
        // In practice memory ran out while the window or its pages were made.
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        ShowCreationError(wd);
        TULO__DestroyPages(wd);
        if (hWnd != nullptr) DestroyWindow(hWnd);
        return false;
    }
    // The record becomes visible to the procedure only now that it is complete.
    SetWindowLongA(hWnd, GWL_USERDATA, reinterpret_cast<LONG_PTR>(wd));

    ShowWindow(hWnd, SW_SHOWNORMAL);
    UpdateWindow(hWnd);
    SetEvent(wd->readyEvent);

    MSG msg{};
    BOOL got = 0;
    try {
        while ((got = GetMessageA(&msg, nullptr, 0, 0)) != 0 && got != -1) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    } catch (...) {
        // A message could not be handled (memory ran out): the window ends as
        // if closed; a mutex the procedure held is abandoned with the thread.
        // Its pages go with the record.
        wd->closed.store(true, std::memory_order_release);
        SetEvent(wd->keyEvent);
        got = -1;
    }
    exitCode = got == -1 ? 0 : static_cast<DWORD>(msg.wParam);

    // WM_DESTROY freed the pages; the rest goes with the record once the
    // table has let go of it too and no call uses it any more.
    SetWindowLongA(hWnd, GWL_USERDATA, 0);
    TULO__Unpin(wd);
    TULO__ReleaseRecord(wd);
    return true;
}

}  // namespace

// Puts the stock objects back into every page, frees what the pages owned
// (pens, brushes, the shared font, the page bitmaps) and the page DCs.
void TULO__DestroyPages(WindowData* wd) {
    HGDIOBJ fonts[PAGE_COUNT] = {};
    for (int i = 0; i < PAGE_COUNT; ++i) {
        HDC page = wd->pageDC[i];
        if (page == nullptr) continue;
        DeleteObject(SelectObject(page, GetStockObject(WHITE_PEN)));
        DeleteObject(SelectObject(page, GetStockObject(WHITE_BRUSH)));
        fonts[i] = SelectObject(page, GetStockObject(SYSTEM_FONT));
        if (wd->oldPageBitmap[i] != nullptr) DeleteObject(SelectObject(page, wd->oldPageBitmap[i]));
        DeleteDC(page);
        wd->pageDC[i] = nullptr;
    }
    // The pages share one font; it is freed once, after all four let go of it.
    for (int i = 0; i < PAGE_COUNT; ++i) {
        bool seen = false;
        for (int j = 0; j < i; ++j) seen = seen || fonts[j] == fonts[i];
        if (!seen && fonts[i] != nullptr) DeleteObject(fonts[i]);
    }
}

DWORD TULO__ThreadInitWindow(void* record) {
    // Nothing escapes: every failure is an answer for initwindow, or the end
    // of a window that was made.
    DWORD exitCode = 0;
    try {
        RunWindow(static_cast<WindowData*>(record), exitCode);
    } catch (...) {
        exitCode = 0;
    }
    return exitCode;
}

namespace tulo {

POINT PageCorner(HDC page, int left, int top) {
    POINT corner{left, top};
    if (tl_deviceCopy) DPtoLP(page, &corner, 1);
    return corner;
}

LRESULT WndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowData* wd = TULO__GetWindowDataPtr(hWnd);

    // Mouse step: queue, last position and handler (input family); handling
    // then continues below.
    if (wd != nullptr && message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) RecordMouse(wd, hWnd, message, lParam);

    switch (message) {
        case WM_DESTROY:
            if (wd == nullptr) break;
            return OnDestroy(wd);
        case WM_PAINT:
            if (wd == nullptr || wd->mutex == nullptr) break;
            return OnPaint(hWnd, wd);
        case WM_CLOSE:
            // The close box never closes a window: it ends the program or is ignored.
            if (wd != nullptr && wd->closeBehaviour) std::exit(0);
            return 1;
        case WM_NCHITTEST: {
            LRESULT hit = DefWindowProcA(hWnd, message, wParam, lParam);
            // The caption-less window is dragged by its frame.
            if (wd != nullptr && hit != HTCLIENT && wd->captionless) hit = HTCAPTION;
            return hit;
        }
        case WM_KEYDOWN:
            if (wd != nullptr) QueueSpecialKey(wd, wParam);
            DefWindowProcA(hWnd, message, wParam, lParam);
            return 0;
        case WM_CHAR:
            cls_OnChar(hWnd, static_cast<char>(wParam & 0xFF), static_cast<int>(lParam & 0xFFFF));
            return 0;
        case WM_SYSCOMMAND:
            switch (LOWORD(wParam)) {
                case kSaveImage: {
                    // The whole visual page of this window as shown, under a name from the save dialog.
                    const DeviceCopy shown;
                    writeimagefile(nullptr, 0, 0, INT_MAX, INT_MAX, false, reinterpret_cast<tulo_hwnd>(hWnd));
                    return 0;
                }
                case kPrint2:
                case kPrint45:
                case kPrint7: {
                    // The whole visual page of this window as shown, under its title.
                    const DeviceCopy shown;
                    const double width = LOWORD(wParam) == kPrint2 ? 2.0 : LOWORD(wParam) == kPrint45 ? 4.5 : 7.0;
                    printimage(nullptr, width, 0.75, 0.75, 0, 0, INT_MAX, INT_MAX, false,
                               reinterpret_cast<tulo_hwnd>(hWnd));
                    return 0;
                }
                default:
                    break;
            }
            break;
        case plat::WM_LBUTTONDBLCLK:
            return 1;
        default:
            break;
    }
    return DefWindowProcA(hWnd, message, wParam, lParam);
}

}  // namespace tulo
