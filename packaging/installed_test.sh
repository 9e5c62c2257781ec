#!/bin/sh
# The Debian packages as a user meets them: installs them with apt-get, builds
# the README's first program against the installed files with pkg-config (shared
# and tulo-static) and with CMake's find_package, runs it with tulo-run (no
# screen needed), checks the manual page, then removes the packages again.
# Usage: installed_test.sh <folder of .deb files> <first program .c>   (as root, or with sudo)
set -eu
debs=$(cd "$1" && pwd)
program=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
work=$(mktemp -d)
packages="libtulo0 libtulo-dev tulo-tools"
cleanup() {
    DEBIAN_FRONTEND=noninteractive $sudo apt-get purge -y -q $packages >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAILED: $*" >&2
    exit 1
}

for p in $packages; do
    if dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        trap - EXIT
        rm -rf "$work"
        fail "$p is installed already; remove it first (this check installs and removes the packages)"
    fi
done
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends \
    "$debs"/libtulo0_*.deb "$debs"/libtulo-dev_*.deb "$debs"/tulo-tools_*.deb >"$work/apt.log" 2>&1 ||
    { cat "$work/apt.log"; fail "apt-get install of the packages"; }

cd "$work"
# Only what the packages installed: no build tree, no PKG_CONFIG_PATH, no prefix path.
unset PKG_CONFIG_PATH CMAKE_PREFIX_PATH LD_LIBRARY_PATH
# shellcheck disable=SC2046  # pkg-config prints several words
cc "$program" $(pkg-config --cflags --libs tulo) -Wall -Wextra -Werror -o hello || fail "cc with pkg-config tulo"
# shellcheck disable=SC2046
cc "$program" $(pkg-config --cflags --libs tulo-static) -Wall -Wextra -Werror -o hello_static ||
    fail "cc with pkg-config tulo-static"
if ldd hello_static | grep -q libtulo; then fail "the tulo-static program loads libtulo.so"; fi
mkdir cmake
cat >cmake/CMakeLists.txt <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(first C)
find_package(tulo REQUIRED)
add_executable(hello_cmake $program)
target_link_libraries(hello_cmake PRIVATE tulo::tulo)
CMAKE
cmake -S cmake -B cmake/build >/dev/null || fail "find_package(tulo)"
cmake --build cmake/build >/dev/null || fail "building with tulo::tulo"

for exe in ./hello ./hello_static ./cmake/build/hello_cmake; do
    tulo-run "$exe" --keys space --shot "$exe.png" >run.log 2>&1 || { cat run.log; fail "tulo-run $exe"; }
    [ -s "$exe.png" ] || fail "tulo-run saved no picture of $exe"
done
dpkg-deb -c "$debs"/libtulo-dev_*.deb | grep 'man3/circle\.3tulo\.gz' >/dev/null || fail "libtulo-dev holds no page circle(3tulo)"
# Where dpkg installs manual pages at all (some images leave them out), man finds it.
if command -v man >/dev/null && [ -e /usr/share/man/man3/circle.3tulo.gz ]; then
    man -w 3tulo circle >/dev/null || fail "man 3tulo circle finds no page"
fi
echo "ok: the packages install, build the first program three ways, run it and remove cleanly"
