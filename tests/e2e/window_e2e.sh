#!/bin/sh
# Runs the window end-to-end program on the display and checks with xwininfo
# that its two windows have the requested client sizes and the title.
set -u
. "$(dirname "$0")/e2e_lib.sh"
e2e_start "$1" fifo
e2e_wait_ready
sleep 0.5

info=$(xwininfo -name "TULO e2e window") || fail "no window titled \"TULO e2e window\""
echo "$info" | grep -q "Width: 320" || fail "titled window width: $info"
echo "$info" | grep -q "Height: 200" || fail "titled window height: $info"

# setwindowtitle renames the real window.
xwininfo -name "TULO e2e renamed" >/dev/null 2>&1 || fail "setwindowtitle did not rename the window"
xwininfo -name "TULO e2e first name" >/dev/null 2>&1 && fail "the window still has its first title"

# The caption-less window: no title, its 200 x 100 client area inside the
# dialog frame that it draws itself, outer corner where it was asked for.
outer=$(sed -n 's/^ready \([0-9]*x[0-9]*\)$/\1/p' "$work/out")
tree=$(xwininfo -root -tree)
echo "$tree" | grep "(has no name)" | grep -q " ${outer}+420+40 " ||
    fail "no caption-less window of ${outer} at (420, 40): $tree"

echo >&3
exec 3>&-
wait "$pid"
status=$?
[ "$status" -eq 0 ] || fail "exit status $status"
echo "PASS"
