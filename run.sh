#!/usr/bin/env bash
# One-step set-up, build and run on a fresh Debian machine (as root, or with sudo).
#
#   ./run.sh demo   install what is missing, build, run the demo program
#                   (a real window with a screen; without one, its window
#                   is saved as build/tulo_demo.png)
#   ./run.sh test   install what is missing, build and run every test:
#                   plain, the installed library as a user links it, the
#                   Debian packages installed and used as a user would, under
#                   AddressSanitizer + UndefinedBehaviorSanitizer, the
#                   threading tests and the stress test under ThreadSanitizer,
#                   the end-to-end tests on the real display under Xvfb, the
#                   browser build in headless Chromium, and each fuzz target
#                   for about 30 seconds
#   ./run.sh bench  build and run the benchmarks (release build in build-release/)
#   ./run.sh package  build the Debian packages libtulo0, libtulo-dev and
#                   tulo-tools into build/packages/ and check them with lintian
#   ./run.sh web [PROGRAM.c [FILE...]]  build the library, the demo and the
#                   examples (or PROGRAM.c, with the FILEs bundled into its
#                   working directory) for the browser into build-web/, with
#                   Debian's Emscripten; the libraries it needs are built once
#                   from Debian's source packages into build-web/deps/
#   ./run.sh web --serve  serve build-web/ on http://127.0.0.1:8080/
#
# The commands work in any order on the same checkout: each one configures its
# build tree with every option it relies on. Tests use nothing but what the
# lists below install.
set -euo pipefail
cd "$(dirname "$0")"

BUILD_PACKAGES=(build-essential cmake ninja-build pkg-config libsdl2-dev libfreetype-dev libfontconfig-dev
  libcups2-dev zlib1g-dev fonts-dejavu-core fonts-liberation2 fonts-urw-base35 libjpeg62-turbo-dev libgif-dev libpng-dev
  libchafa-dev)
TEST_PACKAGES=(googletest libgtest-dev libgmock-dev libbenchmark-dev libcairo2-dev libpixman-1-dev libsdl2-gfx-dev
  xvfb xauth xdotool x11-utils imagemagick openbox python3-pil clang libfuzzer-14-dev libclang-rt-14-dev poppler-utils
  doxygen lintian tmux xterm chromium)
# The browser build (run.sh web, and the browser stage of run.sh test).
WEB_PACKAGES=(emscripten nodejs dpkg-dev cmake ninja-build python3 fonts-dejavu-core fonts-liberation2
  fonts-urw-base35)
JOBS=$(nproc 2>/dev/null || echo 2)
# Seconds the stress test runs under ThreadSanitizer.
STRESS_SECONDS=${STRESS_SECONDS:-60}

install_missing() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
}

configure() {  # dir, cmake args...
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
}

build() {  # dir, extra build args...
  local dir=$1
  shift
  cmake --build "$dir" -j "$JOBS" "$@"
}

run_demo() {
  install_missing "${BUILD_PACKAGES[@]}"
  # A tree the test command configured already builds the demo; a new one
  # builds only the library and the demo, which needs no test packages.
  if [ ! -f build/CMakeCache.txt ]; then
    configure build -DTULO_BUILD_TESTS=OFF -DTULO_BUILD_BENCH=OFF -DTULO_BUILD_DEMO=ON
  else
    configure build -DTULO_BUILD_DEMO=ON
  fi
  build build --target tulo_demo tulo-run
  if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec ./build/demo/tulo_demo
  fi
  # No screen: the demo runs on the in-memory display and its window is kept as a picture.
  ./build/tools/tulo-run ./build/demo/tulo_demo --shot build/tulo_demo.png
  echo "No screen here (DISPLAY is not set): the demo's window is saved in $PWD/build/tulo_demo.png"
}

stage_plain() {
  echo "== plain build (unit and threading tests, the installed library as users link it)"
  configure build -DTULO_BUILD_TESTS=ON -DTULO_BUILD_BENCH=ON -DTULO_BUILD_DEMO=ON
  build build
  ctest --test-dir build -LE 'e2e|stress' -j "$JOBS" --output-on-failure --no-tests=error
}

# The Debian packages of the plain tree (its manual included), checked with lintian.
make_packages() {
  rm -rf build/packages
  (cd build && cpack -G DEB >/dev/null)
  lintian --fail-on error --suppress-tags initial-upload-closes-no-bugs build/packages/*.deb
}

stage_package() {
  echo "== Debian packages: lintian, installed with apt-get, the README's first program built and run, removed"
  local start=$SECONDS
  make_packages
  sh packaging/installed_test.sh build/packages examples/hello.c
  echo "-- the package stage took $((SECONDS - start)) s"
}

stage_e2e() {
  echo "== end to end, real display under Xvfb"
  xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --test-dir build -L e2e --output-on-failure --no-tests=error
}

# The browser build from scratch (its libraries from Debian's source packages),
# then the demo and the test program in headless Chromium: the demo's canvas
# against the desktop's picture of the demo, keys, clicks, a blocking getch,
# files offered as downloads, stacked windows (tests/web/browser_check.mjs).
stage_web() {
  echo "== in the browser: the web build and headless Chromium"
  local start=$SECONDS
  enable_debian_sources
  configure_web -UTULO_WEB_PROGRAM -UTULO_WEB_FILES
  build build-web --target tulo_demo web_check
  local out=build-web/browser_check
  mkdir -p "$out"
  # The demo's window as the desktop draws it, without a screen.
  ./build/tools/tulo-run ./build/demo/tulo_demo --shot "$out/desktop_demo.png" >/dev/null
  node tests/web/browser_check.mjs build-web "$out" "$out/desktop_demo.png"
  echo "-- the browser stage took $((SECONDS - start)) s"
}

stage_asan() {
  echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
  configure build-asan -DTULO_SANITIZE=address,undefined -DTULO_BUILD_TESTS=ON -DTULO_BUILD_BENCH=OFF \
    -DTULO_BUILD_DEMO=ON -DCMAKE_BUILD_TYPE=Debug
  build build-asan
  ctest --test-dir build-asan -LE 'e2e|stress' -j "$JOBS" --output-on-failure --no-tests=error
}

stage_tsan() {
  echo "== ThreadSanitizer (threading tests, then the stress test for ${STRESS_SECONDS} s)"
  configure build-tsan -DTULO_SANITIZE=thread -DTULO_BUILD_TESTS=ON -DTULO_BUILD_BENCH=OFF -DTULO_BUILD_DEMO=OFF
  build build-tsan
  # ThreadSanitizer needs the address space laid out without randomisation.
  setarch "$(uname -m)" -R ctest --test-dir build-tsan -L threads -j "$JOBS" --output-on-failure --no-tests=error
  STRESS_SECONDS=$STRESS_SECONDS setarch "$(uname -m)" -R \
    ctest --test-dir build-tsan -L stress --output-on-failure --no-tests=error
}

stage_fuzz() {
  echo "== fuzzing (bounded)"
  local fuzzers=()
  for src in fuzz/*_fuzz.cpp; do fuzzers+=("$(basename "$src" .cpp)"); done
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DTULO_BUILD_FUZZ=ON -DTULO_BUILD_TESTS=OFF \
    -DTULO_BUILD_BENCH=OFF -DTULO_BUILD_DEMO=OFF >/dev/null
  cmake --build build-fuzz -j "$JOBS" --target "${fuzzers[@]}"
  for f in "${fuzzers[@]}"; do
    local work
    work=$(mktemp -d)
    [ -d "fuzz/corpus/${f%_fuzz}" ] && cp -r "fuzz/corpus/${f%_fuzz}/." "$work/"
    echo "-- $f"
    if ! (cd "$work" && "$OLDPWD/build-fuzz/fuzz/$f" -max_total_time=30 -print_final_stats=1 . >"$work.log" 2>&1); then
      tail -n 60 "$work.log"
      echo "fuzz target $f found a fault" >&2
      exit 1
    fi
    grep -E '^(Done|stat::number_of_executed_units)' "$work.log" || true
    rm -rf "$work" "$work.log"
  done
}

run_tests() {
  install_missing "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${WEB_PACKAGES[@]}"
  stage_plain
  stage_package
  stage_e2e
  stage_web
  stage_asan
  stage_tsan
  stage_fuzz
}

run_bench() {
  install_missing "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
  configure build-release -DCMAKE_BUILD_TYPE=Release -DTULO_BUILD_TESTS=OFF -DTULO_BUILD_BENCH=ON \
    -DTULO_BUILD_DEMO=OFF
  build build-release
  for b in build-release/bench/*_bench; do "$b"; done
}

run_package() {
  install_missing "${BUILD_PACKAGES[@]}" doxygen lintian
  # A tree the test command configured is reused; a new one builds what the packages hold.
  if [ ! -f build/CMakeCache.txt ]; then
    configure build -DTULO_BUILD_TESTS=OFF -DTULO_BUILD_BENCH=OFF -DTULO_BUILD_DEMO=OFF
  else
    configure build
  fi
  build build --target tulo tulo_static tulo-run tulo_docs
  make_packages
  echo "Packages in $PWD/build/packages:"
  ls build/packages/*.deb
}

# Source entries for apt-get source, derived from the machine's own Debian
# entries (the main archive's suites; the security archive keeps no sources of
# superseded versions).
enable_debian_sources() {
  local list=/etc/apt/sources.list.d/tulo-web-src.sources
  [ -f "$list" ] && return 0
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    awk 'BEGIN { RS = ""; ORS = "\n\n" } /Types: deb/ && !/security/ { sub(/Types: deb\n/, "Types: deb-src\n"); print }' \
      /etc/apt/sources.list.d/debian.sources | "${sudo[@]}" tee "$list" >/dev/null
  elif [ -f /etc/apt/sources.list ]; then
    list=/etc/apt/sources.list.d/tulo-web-src.list
    grep -E '^deb ' /etc/apt/sources.list | grep -v security | sed 's/^deb /deb-src /' | "${sudo[@]}" tee "$list" >/dev/null
  fi
  "${sudo[@]}" apt-get update -q
}

# Builds the dependencies once into build-web/deps and configures build-web
# with Emscripten; arguments go to CMake.
configure_web() {
  # Debian's Emscripten with the machine's Node 20: its optimiser needs the
  # system's node modules, and node must run without its own fetch.
  export NODE_PATH=/usr/share/nodejs
  tools/web/build-deps.sh build-web/deps
  emcmake cmake -S cmake/web -B build-web -G Ninja -DTULO_WEB_DEPS="$PWD/build-web/deps/prefix" \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$(command -v node);--no-experimental-fetch" "$@" >/dev/null
}

run_web() {
  if [ "${1:-}" = --serve ]; then
    exec python3 tools/web/serve.py build-web
  fi
  local program=() files=()
  if [ -n "${1:-}" ]; then
    [ -f "$1" ] || { echo "no such program: $1" >&2; exit 2; }
    program=(-DTULO_WEB_PROGRAM="$(realpath "$1")")
    for f in "${@:2}"; do
      [ -f "$f" ] || { echo "no such file: $f" >&2; exit 2; }
      files+=("$(realpath "$f")")
    done
  else
    program=(-UTULO_WEB_PROGRAM)
  fi
  install_missing "${WEB_PACKAGES[@]}"
  enable_debian_sources
  local start=$SECONDS
  configure_web "${program[@]}" -DTULO_WEB_FILES="$(IFS=';'; echo "${files[*]}")"
  build build-web
  local page=tulo_demo.html
  [ -n "${1:-}" ] && page=$(basename "${1%.*}").html
  echo "Built for the browser in $PWD/build-web ($((SECONDS - start)) s): ./run.sh web --serve, then open"
  echo "http://127.0.0.1:8080/$page"
}

case "${1:-}" in
  demo) run_demo ;;
  test) run_tests ;;
  bench) run_bench ;;
  package) run_package ;;
  web) run_web "${@:2}" ;;
  *)
    echo "usage: $0 demo|test|bench|package|web [PROGRAM.c [FILE...]|--serve]" >&2
    exit 2
    ;;
esac
