#!/usr/bin/env bash
# The steps that the dependency builders (scripts/windows/build-deps.sh, scripts/web/build-deps.sh)
# share: each library built from its tarball in $deps into $sysroot, again only when the tarball
# or its recipe changed, with its licence texts taken every time. Sourced; the builder sets
# deps, sysroot, work and label, and defines build_NAME for each library and recipe_text, which
# prints what of the recipe a stamp covers.

# The licence texts of tarball $2, for a packed demo: its own files at the top of its tree.
licence() {
  local name=$1 tarball="$deps/$2"
  tar -tf "$tarball" | awk -F/ 'NF == 2 && $2 ~ /^(COPYING|LICENSE|LICENCE|COPYRIGHT)/' |
    xargs tar -xOf "$tarball" >"$sysroot/licenses/$name.txt"
}

# Runs `build_NAME` in a fresh copy of tarball $2's tree when the tarball or the recipe differs
# from the stamp in $sysroot/stamps/.
step() {
  local name=$1 tarball="$deps/$2" sum
  licence "$name" "$2"
  sum=$( (sha256sum <"$tarball"; recipe_text "$name") | sha256sum | cut -d' ' -f1)
  if [ "$(cat "$sysroot/stamps/$name" 2>/dev/null)" = "$sum" ]; then
    return
  fi
  echo "$label dependencies: building $name"
  rm -rf "${work:?}/$name"
  mkdir -p "$work/$name"
  tar -xf "$tarball" -C "$work/$name" --strip-components=1
  # In a background subshell, so that the recipe stops at its first failing command.
  (set -e; cd "$work/$name"; "build_$name") >"$work/$name.log" 2>&1 &
  wait $! ||
    { echo "$label dependencies: $name failed, see $work/$name.log"; tail -20 "$work/$name.log"; exit 1; }
  echo "$sum" >"$sysroot/stamps/$name"
}

# The libraries that every build takes as sources: RtMidi's (one file, compiled into the engine),
# pocketfft's, for the spectrum, and stb's
# image headers with a library of their implementations and a pkg-config file, as Debian's
# package has. $CC and $AR are the build's compiler and archiver.
build_rtmidi() {
  mkdir -p "$sysroot/include/rtmidi"
  cp RtMidi.cpp RtMidi.h "$sysroot/include/rtmidi/"
}

build_pocketfft() {
  mkdir -p "$sysroot/include/pocketfft"
  cp pocketfft.c pocketfft.h "$sysroot/include/pocketfft/"
}

build_stb() {
  cp stb_image.h stb_image_write.h "$sysroot/include/"
  printf '#define STB_IMAGE_IMPLEMENTATION\n#include "stb_image.h"\n#define STB_IMAGE_WRITE_IMPLEMENTATION\n#include "stb_image_write.h"\n' >stb.c
  $CC -O2 -c stb.c -o stb.o
  $AR rcs "$sysroot/lib/libstb.a" stb.o
  mkdir -p "$sysroot/lib/pkgconfig"
  cat >"$sysroot/lib/pkgconfig/stb.pc" <<PC
prefix=$sysroot
Name: stb
Description: single-file image libraries
Version: 0
Libs: -L\${prefix}/lib -lstb
Cflags: -I\${prefix}/include
PC
}
