// Input from a terminal in raw mode: the bytes it sends for keys and SGR mouse
// reports, turned into the calls through which every display delivers input.
#pragma once

#include <string>
#include <vector>

#include "display/terminal/terminal_frame.h"
#include "plat/types.h"

namespace plat::display::terminal {

struct InputEvent {
    enum Kind { Key, Text, MouseMove, MouseButton, MouseWheel, Interrupt } kind = Key;
    UINT key = 0;       // Key: the virtual key (0: text only)
    bool ctrl = false;  // Key and mouse: modifiers the terminal reported
    bool alt = false;
    bool shift = false;
    std::string text;  // Key: the text the key types, if any; Text: UTF-8
    int button = 0;    // MouseButton: 0 left, 1 right, 2 middle
    bool down = false;
    bool held = false;  // MouseMove: a button is down
    int delta = 0;      // MouseWheel: notches, positive away from the user
    int col = 0;        // mouse: the cell, from 0
    int row = 0;
};

// Splits what the terminal sends into events. An Escape byte may start a
// sequence: it waits in the parser until more bytes come or the caller's
// time-out says it was the Escape key alone (Flush).
class InputParser {
  public:
    void Feed(const char* data, std::size_t size, std::vector<InputEvent>& out);
    // Nothing more came: what waits is taken as typed alone.
    void Flush(std::vector<InputEvent>& out);
    bool Pending() const { return !buffer_.empty(); }

  private:
    // Takes one event from the front of the buffer; 0 when it needs more bytes (and !final).
    std::size_t ParseOne(bool final, std::vector<InputEvent>& out);
    std::size_t ParseCsi(std::vector<InputEvent>& out);
    std::string buffer_;
};

// Delivers an event to the window as the other displays deliver input: keys
// down and up with their text, mouse points taken back through `layout`.
void Deliver(HWND hwnd, const InputEvent& event, const Layout& layout);
// Delivers events in order, each key taken by the window before the next
// comes (Interrupt is left to the caller).
void DeliverAll(HWND hwnd, const std::vector<InputEvent>& events, const Layout& layout);

}  // namespace plat::display::terminal
