#!/bin/sh
# Types into the keyboard end-to-end program's window with xdotool ("ab", Up,
# F1, Enter) and checks the codes that getch returned there.
set -u
app=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$app" >"$work/out" 2>"$work/err" &
pid=$!

fail() {
    echo "FAIL: $*"
    echo "--- program output:"; cat "$work/out" "$work/err"
    kill "$pid" 2>/dev/null
    exit 1
}

i=0
until grep -q ready "$work/out"; do
    i=$((i + 1))
    [ $i -gt 100 ] && fail "the program did not open its window"
    kill -0 "$pid" 2>/dev/null || fail "the program ended early"
    sleep 0.1
done

wid=$(timeout 10 xdotool search --sync --onlyvisible --name "TULO input e2e" | head -n 1)
[ -n "$wid" ] || fail "no window titled \"TULO input e2e\""
# Without a window manager the window gets the focus only when asked for it.
timeout 5 xdotool windowfocus --sync "$wid" || timeout 5 xdotool windowactivate --sync "$wid" ||
    fail "could not focus the window"
sleep 0.3
xdotool type --delay 50 ab
xdotool key --delay 50 Up F1 Return

i=0
while kill -0 "$pid" 2>/dev/null; do
    i=$((i + 1))
    [ $i -gt 100 ] && fail "the program did not see Enter"
    sleep 0.1
done
wait "$pid"
status=$?
[ "$status" -eq 0 ] || fail "exit status $status"

codes=$(grep -v ready "$work/out" | tr '\n' ' ')
[ "$codes" = "97 98 0 72 0 59 13 " ] || fail "getch returned: $codes"
echo "PASS"
