#!/bin/sh
# Prints a known picture to a PDF file (TULO_PRINT_FILE) twice and checks the
# page pdftoppm renders from each file:
#  1. printimage without a screen: no dialog, the PDF printer;
#  2. on the real display: Alt+Space opens the window menu, "Print 2" wide..."
#     is chosen with the keys, and Enter in the print dialog prints on the
#     PDF printer it offers first.
# Then the menu's first entry, Move, shows its hint and moves the window with
# the arrow keys.
set -u
. "$(dirname "$0")/e2e_lib.sh"
app=$1
check=$2
pid=

render_and_check() {  # pdf, name
    [ -s "$1" ] || fail "no PDF written for $2"
    pdftoppm -r 100 -f 1 -l 1 "$1" "$work/$2" || fail "pdftoppm cannot render the $2 PDF"
    page=$(ls "$work/$2"*.ppm 2>/dev/null | head -n 1)
    "$check" "$page" || fail "the $2 page is not as printed"
}

# 1. Without a screen.
DISPLAY= WAYLAND_DISPLAY= TULO_PRINT_FILE="$work/direct.pdf" "$app" direct >"$work/out" 2>"$work/err" ||
    fail "printimage without a screen: exit status $?"
render_and_check "$work/direct.pdf" direct

# 2. From the window menu on the real display.
TULO_PRINT_FILE="$work/menu.pdf" e2e_start "$app"
e2e_wait_ready
wid=$(timeout 10 xdotool search --sync --onlyvisible --name "TULO print e2e" | head -n 1)
[ -n "$wid" ] || fail "no window titled \"TULO print e2e\""
timeout 5 xdotool windowfocus --sync "$wid" || fail "could not focus the window"

# Each step waits for what the user would see before the next keys: the menu
# on the screen, the dialog holding the keyboard, the keyboard back in the
# window. Keys sent earlier would reach the program instead. SDL follows a
# change of the display's focus a moment (200 ms) later: keys wait that long.
visible() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l; }
await() {  # condition, what failed
    i=0
    until eval "$1"; do
        i=$((i + 1))
        [ $i -gt 150 ] && fail "$2"
        sleep 0.1
    done
}
open_menu() {
    await '[ "$(xdotool getwindowfocus)" = "$wid" ]' "the keyboard did not come back to the window"
    sleep 0.4
    xdotool key alt+space
    await '[ "$(visible)" -ge 2 ]' "Alt+Space did not open the window menu"
    sleep 0.2
}

open_menu
# From the last entry up: Print 7", Print 4.5", Print 2".
xdotool key --delay 80 End Up Up Return
dialog=$(timeout 15 xdotool search --sync --onlyvisible --name "^Print$" | head -n 1)
[ -n "$dialog" ] || fail "the print dialog did not open"
await '[ "$(xdotool getwindowfocus)" = "$dialog" ]' "the print dialog did not take the keyboard"
sleep 0.4
xdotool key Return
await '[ -s "$work/menu.pdf" ]' "the menu's print wrote no file"

eval "$(xdotool getwindowgeometry --shell "$wid")"
x0=$X
y0=$Y
open_menu
xdotool key --delay 80 Home Return
# The menu gives way to the Move hint, which stays until Enter.
sleep 0.8
[ "$(visible)" -eq 2 ] || fail "Move shows no hint (windows: $(visible))"
xdotool key --delay 80 Right Right Down Return
moved() {
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    [ "$X" -eq $((x0 + 20)) ] && [ "$Y" -eq $((y0 + 10)) ]
}
i=0
until moved; do
    i=$((i + 1))
    [ $i -gt 50 ] && fail "Move took the window from $x0,$y0 to $X,$Y"
    sleep 0.1
done

await '[ "$(visible)" -le 1 ]' "the Move hint stayed after Enter"
await '[ "$(xdotool getwindowfocus)" = "$wid" ]' "the keyboard did not come back after Move"
xdotool key q
e2e_wait_end
[ "$status" -eq 0 ] || fail "exit status $status"
render_and_check "$work/menu.pdf" menu
echo "PASS"
