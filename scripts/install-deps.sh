#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages Velmira needs, where they are missing: to build and run it by
# default; with --windows, also what cross-building velmira.exe and its tests (run under Wine)
# takes; with --test, also what the test suite and the package checks use; with --measure, also
# what scripts/measure-live compares against; with --lint, clang-format and clang-tidy; with
# --web, what building the page with emscripten, its tests under node and in headless Chromium
# and Firefox ESR, and scripts/measure-web use; with --npm, npm, for scripts/lint --web where
# Node came without it.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  libpng-dev libgif-dev libxcb1-dev libxcb-shm0-dev libxcb-icccm4-dev
  librsvg2-bin
  libwayland-dev libdecor-0-dev libdecor-0-plugin-1-cairo wayland-protocols
  librust-wayland-protocols-dev
)
# GoogleTest's sources are built with MinGW; Wine, Xvfb and Python run the tests; Xephyr gives
# Wine two monitors; makensis and wixl make the installers, whose test looks for the window with
# xwininfo.
windows=(g++-mingw-w64-x86-64 icoutils googletest wine wine64 xvfb xserver-xephyr python3 nsis wixl
  x11-utils)
for group in "$@"; do
  case "$group" in
    --windows) packages+=("${windows[@]}") ;;
    --test)
      packages+=(
        "${windows[@]}" libgtest-dev libbenchmark-dev
        xauth libx11-dev libx11-xcb-dev libxtst-dev libxdamage-dev libxfixes-dev fluxbox locales
        x11-xserver-utils
        weston sway cage grim xwayland mutter dbus libglib2.0-bin binutils
        swayidle wtype kwin-wayland
        gifsicle imagemagick
        xscreensaver libfaketime
        dpkg-dev file lintian mandoc man-db appstream desktop-file-utils devscripts
      ) ;;
    --measure) packages+=(xscreensaver-data-extra strace) ;;
    --lint) packages+=(clang-format clang-tidy) ;;
    --web) packages+=(emscripten nodejs googletest chromium firefox-esr python3 python3-websocket) ;;
    --npm) packages+=(npm) ;;
    *) echo "usage: install-deps.sh [--windows] [--test] [--measure] [--lint] [--web] [--npm]" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  # sudo, when it is there and may run apt-get: without a password, or asking for one on the
  # terminal. Otherwise the one line to run as root, and nothing else done.
  if ! command -v sudo >/dev/null ||
    ! { sudo -n true 2>/dev/null || { [ -t 0 ] && sudo -v; }; }; then
    echo "install-deps.sh: run as root: apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
  sudo=(sudo)
fi
echo "installing: ${missing[*]}" >&2
# Through env, as sudo keeps none of the caller's environment.
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
  "${missing[@]}" >/dev/null
