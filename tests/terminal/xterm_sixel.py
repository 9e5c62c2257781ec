#!/usr/bin/env python3
"""The terminal display's sixel picture as it reaches an X screen.

    xterm_sixel.py APP

APP is terminal_app (a white 320 x 200 window with a red bar over its top-left
quarter). It runs in an xterm that speaks sixels (terminal id vt340) on the X
display of $DISPLAY, black behind the text; screenshots of the root window are
taken until they show the picture at its own size in pixels: a white window of
about 320 x 200 with a bar of the window's red (128, 0, 0) over its top-left
quarter.
The block symbols would show xterm's own palette red at cell sizes instead.
"""
import io
import os
import subprocess
import sys
import tempfile
import time

from PIL import Image, ImageChops

APP = sys.argv[1]
if not os.environ.get("DISPLAY"):
    print("skipped: no X display")
    sys.exit(77)
WORK = tempfile.mkdtemp(prefix="tulo-xterm-")
OUT = os.path.join(WORK, "out")
SECONDS = 30  # for each wait; a loaded machine may take long to start xterm


def read_out():
    try:
        with open(OUT) as f:
            return f.read()
    except FileNotFoundError:
        return ""


def screenshot():
    shot = subprocess.run(["import", "-window", "root", "png:-"], capture_output=True)
    if shot.returncode != 0 or not shot.stdout:
        return None
    return Image.open(io.BytesIO(shot.stdout)).convert("RGB")


def box(image, colour, tolerance=12):
    """(left, top, right, bottom, count) of the pixels of about the colour, or None."""
    bands = [band.point(lambda v, c=c: 255 if abs(v - c) <= tolerance else 0) for band, c in zip(image.split(), colour)]
    mask = ImageChops.multiply(ImageChops.multiply(bands[0], bands[1]), bands[2])
    bounds = mask.getbbox()
    if not bounds:
        return None
    return (bounds[0], bounds[1], bounds[2] - 1, bounds[3] - 1, mask.histogram()[255])


def size(b):
    return b[2] - b[0] + 1, b[3] - b[1] + 1


def judge(image):
    """None when the picture is right, else what is wrong with it."""
    red = box(image, (128, 0, 0))
    white = box(image, (255, 255, 255))
    if not red or not white:
        return f"red pixels {red}, white pixels {white}"
    (rw, rh), (ww, wh) = size(red), size(white)
    # The picture is drawn at the window's own size, stretched by at most a cell to fill whole cells.
    if not (320 <= ww <= 330 and 200 <= wh <= 215):
        return f"the white window takes {ww} x {wh} pixels at {white[:2]}, expected about 320 x 200"
    if abs(rw - ww / 2) > 3 or abs(rh - wh / 2) > 3 or red[4] < 0.97 * rw * rh:
        return f"the red bar takes {rw} x {rh} pixels ({red[4]} red) of the {ww} x {wh} window, expected a solid quarter"
    if abs(red[0] - white[0]) > 2 or abs(red[1] - white[1]) > 2:
        return f"the red bar starts at {red[:2]}, the window at {white[:2]}"
    return None


def main():
    env = dict(os.environ, TULO_DISPLAY="terminal", TULO_TERMINAL_GRAPHICS="sixels")
    # vt340 is the terminal id under which xterm draws sixels; chafa does not
    # tell sixels from the environment xterm gives, hence the forced encoding.
    xterm = subprocess.Popen(["xterm", "-ti", "vt340", "-bg", "black", "-fg", "white", "-geometry", "100x40+0+0",
                              "-e", APP, "bar", OUT], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    try:
        end = time.time() + SECONDS
        while "ready" not in read_out():
            if xterm.poll() is not None or time.time() > end:
                print("FAIL: the program did not show its window; xterm said:", xterm.stderr.read().decode())
                return 1
            time.sleep(0.1)
        end = time.time() + SECONDS
        while True:
            image = screenshot()
            problem = judge(image) if image else "no screenshot"
            if problem is None:
                print("ok: the sixel picture shows the bar")
                return 0
            if time.time() > end:
                print("FAIL:", problem)
                if image:
                    image.save("xterm_sixel_fail.png")
                    print("the last screenshot is in", os.path.abspath("xterm_sixel_fail.png"))
                return 1
            time.sleep(0.2)
    finally:
        xterm.terminate()
        try:
            xterm.wait(10)
        except subprocess.TimeoutExpired:
            xterm.kill()
            xterm.wait()


sys.exit(main())
