/** \file tulo_automation.h
 * \ingroup tulo_automation
 * TULO automation: running TULO programs without a user, for checks and teaching. An optional header, not
 * included by tulo.h; the same library serves it.
 *
 * Programs that do not include this header are driven through the environment, read once when the library
 * loads:
 * \verbatim
 *   TULO_HEADLESS=1      every window lives on the in-memory display, even where a screen exists;
 *   TULO_SNAPSHOT=DIR    each window's picture is saved as DIR/<program>-<window id>.png when closegraph
 *                        closes it and, for the windows still open, when the program ends (return from main,
 *                        exit from any thread, the close box);
 *   TULO_EVENTS=SCRIPT   the events of SCRIPT are played one at a time, each when the program waits for input;
 *                        an unreadable script is reported on standard error and nothing is played.
 * \endverbatim
 * The tulo-run tool sets these for the program it runs.
 *
 * Event scripts: events separated by white space, played in order.
 * \verbatim
 *   a  Z  7  +  é       a key that types that character (an upper-case letter with Shift)
 *   Return  Escape  BackSpace  Tab  space  Up  Down  Left  Right  Home  End  Prior  Next  Insert  Delete
 *   F1 .. F12           named keys, as the X keyboard names them (Enter, Esc, Page_Up, Page_Down too)
 *   KP_0 .. KP_9  KP_Decimal               the keypad with Num Lock on
 *   KP_Home  KP_Up  KP_Prior  KP_Left  KP_Begin  KP_Right  KP_End  KP_Down  KP_Next  KP_Insert  KP_Delete
 *                       the keypad with Num Lock off
 *   ctrl+c  shift+Tab  alt+x                a key with modifiers held; with Shift a letter types its capital
 *                                           and a digit or sign its shifted sign on the US layout (shift+a
 *                                           types A, shift+1 types !)
 *   key:NAME            any of the above, said explicitly (key:: is the colon key)
 *   text:WORDS          types the characters of WORDS (UTF-8, no white space)
 *   click:X,Y  rclick:X,Y  mclick:X,Y       a press and release of the left, right or middle button at the
 *                                           window's client point (X, Y), the pointer moved there first
 *   dblclick:X,Y        a double click of the left button
 *   move:X,Y            the pointer moves to (X, Y)
 *   drag:X1,Y1,X2,Y2    the left button goes down at (X1, Y1), the pointer moves to (X2, Y2) in several steps,
 *                       the button goes up there; each of these is played at a wait of its own
 *   wait:MS             a pause: for MS milliseconds the program's waits find no input
 *   shot:NAME.png       a picture of every window at that moment: window 0 as NAME.png, window N as NAME-N.png
 * \endverbatim
 * Names are compared without regard to case. Separate clicks never merge into a double click.
 *
 * Waiting for input: getch blocking on an empty key queue, or kbhit, ismouseclick or getmouseclick finding
 * nothing. Such a wait plays the next scripted event into the window the program looks at, once the program is
 * ready for it: it took the last event played (read it with getch or getmouseclick, cleared it, or a poll of
 * the queue it went to found it), or it has since blocked in getch or looked a full round (one of its polls came
 * again) without taking it. The call then looks again: a key fed to a waiting getch is the key it returns, a
 * click fed to a polling ismouseclick makes it answer 1.
 */
#ifndef TULO_AUTOMATION_H
#define TULO_AUTOMATION_H

#include "tulo.h"

/**
 * \defgroup tulo_automation Automation
 * Running TULO programs without a user: the in-memory display, scripted keys and clicks, pictures of windows.
 * The event script language and the environment variables are described in tulo_automation.h.
 * \{
 */

#ifdef __cplusplus
extern "C" {
#endif

/**
 * Puts every window on the in-memory display, even where a screen exists (as TULO_HEADLESS=1).
 * Takes effect when called before the first window opens and before anything asks about the screen.
 * \return 1 if the in-memory display is in use, 0 if a screen was chosen already
 * \nowindow
 * \anythread
 * \noerror
 */
TULO_API int tulo_use_headless(void);

/**
 * Checks an event script without playing it.
 * \param script  the script (see the language above)
 * \param error  receives the reason when it does not read; may be null
 * \param size  bytes of \p error
 * \return 0 if it reads as an event script, else -1
 * \nowindow
 * \anythread
 * \noerror
 */
TULO_API int tulo_check_events(const char* script, char* error, int size);
/**
 * Feeds the events of a script into a window at once, as the user's input, and returns when the
 * window has handled them (wait:MS sleeps).
 * \param window  a window id, or WINDOW_CURRENT
 * \param script  the events
 * \return 0 when done; -1, with nothing fed, for an unreadable script or a window that is not open
 * \nowindow
 * \anythread
 * \noerror
 *
 * \code
 * tulo_feed(WINDOW_CURRENT, "click:40,60 Escape");   // from a test harness's thread
 * \endcode
 */
TULO_API int tulo_feed(int window, const char* script);
/**
 * Types a text into a window.
 * \param window  a window id, or WINDOW_CURRENT
 * \param text  UTF-8, any characters
 * \return 0, or -1 for a window that is not open
 * \nowindow
 * \anythread
 * \noerror
 */
TULO_API int tulo_feed_text(int window, const char* text);
/**
 * From now on plays a script one event at each wait for input, as TULO_EVENTS does.
 * \param script  the events; null or "" plays none
 * \return 0, or -1 and nothing changed for an unreadable script
 * \nowindow
 * \anythread
 * \noerror
 */
TULO_API int tulo_set_events(const char* script);

/**
 * Waits until the program waits for input (blocked in getch(), or a poll found nothing since this
 * call began) and every window shows what was drawn. For a thread other than the program's.
 * \param timeout_ms  the longest wait in milliseconds
 * \return 1 when idle, 0 when the time ran out first
 * \nowindow
 * \anythread
 * \noerror
 */
TULO_API int tulo_wait_idle(int timeout_ms);

/**
 * Saves what a window shows (its visual page) as a PNG or BMP file, chosen by the path's ending.
 * The file is replaced whole or not at all.
 * \param window  a window id, or WINDOW_CURRENT
 * \param path  ending ".png" or ".bmp"
 * \return 0, or -1 when the window is not open, the name has another ending or the file could not be written
 * \nowindow
 * \anythread
 * \noerror
 */
TULO_API int tulo_save_window(int window, const char* path);
/**
 * From now on saves pictures into a directory, as TULO_SNAPSHOT does.
 * \param dir  the directory; null or "" saves none
 * \nowindow
 * \anythread
 * \noerror
 */
TULO_API void tulo_set_snapshot_dir(const char* dir);

#ifdef __cplusplus
} /* extern "C" */
#endif

/** \} */

#endif /* TULO_AUTOMATION_H */
