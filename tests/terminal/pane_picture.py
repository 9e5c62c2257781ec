#!/usr/bin/env python3
"""Draws what `tmux capture-pane -p -e -N` printed (read from standard input)
as a PNG of 8 x 16 pixels per cell: the terminal display's block symbols as
their shapes, in their 24-bit colours. Other characters show as their
background.

    pane_picture.py OUT.png < capture
"""
import re
import sys

from PIL import Image

CELL_W, CELL_H = 8, 16


def boxes(ch):
    """The parts of an 8 x 8 cell that a block symbol covers, as (x0, y0, x1, y1) in eighths."""
    c = ord(ch)
    if c == 0x2580:
        return [(0, 0, 8, 4)]
    if 0x2581 <= c <= 0x2588:
        n = c - 0x2580
        return [(0, 8 - n, 8, 8)]
    if 0x2589 <= c <= 0x258F:
        return [(0, 0, 8 - (c - 0x2588), 8)]
    if c == 0x2590:
        return [(4, 0, 8, 8)]
    if c == 0x2594:
        return [(0, 0, 8, 1)]
    if c == 0x2595:
        return [(7, 0, 8, 8)]
    quads = {0x2596: "3", 0x2597: "4", 0x2598: "1", 0x2599: "134", 0x259A: "14", 0x259B: "123",
             0x259C: "124", 0x259D: "2", 0x259E: "23", 0x259F: "234"}
    places = {"1": (0, 0, 4, 4), "2": (4, 0, 8, 4), "3": (0, 4, 4, 8), "4": (4, 4, 8, 8)}
    if c in quads:
        return [places[q] for q in quads[c]]
    return []


def main():
    rows = []
    fg, bg = (192, 192, 192), (0, 0, 0)
    for line in sys.stdin.read().rstrip("\n").split("\n"):
        row, i = [], 0
        while i < len(line):
            m = re.match(r"\x1b\[([0-9;]*)m", line[i:])
            if m:
                params = [int(p) if p else 0 for p in m[1].split(";")]
                j = 0
                while j < len(params):
                    if params[j] == 0:
                        fg, bg = (192, 192, 192), (0, 0, 0)
                    elif params[j] in (38, 48) and j + 4 < len(params) and params[j + 1] == 2:
                        if params[j] == 38:
                            fg = tuple(params[j + 2:j + 5])
                        else:
                            bg = tuple(params[j + 2:j + 5])
                        j += 4
                    j += 1
                i += len(m[0])
                continue
            row.append((line[i], fg, bg))
            i += 1
        rows.append(row)
    width = max(len(r) for r in rows)
    picture = Image.new("RGB", (width * CELL_W, len(rows) * CELL_H), (0, 0, 0))
    for y, row in enumerate(rows):
        for x, (ch, fore, back) in enumerate(row):
            picture.paste(back, (x * CELL_W, y * CELL_H, (x + 1) * CELL_W, (y + 1) * CELL_H))
            for x0, y0, x1, y1 in boxes(ch):
                picture.paste(fore, (x * CELL_W + x0 * CELL_W // 8, y * CELL_H + y0 * CELL_H // 8,
                                     x * CELL_W + x1 * CELL_W // 8, y * CELL_H + y1 * CELL_H // 8))
    picture.save(sys.argv[1])


main()
