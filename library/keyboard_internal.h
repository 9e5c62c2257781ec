// The input family's share of the window procedure: what WndProc calls for
// WM_CHAR, WM_KEYDOWN and the mouse messages. All of it runs on the window
// thread; kbhit, getch and the mouse functions (tulo.h) read what it queued on
// the program's thread.
#pragma once

#include "plat/types.h"
#include "wintulo_internal.h"

namespace tulo {

// WM_CHAR: appends `ch` to the window's key queue, signals its key event and
// passes the message on to the default procedure with `repeat` as lParam.
void cls_OnChar(plat::HWND hWnd, char ch, int repeat);

// WM_KEYDOWN: the cursor, editing and function keys of the special-key table
// go to the key queue as 0 and their code; every other key queues nothing.
void QueueSpecialKey(WindowData* wd, plat::WPARAM virtualKey);

// The mouse step for WM_MOUSEMOVE .. WM_MOUSEWHEEL (mouse.cpp): the point into
// the kind's click queue (only the latest unless keepAllClicks), mousePos in
// client coordinates, then the kind's handler, called without any lock held.
void RecordMouse(WindowData* wd, plat::HWND hWnd, plat::UINT message, plat::LPARAM lParam);

// The code queued after a 0 for a special key, or 0 for any other key.
int SpecialKeyCode(plat::WPARAM virtualKey);

}  // namespace tulo
