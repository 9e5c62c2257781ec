#!/bin/sh
# The installed library as users link it: installs the build into a scratch
# prefix and builds the user programs of this folder against it
#   - with pkg-config and the shared library (the README's command),
#   - with CMake's find_package and the static variant,
#   - with pkg-config's tulo-static module, the shared library installed beside
#     the archive (a plain -ltulo would pick the shared one).
# The programs that open no window are run and must answer "ok".
# Usage: consumer_test.sh <build dir> <this folder>
set -eu
build=$1
here=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAILED: $*" >&2
    exit 1
}

cmake --install "$build" --prefix "$work/prefix" >/dev/null
pcdir=$(dirname "$(find "$work/prefix" -name tulo.pc | head -n 1)")
libdir=$(dirname "$pcdir")
export PKG_CONFIG_PATH="$pcdir"

echo "-- shared library through pkg-config"
# shellcheck disable=SC2046  # pkg-config prints several words
cc "$here/../../examples/hello.c" $(pkg-config --cflags --libs tulo) -Wall -Wextra -Werror -o "$work/hello" ||
    fail "examples/hello.c"
cc "$here/user_program.c" $(pkg-config --cflags --libs tulo) -Wall -Wextra -Werror -o "$work/user_shared" ||
    fail "user_program.c against the shared library"
[ "$(LD_LIBRARY_PATH="$libdir" "$work/user_shared")" = ok ] || fail "user_program.c (shared) did not answer ok"

echo "-- CMake package, static variant"
mkdir -p "$work/cmake"
cat >"$work/cmake/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(consumer C)
find_package(tulo REQUIRED)
add_executable(user_static_cmake $here/user_program.c)
target_link_libraries(user_static_cmake PRIVATE tulo::tulo_static)
CMAKE
cmake -S "$work/cmake" -B "$work/cmake/build" -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null ||
    fail "find_package(tulo)"
cmake --build "$work/cmake/build" >/dev/null || fail "linking tulo::tulo_static"
[ "$("$work/cmake/build/user_static_cmake")" = ok ] || fail "user_program.c (CMake, static) did not answer ok"
echo "-- static archive through pkg-config tulo-static"
cc "$here/user_program.c" $(pkg-config --cflags --libs tulo-static) -Wall -Wextra -Werror -o "$work/user_static" ||
    fail "user_program.c against libtulo.a with pkg-config --libs tulo-static"
[ "$("$work/user_static")" = ok ] || fail "user_program.c (static) did not answer ok"
if ldd "$work/user_static" | grep -q libtulo; then fail "the static program still loads libtulo"; fi

echo ok
