#!/bin/sh
# Our own window menu and dialogs on a real display, as a user meets them:
#  1. F10 opens the window menu, "Save image as..." opens our save dialog,
#     whose name is edited with Ctrl+A, Home, End, Left and Delete; the file
#     written has the typed name; the keyboard is back in the window, where
#     the next key reaches getch (F10 itself never does).
#  2. Shift+F10 and the Menu key open the menu too.
#  3. The open and print dialogs and a message box open and close, each
#     giving the keyboard back.
#  4. A window larger than the screen keeps its size with its corner on the
#     screen.
# Steps 1 to 3 run on a bare X server, then again under a window manager
# (openbox) when one is installed.
# With a folder as third argument it saves screenshots of the menu, each
# dialog and the message box there (docs/ uses them).
set -u
. "$(dirname "$0")/e2e_lib.sh"
app=$(realpath "$1")
shots=${2:-}
pid=

cd "$work" || exit 1
wm=
shooting=
visible() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l; }
await() {  # condition, what failed
    i=0
    until eval "$1"; do
        i=$((i + 1))
        [ $i -gt 150 ] && fail "$2"
        sleep 0.1
    done
}
# SDL follows a change of focus a moment later: keys wait that long.
focused_on() {  # window [what failed]
    target=$1
    await '[ "$(xdotool getwindowfocus 2>/dev/null)" = "$target" ]' "${2:-the keyboard did not go to window $1}"
    sleep 0.4
}
keys_seen() { grep -c '^key' "$work/out"; }
# The screen around every visible window of the program, with a margin.
shot() {  # name
    [ -n "$shooting" ] || return 0
    sleep 0.5
    box=$(for w in $(xdotool search --onlyvisible --pid "$pid"); do
        eval "$(xdotool getwindowgeometry --shell "$w")"
        echo "$X $Y $((X + WIDTH)) $((Y + HEIGHT))"
    done | awk 'NR == 1 { l = $1; t = $2; r = $3; b = $4 }
                { if ($1 < l) l = $1; if ($2 < t) t = $2; if ($3 > r) r = $3; if ($4 > b) b = $4 }
                END { l -= 16; t -= 40; if (l < 0) l = 0; if (t < 0) t = 0; printf "%dx%d+%d+%d", r - l + 24, b - t + 16, l, t }')
    import -window root -crop "$box" +repage "$shots/$1.png" || fail "no screenshot $1"
}

session() {
# No desktop chooser on the program's PATH: our own dialogs answer.
rm -f "$work/Xabcdf.bmp"
env PATH=/nonexistent TULO_PRINT_FILE="$work/print.pdf" "$app" >"$work/out" 2>"$work/err" &
pid=$!
e2e_wait_ready
wid=$(timeout 10 xdotool search --sync --onlyvisible --name "TULO desktop e2e" | head -n 1)
[ -n "$wid" ] || fail "no window titled \"TULO desktop e2e\""

# 1. F10, the menu, the save dialog.
xdotool windowfocus --sync "$wid" 2>/dev/null
focused_on "$wid"
xdotool key F10
await '[ "$(visible)" -ge 2 ]' "F10 did not open the window menu"
shot window-menu
xdotool key s  # "Save image as...", the only entry starting with S
dialog=$(timeout 15 xdotool search --sync --onlyvisible --name "^Save As$" | head -n 1)
[ -n "$dialog" ] || fail "the save dialog did not open"
focused_on "$dialog" "the save dialog did not take the keyboard"
shot save-dialog
xdotool key --delay 60 ctrl+a
xdotool type --delay 60 abcdef
xdotool key --delay 60 Home X End Left Left Delete End
xdotool type --delay 60 .bmp
xdotool key Return
await '[ -s "$work/Xabcdf.bmp" ]' "the save dialog's edited name Xabcdf.bmp was not written: $(ls "$work")"
[ "$(head -c 2 "$work/Xabcdf.bmp")" = BM ] || fail "Xabcdf.bmp is not a BMP file"
size=$(identify -format '%wx%h' "$work/Xabcdf.bmp") || fail "identify cannot read Xabcdf.bmp"
[ "$size" = 360x240 ] || fail "the saved picture is $size, not 360x240"
focused_on "$wid" "the keyboard did not come back to the window after the save dialog"
[ "$(keys_seen)" -eq 0 ] || fail "F10 or the menu's keys reached getch"
xdotool key k
await 'grep -q "^key 107$" "$work/out"' "a key typed after the dialog did not reach getch"

# 2. Shift+F10 and the Menu key.
for combo in shift+F10 Menu; do
    xdotool key "$combo"
    await '[ "$(visible)" -ge 2 ]' "$combo did not open the window menu"
    xdotool key Escape
    await '[ "$(visible)" -le 1 ]' "Escape did not close the menu opened by $combo"
    focused_on "$wid"
done
[ "$(keys_seen)" -eq 1 ] || fail "Shift+F10 or the Menu key reached getch"

# 3. The open and print dialogs and a message box.
for step in "o:^Open$:open-dialog:Escape" "p:^Print$:print-dialog:Escape" "m:^Error$:message-box:Return"; do
    key=${step%%:*}; rest=${step#*:}
    title=${rest%%:*}; rest=${rest#*:}
    name=${rest%%:*}; close=${rest#*:}
    xdotool key "$key"
    box=$(timeout 15 xdotool search --sync --onlyvisible --name "$title" | head -n 1)
    [ -n "$box" ] || fail "$name did not open"
    focused_on "$box" "$name did not take the keyboard"
    shot "$name"
    xdotool key "$close"
    await 'grep -q "^back $key$" "$work/out"' "$name did not close with $close"
    focused_on "$wid" "the keyboard did not come back after $name"
done
xdotool key q
e2e_wait_end
[ "$status" -eq 0 ] || fail "exit status $status"
}

# On a bare X server, then under a window manager where one is installed
# (the screenshots show the dialogs framed there).
[ -n "$shots" ] && ! command -v openbox >/dev/null && shooting=yes
session

# 4. A window larger than the screen.
"$app" large >"$work/out" 2>"$work/err" &
pid=$!
e2e_wait_ready
big=$(timeout 10 xdotool search --sync --onlyvisible --name "TULO large e2e" | head -n 1)
[ -n "$big" ] || fail "no window titled \"TULO large e2e\""
eval "$(xdotool getwindowgeometry --shell "$big")"
[ "$WIDTH" -eq 2000 ] && [ "$HEIGHT" -eq 1500 ] || fail "the large window is ${WIDTH}x$HEIGHT, not 2000x1500"
[ "$X" -ge 0 ] && [ "$Y" -ge 0 ] || fail "the large window's corner is off the screen at $X,$Y"
[ "$X" -lt 100 ] && [ "$Y" -lt 100 ] || fail "the large window was left at $X,$Y"
kill "$pid"
wait "$pid" 2>/dev/null

if command -v openbox >/dev/null; then
    openbox >/dev/null 2>&1 &
    wm=$!
    sleep 1
    [ -n "$shots" ] && shooting=yes
    session
    kill "$wm"
fi
echo "PASS"
