#!/bin/sh
# What a program says on standard error about the screen it did not get:
#   - no screen named: one line for the first window, naming TULO_SNAPSHOT and
#     tulo-run; nothing when snapshots or the in-memory display were asked for;
#   - a screen named that cannot be opened: a line that says so, every run.
# Usage: screen_messages_test.sh PROGRAM
set -u
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAILED: $*" >&2
    exit 1
}
# run NAME ENV...: runs the program with the environment's screen variables
# removed and ENV added; its standard error lands in $work/NAME.
run() {
    name=$1
    shift
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u TULO_HEADLESS -u TULO_SNAPSHOT \
        XDG_RUNTIME_DIR="$work" "$@" "$program" 2>"$work/$name") || fail "$name: exit status $?"
    [ "$out" = ok ] || fail "$name: $out"
}

run no_screen
[ "$(grep -c . "$work/no_screen")" -eq 1 ] || fail "no screen: not one line: $(cat "$work/no_screen")"
grep -q "^tulo: no screen" "$work/no_screen" || fail "no screen: $(cat "$work/no_screen")"
grep -q "TULO_SNAPSHOT" "$work/no_screen" && grep -q "tulo-run" "$work/no_screen" ||
    fail "no screen: the ways out are not named: $(cat "$work/no_screen")"

mkdir "$work/pictures"
run snapshots TULO_SNAPSHOT="$work/pictures"
[ -s "$work/snapshots" ] && fail "snapshots: $(cat "$work/snapshots")"
run asked TULO_HEADLESS=1
[ -s "$work/asked" ] && fail "in-memory display asked for: $(cat "$work/asked")"

# A display number that no server serves.
for attempt in 1 2; do
    run "unreachable$attempt" DISPLAY=:7491
    grep -q "^tulo: cannot open the screen (DISPLAY=:7491): .*windows live in memory" "$work/unreachable$attempt" ||
        fail "unreachable screen, run $attempt: $(cat "$work/unreachable$attempt")"
done
echo ok
