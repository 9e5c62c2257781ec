// A small modal dialog of our own, in a window of its own drawn by our
// graphics device: a message or prompt, the folder a name is relative to, an
// editable line (a path) and/or a list to choose from, and a row of buttons.
// The file dialogs use it when the desktop offers no chooser, message boxes
// use it for their text and buttons.
//
// Keyboard, as desktop dialogs answer it: the line has a caret moved by Left,
// Right, Home and End (Shift extends the selection), Delete and Backspace
// remove, Ctrl+A selects all, and typing replaces the selection (the
// suggested name starts selected). Tab and Shift+Tab move the focus, which is
// drawn, between the line, the list and the buttons; Up and Down move the
// list's choice; Enter presses the focused button (the first one from the
// line or the list), Space the focused button, Escape cancels. Mouse: a click
// in the line places the caret, on a list entry chooses it, on a button
// presses it. The close box cancels.
//
// The dialog is centred on its owner window (else the window that has the
// keyboard), takes the keyboard, and gives it back to that window when it
// closes.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "plat/types.h"

namespace plat::dialogs {

// An editable line: its text, the caret and the selection (between the
// anchor and the caret), and what keys and typing do to them. Text is bytes.
class LineEdit {
  public:
    LineEdit() = default;
    explicit LineEdit(std::string text) : text_(std::move(text)), anchor_(text_.size()), caret_(text_.size()) {}

    // Selects [from, to) (clamped), the caret at `to`.
    void Select(std::size_t from, std::size_t to);
    // Replaces the selection with `chars` (control characters are dropped).
    void Type(const std::string& chars);
    // Left, Right, Home, End (with Shift: extending the selection), Delete,
    // Backspace, and Ctrl+A. False for any other key (nothing changed).
    bool Key(UINT vk, bool shift, bool ctrl);

    const std::string& text() const { return text_; }
    std::size_t caret() const { return caret_; }
    std::size_t selectionStart() const { return anchor_ < caret_ ? anchor_ : caret_; }
    std::size_t selectionEnd() const { return anchor_ < caret_ ? caret_ : anchor_; }
    bool hasSelection() const { return anchor_ != caret_; }

  private:
    void EraseSelection();

    std::string text_;
    std::size_t anchor_ = 0;
    std::size_t caret_ = 0;
};

struct OwnDialog {
    std::string title;               // the window's caption
    std::string prompt;              // above the field and list; wrapped, '\n' starts a line
    bool textField = true;           // show an editable line
    std::string text;                // the line's initial text
    std::vector<std::string> items;  // the list (empty: no list)
    int selected = 0;                // the list's initial choice
    std::string folder;              // not empty: shown as the folder names are relative to
    std::string listLabel;           // a line above the list
    // The part of `text` that starts selected (the whole by default).
    std::size_t selectFrom = 0;
    std::size_t selectTo = std::string::npos;
    // The buttons, left to right. Enter from the line or list presses the
    // first; Escape and the close box cancel.
    std::vector<std::string> buttons{"OK", "Cancel"};
    HWND owner = nullptr;  // centred on it and given the keyboard back (null: the window that has it)
    // Called when the list's choice changes, with the line as it stands; may
    // change the line (a file type changing the name's extension).
    std::function<void(int item, LineEdit& line)> onChoose;
};

struct OwnDialogAnswer {
    bool shown = false;  // the dialog's window could be made
    bool ok = false;     // the first button pressed (Enter or a click)
    int button = -1;     // the button pressed, -1 when cancelled (Escape, the close box, a quit)
    std::string text;    // the line as it stood
    int selected = -1;   // the list's choice, -1 without a list
};

// Shows the dialog on the calling thread and returns when the user answers.
// Messages of the thread's other windows are served meanwhile. A quit request
// that arrives while it is open cancels it and is passed on.
OwnDialogAnswer RunOwnDialog(const OwnDialog& dialog);

}  // namespace plat::dialogs
