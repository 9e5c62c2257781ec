#!/bin/sh
# Frames per second of the animation benchmark's frame (tests/web/animation_fps.c)
# in headless Chromium against the same program natively: on a real display
# (SDL under Xvfb) and on the in-memory display. Not a test: it prints figures.
#
#   tests/web/animation_fps.sh
#
# Needs ./run.sh web (build-web/animation_fps.html) and the plain build
# (build/library/libtulo.so, as ./run.sh test or the README's cmake lines make it).
set -eu
cd "$(dirname "$0")/../.."
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cc -O2 -Ilibrary/include tests/web/animation_fps.c build/library/libtulo.so -Wl,-rpath,"$PWD/build/library" \
  -o "$tmp/animation_fps"
echo "native, in memory:    $(TULO_DISPLAY=headless "$tmp/animation_fps")"
echo "native, SDL on Xvfb:  $(xvfb-run -a -s '-screen 0 1280x1024x24 -noreset' "$tmp/animation_fps")"
node tests/web/browser_check.mjs --fps build-web | grep '^browser'
