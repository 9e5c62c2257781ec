// The one light look of our own user interface: the window menu, the list
// and file dialogs, message boxes and the Move hint share these colours.
#pragma once

#include "plat/gdi.h"

namespace plat::look {

constexpr COLORREF kFace = RGB(240, 240, 240);       // dialog and menu background
constexpr COLORREF kPaper = RGB(255, 255, 255);      // fields and lists
constexpr COLORREF kInk = RGB(0, 0, 0);              // text
constexpr COLORREF kQuiet = RGB(96, 96, 96);         // secondary text (the folder)
constexpr COLORREF kDisabled = RGB(160, 160, 160);   // entries that cannot be chosen
constexpr COLORREF kEdge = RGB(122, 122, 122);       // borders of fields, lists and buttons
constexpr COLORREF kSeparator = RGB(200, 200, 200);  // lines between menu entries
constexpr COLORREF kAccent = RGB(0, 120, 215);       // the highlight and the focus
constexpr COLORREF kAccentInk = RGB(255, 255, 255);  // text on the highlight
constexpr COLORREF kSelection = RGB(173, 214, 255);  // selected text in a field
constexpr COLORREF kButton = RGB(225, 225, 225);     // buttons

}  // namespace plat::look
