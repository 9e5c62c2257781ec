// What the automation family (automation.cpp, automation_events.cpp) shares
// inside the library: the scripted events, and the calls that the input and
// window functions make when the program looks for input in vain and when a
// window closes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plat/types.h"
#include "wintulo_internal.h"

namespace tulo::automation {

// One event of a script (the language is described in tulo_automation.h). A
// drag is played as several: the press, the moves along the way, the release.
struct Event {
    enum Kind { Key, Text, Move, Click, DoubleClick, Press, Release, Wait, Shot };
    Kind kind = Key;
    bool last = true;                   // the last event of its word of the script
    plat::UINT key = 0;                 // Key: the physical key (0: text without a key of its own)
    std::string text;                   // Key: what it types (may be empty); Text: what is typed; Shot: the name
    bool numLock = true;                // Key: Num Lock as the keypad key finds it
    std::vector<plat::UINT> modifiers;  // Key: held around the key, in order
    int button = 0;                     // Click, DoubleClick, Press, Release: 0 left, 1 right, 2 middle
    int x = 0, y = 0;                   // client point
    int milliseconds = 0;               // Wait
};

// Reads one word of a script and appends its events; false, with nothing
// appended, when it does not read.
bool ParseEvent(const std::string& word, std::vector<Event>& events);
// Reads a script into events. False, with `error` naming the first word that
// could not be read, and `events` untouched.
bool ParseEvents(const char* script, std::vector<Event>& events, std::string& error);
// Every key name a script accepts, as written in tables (without modifiers,
// characters and F1 .. F12).
std::vector<std::string> KeyNames();

// Where the program looks for input: its key queue (kbhit, getch) or mouse
// queue k (ismouseclick, getmouseclick, clearmouseclick each looking in its own
// way). `call` tells the looks apart, `queue` is the queue looked at.
struct Look {
    int call;
    std::uint64_t queue;
};
inline Look KeysLook() {
    return {0, 1};
}
// `how`: 0 ismouseclick, 1 getmouseclick, 2 clearmouseclick.
inline Look MouseLook(int k, int how) {
    return {1 + how * TULO__MouseKinds + k, std::uint64_t{2} << k};
}

// Feeds one event (not a Wait) into the window as the display would deliver
// it, and returns once the window's thread has handled it (at most 5000 ms).
void PlayEvent(plat::HWND hwnd, const Event& event);

// The program's thread looked for input in wd's window and found none:
// blocking from getch, which is about to wait, or from a poll (kbhit,
// ismouseclick, getmouseclick). Plays the next scripted event, if one is due
// (the program took the last one, or has waited or polled a full round
// since), into that window and returns true (look again); false otherwise.
bool InputMissed(WindowData* wd, Look look, bool blocking);
// The program's thread found input where it looked, or took it.
void InputSeen(Look look);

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
