#!/usr/bin/env python3
"""The terminal display as a user meets it, in a tmux pane of 100 x 30 cells.

    terminal_e2e.py APP DEMO CASE

APP is terminal_app (a white 320 x 200 window with a red bar over its top-left
quarter), DEMO the demo program. Each CASE starts a program in a pane of its
own tmux server and checks what the pane shows, what the program received, and
that the terminal is given back afterwards: the same `stty -a` as before, the
main screen, the cursor shown and no mouse reports.
"""
import os
import re
import shlex
import subprocess
import sys
import tempfile
import time

APP, DEMO, CASE = sys.argv[1:4]
WORK = tempfile.mkdtemp(prefix="tulo-terminal-")
SOCKET = "tulo-e2e-%d" % os.getpid()
RED, WHITE, MAGENTA = (128, 0, 0), (255, 255, 255), (128, 0, 128)


def tmux(*args):
    return subprocess.run(["tmux", "-L", SOCKET, "-f", "/dev/null", *args], capture_output=True, text=True).stdout


def path(name):
    return os.path.join(WORK, name)


def read(name):
    try:
        with open(path(name)) as f:
            return f.read()
    except FileNotFoundError:
        return ""


def fail(message):
    print("FAIL:", message)
    print("--- pane:\n" + tmux("capture-pane", "-p", "-t", "t"))
    print("--- program's file:\n" + read("out"))
    tmux("kill-server")
    sys.exit(1)


def wait_for(what, check, seconds=15):
    end = time.time() + seconds
    while time.time() < end:
        result = check()
        if result:
            return result
        time.sleep(0.05)
    fail("no " + what)


def start(argv):
    """Runs argv in the pane, with the terminal's settings noted before and after."""
    program = " ".join(shlex.quote(a) for a in argv)
    script = (f"stty -a > {path('before')}; COLORTERM=truecolor TULO_DISPLAY=terminal {program}; "
              f"echo $? > {path('status')}; stty -a > {path('after')}; exec sleep 600")
    tmux("new-session", "-d", "-s", "t", "-x", "100", "-y", "30", script)


def start_app(mode):
    start([APP, mode, path("out")])
    return int(wait_for("ready line", lambda: re.search(r"ready (\d+)", read("out")))[1])


def keys(*names):
    for name in names:
        tmux("send-keys", "-t", "t", name)
        time.sleep(0.08)  # one key at a time, so that Escape is told apart


def literal(text):
    tmux("send-keys", "-t", "t", "-l", text)


def cells():
    """The pane as rows of (character, foreground, background) from capture-pane -e."""
    grid, fg, bg = [], None, None  # colours carry on from line to line
    for line in tmux("capture-pane", "-p", "-e", "-N", "-t", "t").split("\n"):
        row, i = [], 0
        while i < len(line):
            m = re.match(r"\x1b\[([0-9;]*)m", line[i:])
            if m:
                params = [int(p) if p else 0 for p in m[1].split(";")]
                j = 0
                while j < len(params):
                    p = params[j]
                    if p == 0:
                        fg = bg = None
                    elif p in (38, 48) and j + 4 < len(params) and params[j + 1] == 2:
                        colour = tuple(params[j + 2:j + 5])
                        fg, bg = (colour, bg) if p == 38 else (fg, colour)
                        j += 4
                    elif p == 39:
                        fg = None
                    elif p == 49:
                        bg = None
                    j += 1
                i += len(m[0])
                continue
            row.append((line[i], fg, bg))
            i += 1
        grid.append(row)
    return grid


def solid(cell):
    """The one colour a cell shows, or None when it shows two."""
    char, fg, bg = cell
    if char == " " or fg == bg:
        return bg
    if char == "\u2588":
        return fg
    return None


def shows(cell, colour):
    """Whether any part of the cell shows the colour."""
    char, fg, bg = cell
    return (char != " " and fg == colour) or (char != "\u2588" and bg == colour)


def box(grid, test):
    """The rows and columns (first, last) of the cells for which test(cell) holds."""
    spots = [(r, c) for r, row in enumerate(grid) for c, cell in enumerate(row) if test(cell)]
    if not spots:
        return None
    return (min(r for r, _ in spots), max(r for r, _ in spots), min(c for _, c in spots), max(c for _, c in spots))


def picture():
    """Waits until the pane shows the window, white with red; returns the cells and the window's box."""
    def shown():
        grid = cells()
        window = box(grid, lambda c: shows(c, RED) or shows(c, WHITE))
        return (grid, window) if window and box(grid, lambda c: solid(c) == WHITE) else None
    return wait_for("picture of the window", shown)


def check_restored(signal_number=None):
    status = wait_for("end of the program", lambda: read("status").strip())
    expected = str(128 + signal_number) if signal_number else "0"
    if status != expected:
        fail(f"the program ended with status {status}, expected {expected}")
    wait_for("terminal settings after the end", lambda: read("after"))
    settings = lambda text: re.sub(r"rows \d+; columns \d+;", "", text)  # the size may have changed
    if settings(read("before")) != settings(read("after")):
        fail("stty -a differs after the program:\n" + read("before") + "\n---\n" + read("after"))
    flags = tmux("display-message", "-p", "-t", "t",
                 "#{alternate_on} #{cursor_flag} #{mouse_any_flag} #{mouse_sgr_flag}").split()
    if flags != ["0", "1", "0", "0"]:
        fail("alternate screen, cursor, mouse reports, SGR reports are " + " ".join(flags))


def case_bar():
    start_app("bar")
    grid, (top, bottom, left, right) = picture()
    red = box(grid, lambda c: solid(c) == RED)
    if not red:
        fail("no red cell")
    # The bar is the window's top-left quarter: its cells end half-way, give or take the cell cut in two.
    rows, cols = bottom - top + 1, right - left + 1
    if red[0] != top or red[2] != left or abs(red[1] - top + 1 - rows / 2) > 1 or abs(red[3] - left + 1 - cols / 2) > 1:
        fail(f"red cells at rows {red[0]}-{red[1]}, columns {red[2]}-{red[3]} of a window at {top}-{bottom}, {left}-{right}")
    for r in range(top, bottom + 1):
        for c in range(left, right + 1):
            # beyond the bar and the row and column of cells its edges cut in two
            if (r > red[1] + 1 or c > red[3] + 1) and c < len(grid[r]) and shows(grid[r][c], RED):
                fail(f"red outside the bar at row {r}, column {c}")
    if tmux("display-message", "-p", "-t", "t", "#{pane_title}").strip() != "Terminal test":
        fail("the window's title is not the terminal's")
    keys("x")
    check_restored()


def case_resize():
    start_app("bar")
    _, before = picture()
    tmux("resize-window", "-t", "t", "-x", "16", "-y", "5")  # smaller than the window: it shrinks to fit
    def smaller():
        grid, window = picture()
        return window if window[1] - window[0] < 5 and window[3] - window[2] < 16 else None
    after = wait_for("smaller picture after the resize", smaller)
    if not (after[1] - after[0] < before[1] - before[0] and after[3] - after[2] < before[3] - before[2]):
        fail(f"the picture took {before} before the resize and {after} after")
    keys("x")
    check_restored()


KEYS = [  # tmux key name, what getch returns
    ("a", [97]), ("Z", [90]), ("5", [53]), ("Space", [32]), ("Enter", [13]), ("BSpace", [8]), ("Tab", [9]),
    ("Escape", [27]), ("Up", [0, 72]), ("Down", [0, 80]), ("Left", [0, 75]), ("Right", [0, 77]), ("Home", [0, 71]),
    ("End", [0, 79]), ("PPage", [0, 73]), ("NPage", [0, 81]), ("IC", [0, 82]), ("DC", [0, 83]), ("F1", [0, 59]),
    ("F4", [0, 62]), ("F5", [0, 63]), ("F9", [0, 67]), ("C-a", [1]), ("C-z", [26]), ("q", [113]),
]


def case_keys():
    start_app("keys")
    picture()
    keys(*[name for name, _ in KEYS])
    wait_for("last key", lambda: "113" in read("out").split())
    got = [int(v) for v in read("out").split()[2:]]
    expected = [code for _, codes in KEYS for code in codes]
    if got != expected:
        fail(f"getch returned {got}, expected {expected}")
    check_restored()


def case_click():
    start_app("click")
    grid, (top, bottom, left, right) = picture()
    rows, cols = bottom - top + 1, right - left + 1
    row, col = top + rows * 3 // 4, left + cols // 3  # a cell of the white part
    literal(f"\x1b[<35;{col + 1};{row + 1}M")  # a move first
    literal(f"\x1b[<0;{col + 1};{row + 1}M\x1b[<0;{col + 1};{row + 1}m")
    m = wait_for("click", lambda: re.search(r"click (-?\d+) (-?\d+)", read("out")))
    x, y = int(m[1]), int(m[2])
    # The point lies in the part of the window that the clicked cell shows.
    cx, cy = col - left, row - top
    if not (cx * 320 // cols <= x < (cx + 1) * 320 // cols + 1 and cy * 200 // rows <= y < (cy + 1) * 200 // rows + 1):
        fail(f"click at cell ({cx}, {cy}) of {cols} x {rows} reached the window at ({x}, {y})")
    check_restored()


def case_signal(name, number):
    pid = start_app("wait")
    picture()
    if name == "INT":
        keys("C-c")  # Ctrl+C ends the program as in any terminal
    else:
        os.kill(pid, number)
    check_restored(number)


def case_thread_exit():
    start_app("exit")
    check_restored()


def case_crash():
    start_app("crash")
    check_restored(11)


def case_demo():
    start([DEMO])
    grid = wait_for("the demo's picture", lambda: (lambda g: g if box(g, lambda c: shows(c, MAGENTA)) else None)(cells()))
    text = box(grid, lambda c: shows(c, MAGENTA))  # "Grafika", in magenta letters across the middle
    window = box(grid, lambda c: c[2] is not None)
    middle = (window[0] + window[1]) / 2
    if not (text[0] <= middle <= text[1]) or text[3] - text[2] < (window[3] - window[2]) // 4:
        fail(f"the word is at rows {text[0]}-{text[1]}, columns {text[2]}-{text[3]} of {window}")
    keys("Enter")  # the demo waits for Enter on its console: the same terminal
    check_restored()


CASES = {
    "bar": case_bar,
    "keys": case_keys,
    "click": case_click,
    "resize": case_resize,
    "sigterm": lambda: case_signal("TERM", 15),
    "sighup": lambda: case_signal("HUP", 1),
    "ctrl_c": lambda: case_signal("INT", 2),
    "crash": case_crash,
    "thread_exit": case_thread_exit,
    "demo": case_demo,
}

try:
    CASES[CASE]()
finally:
    tmux("kill-server")
print("ok:", CASE)
