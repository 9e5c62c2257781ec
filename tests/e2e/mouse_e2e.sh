#!/bin/sh
# Clicks and drags in the mouse end-to-end program's window with xdotool and
# checks what getmouseclick, mousex and mousey answered there: client
# coordinates of the window, press and release apart for a drag.
set -u
. "$(dirname "$0")/e2e_lib.sh"
e2e_start "$1"
e2e_wait_ready

wid=$(timeout 10 xdotool search --sync --onlyvisible --name "TULO mouse e2e" | head -n 1)
[ -n "$wid" ] || fail "no window titled \"TULO mouse e2e\""
sleep 0.3

# Waits until the program has printed `lines` lines after "ready".
await() {
    i=0
    until [ "$(grep -vc ready "$work/out")" -ge "$1" ]; do
        i=$((i + 1))
        [ $i -gt 100 ] && fail "the program reported $(grep -vc ready "$work/out") events, not $1"
        kill -0 "$pid" 2>/dev/null || fail "the program ended early"
        sleep 0.1
    done
}

# A click at the window's point (40, 30).
xdotool mousemove --window "$wid" 40 30 sleep 0.2 click 1
await 3
# A drag from (100, 50) to (200, 120).
xdotool mousemove --window "$wid" 100 50 sleep 0.2 mousedown 1 sleep 0.2 mousemove --window "$wid" 150 80 \
    sleep 0.1 mousemove --window "$wid" 200 120 sleep 0.2 mouseup 1
await 6
# A right click at (10, 20) ends the program.
xdotool mousemove --window "$wid" 10 20 sleep 0.2 click 3

e2e_wait_end
[ "$status" -eq 0 ] || fail "exit status $status"
got=$(grep -v ready "$work/out" | tr '\n' ' ')
expected="down 40 30 up 40 30 at 40 30 down 100 50 up 200 120 at 200 120 right 10 20 "
[ "$got" = "$expected" ] || fail "the program saw: $got"
echo "PASS"
