#!/usr/bin/env bash
# Builds the libraries TULO links (zlib, libpng, libjpeg-turbo, giflib,
# FreeType) for WebAssembly with Emscripten, from Debian's own source
# packages, into DIR/prefix. Run once; run.sh web keeps DIR inside build-web/.
#
#   tools/web/build-deps.sh DIR
#
# Needs the Debian source entries (run.sh web enables them) and emcc on PATH.
set -euo pipefail
dir=$(realpath -m "$1")
prefix=$dir/prefix
src=$dir/src
jobs=$(nproc 2>/dev/null || echo 2)
[ -f "$prefix/.complete" ] && exit 0
rm -rf "$src" "$prefix"
mkdir -p "$src" "$prefix"
cd "$src"
# apt-get source unpacks with Debian's patches applied.
apt-get source -q zlib libpng1.6 libjpeg-turbo giflib freetype >/dev/null

# Every library is built with -pthread: the program's threads share its memory.
export CFLAGS="-O2 -pthread"
# CMake runs its checks' programs under node; the machine's node rejects the
# flag Emscripten passes by default and its fetch breaks the module loader.
cmake_configure() {  # source dir, build dir, cmake args...
  local s=$1 b=$2
  shift 2
  emcmake cmake -S "$s" -B "$b" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_C_FLAGS="$CFLAGS" -DCMAKE_CROSSCOMPILING_EMULATOR="$(command -v node);--no-experimental-fetch" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" "$@" >/dev/null
}
cmake_web() {  # source dir, build dir, cmake args...: everything built and installed
  cmake_configure "$@"
  cmake --build "$2" -j "$jobs" >/dev/null
  cmake --install "$2" >/dev/null
}
started=$SECONDS
took() { echo "   ($((SECONDS - started)) s)"; started=$SECONDS; }

echo "-- zlib"
(cd zlib-*/ && emconfigure ./configure --static --prefix="$prefix" >/dev/null && emmake make -j "$jobs" libz.a >/dev/null &&
  emmake make install >/dev/null)
took

echo "-- libpng"
cmake_web libpng1.6-*/ build-png -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
  -DPNG_HARDWARE_OPTIMIZATIONS=OFF -DZLIB_INCLUDE_DIR="$prefix/include" -DZLIB_LIBRARY="$prefix/lib/libz.a"
took

echo "-- libjpeg-turbo"
# The library alone: its programs (cjpeg, djpeg and the rest) are not needed.
cmake_configure libjpeg-turbo-*/ build-jpeg -DWITH_SIMD=OFF -DENABLE_SHARED=OFF -DWITH_TURBOJPEG=OFF
cmake --build build-jpeg -j "$jobs" --target jpeg-static >/dev/null
cp build-jpeg/libjpeg.a "$prefix/lib/"
cp build-jpeg/jconfig.h libjpeg-turbo-*/jpeglib.h libjpeg-turbo-*/jmorecfg.h libjpeg-turbo-*/jerror.h "$prefix/include/"
took

echo "-- giflib"
(cd giflib-*/ && printf '%s\n' dgif_lib egif_lib gifalloc gif_err gif_font gif_hash openbsd-reallocarray quantize |
  xargs -P "$jobs" -I{} sh -c 'emcc $CFLAGS -c "$1.c" -o "$1.o"' sh {} && emar rcs "$prefix/lib/libgif.a" ./*.o && cp gif_lib.h "$prefix/include/")
took

echo "-- FreeType"
# On the zlib above: without it FreeType compiles its own copy, whose symbols clash with it.
cmake_web freetype-*/ build-freetype -DBUILD_SHARED_LIBS=OFF -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON \
  -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_REQUIRE_ZLIB=ON -DZLIB_INCLUDE_DIR="$prefix/include" \
  -DZLIB_LIBRARY="$prefix/lib/libz.a"
took

touch "$prefix/.complete"
