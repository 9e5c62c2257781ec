#!/usr/bin/env bash
# One-step set-up, build and run on a fresh Debian machine (as root, or with sudo).
#
#   ./run.sh demo   install what is missing, build, run the demo program
#                   (a real window with a screen, headless without one)
#   ./run.sh test   install what is missing, build and run every test:
#                   plain, under AddressSanitizer + UndefinedBehaviorSanitizer,
#                   the threading tests under ThreadSanitizer, and the
#                   end-to-end tests on the real display under Xvfb, and
#                   each fuzz target for about 30 seconds
#   ./run.sh bench  build and run the benchmarks
set -euo pipefail
cd "$(dirname "$0")"

BUILD_PACKAGES=(build-essential cmake ninja-build pkg-config libsdl2-dev libfreetype-dev libfontconfig-dev
  fonts-dejavu-core fonts-liberation2 fonts-urw-base35 libjpeg62-turbo-dev libgif-dev libpng-dev)
TEST_PACKAGES=(googletest libgtest-dev libgmock-dev libbenchmark-dev libcairo2-dev libpixman-1-dev
  xvfb xauth xdotool x11-utils imagemagick python3-pil clang libfuzzer-14-dev libclang-rt-14-dev)
JOBS=$(nproc 2>/dev/null || echo 2)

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

configure_build() {  # dir, extra cmake args...
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$JOBS"
}

case "${1:-}" in
  demo)
    install_missing "${BUILD_PACKAGES[@]}"
    configure_build build -DTULO_BUILD_TESTS=OFF -DTULO_BUILD_BENCH=OFF
    exec ./build/demo/tulo_demo
    ;;
  test)
    install_missing "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
    echo "== plain build"
    configure_build build
    ctest --test-dir build -LE e2e -j "$JOBS" --output-on-failure --no-tests=error
    echo "== install, then build the README's example with pkg-config"
    prefix=$(mktemp -d)
    cmake --install build --prefix "$prefix" >/dev/null
    pcdir=$(dirname "$(find "$prefix" -name tulo.pc | head -n 1)")
    PKG_CONFIG_PATH="$pcdir" cc tests/consumer/hello.c $(PKG_CONFIG_PATH="$pcdir" pkg-config --cflags --libs tulo) \
      -Wall -Wextra -Werror -o "$prefix/hello"
    rm -rf "$prefix"
    echo "== end to end, real display under Xvfb"
    xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir build -L e2e --output-on-failure --no-tests=error
    echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
    configure_build build-asan -DTULO_SANITIZE=address,undefined -DTULO_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
    ctest --test-dir build-asan -LE e2e -j "$JOBS" --output-on-failure --no-tests=error
    echo "== ThreadSanitizer (threading tests)"
    configure_build build-tsan -DTULO_SANITIZE=thread -DTULO_BUILD_BENCH=OFF -DTULO_BUILD_DEMO=OFF
    setarch "$(uname -m)" -R ctest --test-dir build-tsan -L threads -j "$JOBS" --output-on-failure --no-tests=error
    echo "== fuzzing (bounded)"
    fuzzers=()
    for src in fuzz/*_fuzz.cpp; do fuzzers+=("$(basename "$src" .cpp)"); done
    CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DTULO_BUILD_FUZZ=ON -DTULO_BUILD_TESTS=OFF \
      -DTULO_BUILD_BENCH=OFF -DTULO_BUILD_DEMO=OFF >/dev/null
    cmake --build build-fuzz -j "$JOBS" --target "${fuzzers[@]}"
    for f in "${fuzzers[@]}"; do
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
    ;;
  bench)
    install_missing "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
    configure_build build -DCMAKE_BUILD_TYPE=Release
    for b in build/bench/*_bench; do "$b"; done
    ;;
  *)
    echo "usage: $0 demo|test|bench" >&2
    exit 2
    ;;
esac
