#!/bin/sh
# TULO_RECORD with a real window: the animation of tests/grading/animate.c on
# the X display, recorded frame by frame as it was shown.
#   record_e2e.sh ANIMATE_PROGRAM
set -u
. "$(dirname "$0")/e2e_lib.sh"
unset TULO_HEADLESS
cd "$work"
pid=
TULO_RECORD=shown.gif timeout 60 "$1" 200 >"$work/out" 2>"$work/err" || fail "exit status $?"
[ -f shown.gif ] || fail "no recording"
ls -a | grep -q '^\.shown' && fail "a hidden file was left: $(ls -a)"
frames=$(identify -format '%w x %h %X %Y %T\n' shown.gif) || fail "not a GIF"
expected="160 x 60 +0 +0
20 x 40 +20 +10
20 x 40 +40 +10
20 x 40 +60 +10
20 x 40 +80 +10
20 x 40 +100 +10"
[ "$(echo "$frames" | cut -d' ' -f1-5)" = "$expected" ] || fail "frames: $frames"
# 200 ms a step (the last frame lasts two), as the window showed them.
echo "$frames" | awk '{ d[NR] = $6 } END { for (i = 1; i < NR; ++i) if (d[i] < 18 || d[i] > 30) exit 1; if (d[NR] < 38) exit 1 }' ||
    fail "durations: $frames"
# The standard colours, exactly: the second bar is green (0, 128, 0).
convert "shown.gif[1]" -format '%[pixel:p{5,5}]' info: | grep -q 'rgb(0,128,0)' ||
    fail "colour: $(convert "shown.gif[1]" -format '%[pixel:p{5,5}]' info:)"
echo "PASS"
