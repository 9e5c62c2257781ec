#!/bin/sh
# Makes the README's picture of the demo in a terminal: the demo runs on the
# terminal display in a tmux pane of 82 x 31 cells whose cells say they are
# 8 x 16 pixels, the pane is read back with capture-pane and drawn as a PNG.
#   screenshot.sh DEMO OUT.png
set -eu
demo=$1
out=$2
here=$(dirname "$0")
sock=tulo-shot-$$
work=$(mktemp -d)
trap 'tmux -L "$sock" kill-server 2>/dev/null; rm -rf "$work"' EXIT
# The pane's cells take the pixel size of a common terminal font before the demo starts.
tmux -L "$sock" -f /dev/null new-session -d -x 82 -y 31 \
    "python3 -c 'import fcntl, struct, sys, termios; fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack(\"HHHH\", 31, 82, 656, 496))'; \
     COLORTERM=truecolor TULO_DISPLAY=terminal '$demo'; sleep 60"
sleep 3
tmux -L "$sock" capture-pane -p -e -N -t 0 >"$work/pane"
tmux -L "$sock" send-keys -t 0 Enter
python3 "$here/pane_picture.py" "$out" <"$work/pane"
echo "$out"
