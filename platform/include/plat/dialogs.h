// Common dialogs: choosing a file to open or a name to save under.
//
// The dialogs are modal: the calling thread blocks until the user answers.
// Both return TRUE with the chosen path in lpstrFile, or FALSE on cancel or
// failure; CommDlgExtendedError then tells which (0 for a plain cancel).
#pragma once

#include <string>
#include <vector>

#include "plat/types.h"

namespace plat {

// The open/save request. lStructSize is 76 (the short layout) or 88; the
// fields after lpTemplateName are then ignored.
struct OPENFILENAMEA {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    LPCSTR lpstrFilter;  // pairs of NUL-terminated strings (description, "*.a;*.b"), ended by an extra NUL
    LPSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;  // 1-based; 0 picks the first pair
    LPSTR lpstrFile;     // in: initial name or ""; out: the full path
    DWORD nMaxFile;      // size of lpstrFile in bytes, terminating NUL included
    LPSTR lpstrFileTitle;
    DWORD nMaxFileTitle;
    LPCSTR lpstrInitialDir;
    LPCSTR lpstrTitle;
    DWORD Flags;
    WORD nFileOffset;     // out: offset of the file name within lpstrFile
    WORD nFileExtension;  // out: offset of the extension (after the dot), or 0 when there is none
    LPCSTR lpstrDefExt;
    LPARAM lCustData;
    void* lpfnHook;
    LPCSTR lpTemplateName;
    void* pvReserved;
    DWORD dwReserved;
    DWORD FlagsEx;
};

constexpr DWORD OFN_READONLY = 0x1;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x2;
constexpr DWORD OFN_HIDEREADONLY = 0x4;
constexpr DWORD OFN_NOCHANGEDIR = 0x8;
constexpr DWORD OFN_PATHMUSTEXIST = 0x800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x1000;
constexpr DWORD OFN_NOREADONLYRETURN = 0x8000;
constexpr DWORD OFN_EXPLORER = 0x80000;

// CommDlgExtendedError values.
constexpr DWORD CDERR_STRUCTSIZE = 0x0001;
constexpr DWORD CDERR_INITIALIZATION = 0x0002;
constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;

// Asks for an existing file to open.
BOOL GetOpenFileNameA(OPENFILENAMEA* request);
// Asks for a name to save under.
BOOL GetSaveFileNameA(OPENFILENAMEA* request);
// Why the calling thread's last dialog returned FALSE: 0 for a plain cancel.
DWORD CommDlgExtendedError();

}  // namespace plat

namespace plat::testing {

// What a file dialog was asked, as the dialog saw it.
struct FileDialogRequest {
    bool save;            // GetSaveFileNameA rather than GetOpenFileNameA
    std::string filter;   // lpstrFilter with its NULs as '|' (up to the double NUL)
    std::string initial;  // lpstrFile on entry
    DWORD flags;
    DWORD maxFile;
};

// Headless answers: each file dialog takes the oldest queued answer. A path is
// returned as if the user typed it; cancel answers FALSE. With nothing queued
// a headless dialog answers cancel.
void QueueFileDialogAnswer(const std::string& path);
void QueueFileDialogCancel();
// Drops every queued answer and the recorded requests.
void ResetFileDialogs();
// The requests the file dialogs received, oldest first.
std::vector<FileDialogRequest> FileDialogRequests();

}  // namespace plat::testing
