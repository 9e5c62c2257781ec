#!/bin/sh
# Types into the keyboard end-to-end program's window with xdotool ("ab", Up,
# F1, Enter) and checks the codes that getch returned there.
set -u
. "$(dirname "$0")/e2e_lib.sh"
e2e_start "$1"
e2e_wait_ready

wid=$(timeout 10 xdotool search --sync --onlyvisible --name "TULO input e2e" | head -n 1)
[ -n "$wid" ] || fail "no window titled \"TULO input e2e\""
# Without a window manager the window gets the focus only when asked for it.
timeout 5 xdotool windowfocus --sync "$wid" || timeout 5 xdotool windowactivate --sync "$wid" ||
    fail "could not focus the window"
sleep 0.3
xdotool type --delay 50 ab
xdotool key --delay 50 Up F1 Return

e2e_wait_end
[ "$status" -eq 0 ] || fail "exit status $status"

codes=$(grep -v ready "$work/out" | tr '\n' ' ')
[ "$codes" = "97 98 0 72 0 59 13 " ] || fail "getch returned: $codes"
echo "PASS"
