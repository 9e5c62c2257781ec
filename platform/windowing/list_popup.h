// A list of choices in a small window of our own, drawn by our graphics
// device: the window menu and the print dialog's printer list. It runs
// modally on the calling thread, which keeps serving its other windows.
#pragma once

#include <string>
#include <vector>

#include "plat/types.h"

namespace plat::win {

struct ListItem {
    std::string text;
    bool separator = false;
    bool enabled = true;
};

// What keys and the pointer do to a list, apart from any window: which item
// is highlighted, and when the list is answered. Separators and disabled
// items are never highlighted.
class ListModel {
  public:
    static constexpr int kItemHeight = 22;
    static constexpr int kSeparatorHeight = 9;

    enum class Action { None, Choose, Cancel };

    ListModel(std::vector<ListItem> items, int initial);

    // Up and Down move (wrapping), Home and End go to the ends, a letter goes
    // to the next item starting with it (choosing it when it is the only
    // one), Enter chooses the highlighted item, Escape and F10 cancel. Alt
    // does not: a display that moves the keyboard to the pop-up may report
    // the Alt of Alt+Space pressed again there.
    Action Key(UINT vk);
    // The item at `y` pixels below the first item's top, -1 for none (and for
    // separators and disabled items).
    int ItemAt(int y) const;
    // Highlights item `index` if it can be (-1 clears the highlight).
    void Highlight(int index);

    int highlighted() const { return highlighted_; }
    const std::vector<ListItem>& items() const { return items_; }
    int Top(int index) const;
    int Height(int index) const {
        return items_[static_cast<std::size_t>(index)].separator ? kSeparatorHeight : kItemHeight;
    }
    int TotalHeight() const { return Top(static_cast<int>(items_.size())); }

  private:
    bool Selectable(int index) const;
    int Step(int from, int direction) const;

    std::vector<ListItem> items_;
    int highlighted_ = -1;
};

struct ListPopup {
    // A window menu's window: while the list is open, its keys go to the
    // list and its pointer input is taken; a press on it cancels.
    HWND owner = nullptr;
    std::string caption;  // not empty: a dialog window with this caption; empty: a plain pop-up
    std::string heading;  // a line above the items
    std::vector<ListItem> items;
    int initial = -1;      // highlighted at first
    POINT at{0, 0};        // top-left corner on the screen, kept on the screen
    bool centred = false;  // centre on the window that has the keyboard (else the screen) instead
};

// Shows the list and waits for an answer: the chosen item's index, or -1
// when cancelled (Escape, a press elsewhere, its window closed, the owner
// gone, or a quit message, which is passed on).
int RunListPopup(const ListPopup& list);

}  // namespace plat::win
