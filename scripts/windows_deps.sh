#!/usr/bin/env bash
# Cross-builds the libraries the Windows saver links statically (libjpeg-turbo and,
# with --gtest, GoogleTest) from Debian's own source packages, into BUILD_DIR/deps:
#
#     scripts/windows_deps.sh [--gtest] BUILD_DIR
#
# The sources come through apt's own client with a private sources list (a deb-src copy of the
# system's Debian entry), so the system's apt set-up stays as it is. Each library is built
# once; a second run finds its stamp and returns at once.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/lib.sh
source "$root/scripts/lib.sh"

with_gtest=0
if [ "${1:-}" = --gtest ]; then
  with_gtest=1
  shift
fi
if [ $# -ne 1 ]; then
  echo "usage: $0 [--gtest] BUILD_DIR" >&2
  exit 2
fi
mkdir -p "$1"
build=$(cd "$1" && pwd)
deps=$build/deps
work=$build/deps-src
mkdir -p "$deps" "$work"

# What each tool is for, so a missing one names the package that brings it.
need_tools windows_deps x86_64-w64-mingw32-gcc-posix:gcc-mingw-w64-x86-64-posix \
  x86_64-w64-mingw32-g++-posix:g++-mingw-w64-x86-64-posix \
  x86_64-w64-mingw32-windres:binutils-mingw-w64-x86-64 nasm:nasm cmake:cmake \
  dpkg-source:dpkg-dev apt-get:apt || exit 1

toolchain=$root/cmake/mingw-w64.cmake
jobs=${SAVER_JOBS:-2}

# Fetches and unpacks one Debian source package into $work/<package>; prints the folder.
fetch_source() {
  local package=$1
  local dir=$work/$package
  if [ -f "$dir/.unpacked" ]; then
    cat "$dir/.unpacked"
    return
  fi
  local apt_dir=$work/apt
  if [ ! -f "$apt_dir/.updated" ]; then
    mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial"
    local system_entry=/etc/apt/sources.list.d/debian.sources
    if [ ! -f "$system_entry" ]; then
      echo "windows_deps: $system_entry (the system's Debian sources entry) is missing" >&2
      exit 1
    fi
    sed 's/^Types:.*/Types: deb-src/' "$system_entry" >"$apt_dir/sources.list.d/debian-src.sources"
    apt-get -qq -o Dir::Etc::SourceList=/dev/null \
      -o Dir::Etc::SourceParts="$apt_dir/sources.list.d" \
      -o Dir::State::Lists="$apt_dir/lists" update >&2
    touch "$apt_dir/.updated"
  fi
  rm -rf "$dir"
  mkdir -p "$dir"
  (cd "$dir" && apt-get -qq -o Dir::Etc::SourceList=/dev/null \
    -o Dir::Etc::SourceParts="$apt_dir/sources.list.d" \
    -o Dir::State::Lists="$apt_dir/lists" source --download-only "$package" >&2)
  local dsc
  dsc=$(ls "$dir"/*.dsc | head -n 1)
  if [ -z "$dsc" ]; then
    echo "windows_deps: apt-get found no source package $package" >&2
    exit 1
  fi
  (cd "$dir" && dpkg-source -q --no-check -x "$dsc" tree >&2)
  echo "$dir/tree" >"$dir/.unpacked"
  echo "$dir/tree"
}

# Configures, builds and installs one CMake project for Windows into $deps.
cross_build() {
  local name=$1 source=$2
  shift 2
  local stamp=$deps/.$name.built
  [ -f "$stamp" ] && return
  echo "windows_deps: building $name for Windows" >&2
  rm -rf "$work/build-$name"
  local log=$work/build-$name.log
  if ! { cmake -S "$source" -B "$work/build-$name" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$deps" "$@" &&
    cmake --build "$work/build-$name" -j "$jobs" &&
    cmake --install "$work/build-$name"; } >"$log" 2>&1; then
    tail -n 30 "$log" >&2
    echo "windows_deps: building $name failed; the whole log is $log" >&2
    exit 1
  fi
  touch "$stamp"
}

jpeg=$(fetch_source libjpeg-turbo)
cross_build libjpeg-turbo "$jpeg" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF \
  -DWITH_JPEG8=OFF -DCMAKE_SYSTEM_PROCESSOR=AMD64

if [ "$with_gtest" -eq 1 ]; then
  gtest=$(fetch_source googletest)
  cross_build googletest "$gtest" -DBUILD_GMOCK=OFF -Dgtest_disable_pthreads=OFF
fi
echo "windows_deps: libraries in $deps" >&2
