# Shared by the end-to-end scripts: start a program in the background with its
# output captured, fail with that output shown, and wait for the program to
# say it is ready or to end.
#   e2e_start PROGRAM [stdin-fifo]   starts it; sets pid and work
#   e2e_wait_ready                   waits until it printed "ready"
#   e2e_wait_end                     waits until it ended; sets status
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

e2e_start() {
    if [ "${2:-}" = fifo ]; then
        mkfifo "$work/in"
        "$1" <"$work/in" >"$work/out" 2>"$work/err" &
        pid=$!
        exec 3>"$work/in"  # keeps the program's standard input open until we answer
    else
        "$1" >"$work/out" 2>"$work/err" &
        pid=$!
    fi
}

fail() {
    echo "FAIL: $*"
    echo "--- program output:"; cat "$work/out" "$work/err"
    kill "$pid" 2>/dev/null
    exit 1
}

e2e_wait_ready() {
    i=0
    until grep -q ready "$work/out"; do
        i=$((i + 1))
        [ $i -gt 100 ] && fail "the program did not open its window"
        kill -0 "$pid" 2>/dev/null || fail "the program ended early"
        sleep 0.1
    done
}

e2e_wait_end() {
    i=0
    while kill -0 "$pid" 2>/dev/null; do
        i=$((i + 1))
        [ $i -gt 100 ] && fail "the program did not end"
        sleep 0.1
    done
    wait "$pid"
    status=$?
}
