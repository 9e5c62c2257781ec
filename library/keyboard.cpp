// Keyboard input of a window: the key queue that the window thread fills from
// WM_CHAR and the special keys of WM_KEYDOWN, and that kbhit and getch empty
// on the program's thread. (Mouse input: mouse.cpp.)
//
// The key queue and its event: the window thread appends and signals keyEvent
// only while it holds the window's mutex; getch resets the event only while it
// holds the mutex and finds the queue not empty. So a getch that found the
// queue empty and waits is woken by every later append, and a signal left over
// from a character already taken is cleared before the queue can run empty.
#include <new>

#include "automation_internal.h"
#include "keyboard_internal.h"
#include "plat/kernel.h"
#include "plat/windowing.h"

using namespace plat;

namespace {

struct SpecialKey {
    UINT virtualKey;
    int code;  // the key's scan code on the classic keyboard
};

constexpr SpecialKey kSpecialKeys[] = {
    {VK_CLEAR, KEY_CENTER},  {VK_PRIOR, KEY_PGUP}, {VK_NEXT, KEY_PGDN},   {VK_END, KEY_END},   {VK_HOME, KEY_HOME},
    {VK_LEFT, KEY_LEFT},     {VK_UP, KEY_UP},      {VK_RIGHT, KEY_RIGHT}, {VK_DOWN, KEY_DOWN}, {VK_INSERT, KEY_INSERT},
    {VK_DELETE, KEY_DELETE}, {VK_F1, KEY_F1},      {VK_F1 + 1, KEY_F2},   {VK_F1 + 2, KEY_F3}, {VK_F1 + 3, KEY_F4},
    {VK_F1 + 4, KEY_F5},     {VK_F1 + 5, KEY_F6},  {VK_F1 + 6, KEY_F7},   {VK_F1 + 7, KEY_F8}, {VK_F1 + 8, KEY_F9},
};

// Appends characters to the key queue and wakes a waiting getch. The window
// thread waits for the mutex without limit, as it does for painting. Keys
// that find no memory are dropped whole.
void Append(WindowData* wd, const char* chars, int count) {
    WaitForSingleObject(wd->mutex, INFINITE);
    try {
        wd->keyQueue.insert(wd->keyQueue.end(), chars, chars + count);
    } catch (const std::bad_alloc&) {
    }
    SetEvent(wd->keyEvent);
    ReleaseMutex(wd->mutex);
}

}  // namespace

namespace tulo {

int SpecialKeyCode(WPARAM virtualKey) {
    for (const SpecialKey& key : kSpecialKeys) {
        if (key.virtualKey == virtualKey) return key.code;
    }
    return 0;
}

// One key, one getch value: typed text arrives one byte per WM_CHAR, and in
// UTF-8 the characters U+0080 to U+00FF take two (0xC2 or 0xC3, then a
// continuation byte, posted together). Such a pair is queued as the one byte
// of its character, which getch gives as a negative value (233 as -23) and
// which text drawing draws as that character. Characters beyond U+00FF stay
// their UTF-8 bytes. The lead byte waits on the window thread for its second
// half; anything else after it lets it go as it was.
void QueueTyped(WindowData* wd, unsigned char byte) {
    if (wd->pendingLead != 0) {
        const unsigned char lead = wd->pendingLead;
        wd->pendingLead = 0;
        if ((byte & 0xC0) == 0x80) {
            const char one = static_cast<char>(((lead & 0x03) << 6) | (byte & 0x3F));
            Append(wd, &one, 1);
            return;
        }
        const char alone = static_cast<char>(lead);
        Append(wd, &alone, 1);
    }
    if ((byte == 0xC2 || byte == 0xC3) && TypedTextIsUtf8()) {
        wd->pendingLead = byte;
        return;
    }
    const char ch = static_cast<char>(byte);
    Append(wd, &ch, 1);
}

void cls_OnChar(HWND hWnd, char ch, int repeat) {
    if (WindowData* wd = TULO__GetWindowDataPtr(hWnd)) QueueTyped(wd, static_cast<unsigned char>(ch));
    DefWindowProcA(hWnd, WM_CHAR, static_cast<unsigned char>(ch), repeat);
}

void QueueSpecialKey(WindowData* wd, WPARAM virtualKey) {
    const int code = SpecialKeyCode(virtualKey);
    if (code == 0) return;
    const char pair[2] = {0, static_cast<char>(code)};
    Append(wd, pair, 2);
}

}  // namespace tulo

// Not getting the mutex within 5000 ms leaves the queue untouched: kbhit then
// answers 0 (no key could be seen), and getch, which must return a key, tries
// again, since the event may already have been reset while keys are queued.
// A window closed by another thread has no keys any more: kbhit answers 0, and
// getch, woken by the close, ends the program as a call without a current
// window does.

extern "C" TULO_API int kbhit(void) {
    WindowData* wd = TULO__GetWindowDataPtr(nullptr);
    // No key: the program waits for input, which a scripted run may give now
    // (one event per poll); then it looks once more.
    for (int look = 0;; ++look) {
        if (!TULO__Lock(wd)) return 0;
        const int waiting = wd->keyQueue.empty() ? 0 : 1;
        TULO__Unlock(wd);
        if (waiting) tulo::automation::InputSeen(tulo::automation::KeysLook());
        if (waiting || look > 0 || !tulo::automation::InputMissed(wd, tulo::automation::KeysLook(), false)) {
            return waiting;
        }
    }
}

extern "C" TULO_API int getch(void) {
    WindowData* wd = TULO__GetWindowDataPtr(nullptr);
    for (;;) {
        if (!TULO__Lock(wd)) {
            if (wd->closed.load(std::memory_order_acquire)) TULO__NoCurrentWindow();
            continue;
        }
        if (!wd->keyQueue.empty()) {
            ResetEvent(wd->keyEvent);
            const char ch = wd->keyQueue.front();
            wd->keyQueue.pop_front();
            TULO__Unlock(wd);
            tulo::automation::InputSeen(tulo::automation::KeysLook());
            // Codes 128 to 255 come back negative, as a signed 8-bit character.
            return static_cast<signed char>(ch);
        }
        TULO__Unlock(wd);
        // What was drawn before the wait is shown before it.
        tulo::PaintNow();
        if (tulo::automation::InputMissed(wd, tulo::automation::KeysLook(), true))
            continue;  // a scripted event came: look again
        tulo::automation::Waiting waiting(wd);
        WaitForSingleObject(wd->keyEvent, INFINITE);
    }
}
