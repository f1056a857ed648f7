#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages Velmira needs, where they are missing: to build and run it by
# default; with --windows, also what cross-building velmira.exe takes; with --test, also what
# the test suite, the package checks and the Windows tests under Wine use; with --measure, also
# what scripts/measure-live compares against; with --lint, clang-format and clang-tidy.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  libsdl2-dev libpng-dev libgif-dev libx11-dev libx11-xcb-dev libxcb-shm0-dev
  librsvg2-bin
  libwayland-dev libdecor-0-dev libdecor-0-plugin-1-cairo wayland-protocols
)
windows=(g++-mingw-w64-x86-64 icoutils)
for group in "$@"; do
  case "$group" in
    --windows) packages+=("${windows[@]}") ;;
    --test)
      packages+=(
        "${windows[@]}" googletest wine wine64
        python3 libgtest-dev libbenchmark-dev
        xvfb xauth libxtst-dev libxdamage-dev
        weston
        gifsicle imagemagick
        dpkg-dev file lintian mandoc man-db appstream desktop-file-utils
      ) ;;
    --measure) packages+=(xscreensaver-data-extra strace) ;;
    --lint) packages+=(clang-format clang-tidy) ;;
    *) echo "usage: install-deps.sh [--windows] [--test] [--measure] [--lint]" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}" >&2
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
