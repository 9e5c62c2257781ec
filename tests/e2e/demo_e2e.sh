#!/bin/sh
# Runs the demo program on the display and checks it as a user would see it:
# one window titled "Windows TULO" with a 640 x 200 client area, showing the
# light grey background, the cyan frame and the magenta word in the middle;
# after Enter on standard input the program prints nothing and ends with 0.
#
#   demo_e2e.sh DEMO CHECKER [SCREENSHOT.png]
# With a third argument the screenshot is also saved there as PNG (the
# demo_screenshot build target uses this to refresh docs/screenshot.png).
set -u
demo=$1
checker=$2
keep=${3:-}
. "$(dirname "$0")/e2e_lib.sh"
e2e_start "$demo" fifo

i=0
until info=$(xwininfo -name "Windows TULO" 2>/dev/null); do
    i=$((i + 1))
    [ $i -gt 300 ] && fail "no window titled \"Windows TULO\" appeared"
    kill -0 "$pid" 2>/dev/null || fail "the demo ended early"
    sleep 0.1
done
echo "$info" | grep -q "Width: 640" || fail "client width: $info"
echo "$info" | grep -q "Height: 200" || fail "client height: $info"
window=$(echo "$info" | sed -n 's/.*Window id: \(0x[0-9a-fA-F]*\).*/\1/p')
[ -n "$window" ] || fail "no window id in: $info"

# The picture may still be on its way to the screen: look again until it is complete.
i=0
until import -window "$window" -depth 8 "$work/shot.ppm" 2>"$work/import" &&
    "$checker" "$work/shot.ppm" >"$work/check"; do
    i=$((i + 1))
    if [ $i -gt 50 ]; then
        cat "$work/import" "$work/check"
        fail "the window does not show the demo's picture"
    fi
    sleep 0.2
done
cat "$work/check"
if [ -n "$keep" ]; then
    import -window "$window" "$keep" || fail "could not save the screenshot to $keep"
    echo "screenshot saved to $keep"
fi

echo >&3  # Enter
exec 3>&-
e2e_wait_end
[ "$status" -eq 0 ] || fail "exit status $status"
[ -s "$work/out" ] && fail "the demo printed something"
echo "PASS"
