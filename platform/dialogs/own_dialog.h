// A small modal dialog of our own, in a window of its own drawn by our
// graphics device: a prompt, an editable line (a path) and/or a list to choose
// from, and OK and Cancel. The file dialogs use it when the desktop offers no
// chooser; other dialogs (a printer list) reuse it.
//
// Keyboard: typed characters and Backspace edit the line, Up and Down move the
// list's choice, Enter accepts, Escape cancels. Mouse: OK, Cancel and the list
// entries can be clicked. The close box cancels.
#pragma once

#include <string>
#include <vector>

#include "plat/types.h"

namespace plat::dialogs {

struct OwnDialog {
    std::string title;               // the window's caption
    std::string prompt;              // one line above the field and list
    bool textField = true;           // show an editable line
    std::string text;                // the line's initial text
    std::vector<std::string> items;  // the list (empty: no list)
    int selected = 0;                // the list's initial choice
};

struct OwnDialogAnswer {
    bool ok = false;    // accepted (Enter or OK); false: cancelled or not shown
    std::string text;   // the line as it stood
    int selected = -1;  // the list's choice, -1 without a list
};

// Shows the dialog on the calling thread and returns when the user answers.
// Messages of the thread's other windows are served meanwhile. A quit request
// that arrives while it is open cancels it and is passed on.
OwnDialogAnswer RunOwnDialog(const OwnDialog& dialog);

}  // namespace plat::dialogs
