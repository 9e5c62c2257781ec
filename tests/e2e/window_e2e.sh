#!/bin/sh
# Runs the window end-to-end program on the display and checks with xwininfo
# that its two windows have the requested client sizes and the title.
set -u
app=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkfifo "$work/in"

"$app" <"$work/in" >"$work/out" 2>"$work/err" &
pid=$!
exec 3>"$work/in"  # keeps the program's standard input open until we answer

fail() {
    echo "FAIL: $*"
    echo "--- program output:"; cat "$work/out" "$work/err"
    kill "$pid" 2>/dev/null
    exit 1
}

i=0
until grep -q ready "$work/out"; do
    i=$((i + 1))
    [ $i -gt 100 ] && fail "the program did not open its windows"
    kill -0 "$pid" 2>/dev/null || fail "the program ended early"
    sleep 0.1
done
sleep 0.5

info=$(xwininfo -name "TULO e2e window") || fail "no window titled \"TULO e2e window\""
echo "$info" | grep -q "Width: 320" || fail "titled window width: $info"
echo "$info" | grep -q "Height: 200" || fail "titled window height: $info"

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
