#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages Velmira needs, where they are missing: to build and run it by
# default; with --test, also what the test suite and the package checks use; with --measure,
# also what scripts/measure-live compares against.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  libsdl2-dev libpng-dev libgif-dev libx11-dev libx11-xcb-dev libxcb-shm0-dev
  librsvg2-bin
)
for group in "$@"; do
  case "$group" in
    --test)
      packages+=(
        python3 libgtest-dev libbenchmark-dev
        xvfb xauth libxtst-dev libxdamage-dev
        gifsicle imagemagick
        dpkg-dev file lintian mandoc man-db appstream desktop-file-utils
      ) ;;
    --measure) packages+=(xscreensaver-data-extra strace) ;;
    *) echo "usage: install-deps.sh [--test] [--measure]" >&2; exit 2 ;;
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
