#!/bin/sh
# With a screen at hand, TULO_HEADLESS=1 keeps the program's window off it;
# without the variable the window is a real one.
#   headless_e2e.sh PROGRAM headless|screen
set -u
. "$(dirname "$0")/e2e_lib.sh"
mode=$2
if [ "$mode" = headless ]; then
    TULO_HEADLESS=1
    export TULO_HEADLESS
fi
e2e_start "$1" fifo
e2e_wait_ready
if [ "$mode" = headless ]; then
    grep -q "ready 1" "$work/out" || fail "the window is not in memory: $(cat "$work/out")"
    sleep 1
    xdotool search --name "TULO headless e2e" >/dev/null 2>&1 && fail "a window appeared on the screen"
else
    grep -q "ready 0" "$work/out" || fail "tulo_use_headless came too late but said: $(cat "$work/out")"
    timeout 10 xdotool search --sync --onlyvisible --name "TULO headless e2e" >/dev/null ||
        fail "no window on the screen"
fi
echo >&3
exec 3>&-
e2e_wait_end
[ "$status" -eq 0 ] || fail "exit status $status"
echo "PASS"
