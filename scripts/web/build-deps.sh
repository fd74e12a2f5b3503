#!/usr/bin/env bash
# Builds demohost's dependencies for the browser (WebAssembly, Emscripten) from the source tarballs
# in ../shared/deps/ into the sysroot folder $1 (include/, lib/ with static libraries, licenses/).
# Each is built again only when its tarball or its recipe below changed: a stamp in $1/stamps/
# keeps their checksum. Window, GL and OpenAL come with Emscripten itself.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
deps=${DEMOHOST_DEPS:-$root/../shared/deps}
sysroot=$(mkdir -p "$1" && cd "$1" && pwd)
work="$sysroot/src"
jobs=$(nproc)
export NODE_PATH=/usr/share/nodejs
CC=emcc
AR=emar
mkdir -p "$sysroot/stamps" "$work" "$sysroot/lib/pkgconfig" "$sysroot/include" "$sysroot/licenses"

label=web
. "$root/scripts/deps_steps.sh"

# What a stamp covers: the recipe, the CMake builds' options and the type-size check they use.
recipe_text() {
  declare -f "build_$1" cmake_build
  cat "$root"/scripts/web/cmake/*
}

# A CMake build; type sizes are found by compiling alone (scripts/web/cmake/CheckTypeSize.cmake).
cmake_build() {
  emcmake cmake -S "${1:-.}" -B out -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$sysroot" \
    -DCMAKE_PREFIX_PATH="$sysroot" -DCMAKE_FIND_ROOT_PATH="$sysroot" -DBUILD_SHARED_LIBS=OFF \
    -DCMAKE_MODULE_PATH="$root/scripts/web/cmake" "${@:2}"
  cmake --build out -j "$jobs"
  cmake --install out
}

# Lua's core and libraries as one static library (no interpreter: the page has no terminal).
build_lua() {
  (cd src && emcc -O2 -DLUA_USE_POSIX -c lapi.c lcode.c ldebug.c ldo.c ldump.c lfunc.c lgc.c \
    llex.c lmem.c lobject.c lopcodes.c lparser.c lstate.c lstring.c ltable.c ltm.c lundump.c \
    lvm.c lzio.c lauxlib.c lbaselib.c ldblib.c liolib.c lmathlib.c loslib.c ltablib.c lstrlib.c \
    loadlib.c linit.c && emar rcs liblua.a ./*.o)
  cp src/liblua.a "$sysroot/lib/"
  mkdir -p "$sysroot/include/lua5.1"
  cp src/lua.h src/luaconf.h src/lualib.h src/lauxlib.h etc/lua.hpp "$sysroot/include/lua5.1/"
}

build_ogg() { cmake_build . -DINSTALL_DOCS=OFF -DBUILD_TESTING=OFF; }
build_vorbis() { cmake_build . -DBUILD_TESTING=OFF; }
build_opus() {
  cmake_build . -DOPUS_BUILD_TESTING=OFF -DOPUS_BUILD_PROGRAMS=OFF -DOPUS_STACK_PROTECTOR=OFF \
    -DOPUS_FORTIFY_SOURCE=OFF
}
build_flac() {
  cmake_build . -DWITH_STACK_PROTECTOR=OFF -DWITH_FORTIFY_SOURCE=OFF -DWITH_OGG=ON \
    -DBUILD_CXXLIBS=OFF -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF -DBUILD_DOCS=OFF \
    -DINSTALL_MANPAGES=OFF
}
build_mpg123() { cmake_build ports/cmake -DBUILD_LIBOUT123=OFF -DBUILD_PROGRAMS=OFF; }
build_lame() {
  emconfigure ./configure --host=i686-pc-linux-gnu --prefix="$sysroot" --disable-shared \
    --disable-frontend --disable-decoder
  emmake make -j "$jobs"
  emmake make install
}
build_sndfile() {
  cmake_build . -DENABLE_EXTERNAL_LIBS=ON -DENABLE_MPEG=ON -DBUILD_PROGRAMS=OFF \
    -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF -DENABLE_CPACK=OFF -DINSTALL_MANPAGES=OFF
}

step lua lua5.1_5.1.5.orig.tar.gz
step ogg libogg-1.3.6.tar.gz
step vorbis libvorbis-1.3.7.tar.gz
step opus opus-1.4.tar.gz
step flac flac-1.4.3.tar.gz
step mpg123 mpg123-1.33.4.tar.gz
step lame lame_3.100.orig.tar.gz
step sndfile libsndfile-1.2.2.tar.gz
step rtmidi rtmidi_5.0.0.orig.tar.gz
step pocketfft pocketfft-c.tar.gz
step stb stb-31c1ad3-image.tar.gz
