// What the automation family (automation.cpp, automation_events.cpp) shares
// inside the library: the scripted events, and the calls that the input and
// window functions make when the program looks for input in vain and when a
// window closes.
#pragma once

#include <string>
#include <vector>

#include "plat/types.h"
#include "wintulo_internal.h"

namespace tulo::automation {

// One event of a script (the language is described in tulo_automation.h).
struct Event {
    enum Kind { Key, Text, Move, Click, DoubleClick, Drag, Wait };
    Kind kind = Key;
    std::string token;                  // as written, for reports
    plat::UINT key = 0;                 // Key: the physical key (0: text without a key of its own)
    std::string text;                   // Key: what it types (may be empty); Text: what is typed
    bool numLock = true;                // Key: Num Lock as the keypad key finds it
    std::vector<plat::UINT> modifiers;  // Key: held around the key, in order
    int button = 0;                     // Click, DoubleClick, Drag: 0 left, 1 right, 2 middle
    int x = 0, y = 0, x2 = 0, y2 = 0;   // client points; Drag from (x, y) to (x2, y2)
    int milliseconds = 0;               // Wait
};

// Reads a script into events. False, with `error` naming the first token that
// could not be read, and `events` untouched.
bool ParseEvents(const char* script, std::vector<Event>& events, std::string& error);

// Feeds one event (not a Wait) into the window as the display would deliver
// it, and returns once the window's thread has handled it (at most 5000 ms).
void PlayEvent(plat::HWND hwnd, const Event& event);

// The program's thread looked for input in wd's window and found none:
// blocking from getch, which is about to wait, or from a poll (kbhit,
// ismouseclick, getmouseclick). Plays the next scripted event, if one is due,
// into that window and returns true (look again); false otherwise.
bool InputMissed(WindowData* wd, bool blocking);

// Marks the program's thread as blocked waiting for a key of wd's window
// while it lives.
class Waiting {
  public:
    explicit Waiting(WindowData* wd);
    ~Waiting();
    Waiting(const Waiting&) = delete;
    Waiting& operator=(const Waiting&) = delete;
};

// initwindow opened window id: it may be fed and pictured from now on.
void WindowOpened(int id, WindowData* wd);
// closegraph is about to close window id: saves its picture when asked for.
void WindowClosing(int id);

}  // namespace tulo::automation
