#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages Velmira needs, where they are missing: to build and run it by
# default; with --windows, also what cross-building velmira.exe and its tests (run under Wine)
# takes; with --test, also what the test suite and the package checks use; with --measure, also
# what scripts/measure-live compares against; with --lint, clang-format and clang-tidy; with
# --web, what building the page with emscripten, its tests under node and in headless Chromium
# and Firefox ESR, and scripts/measure-web use; with --npm, npm, for scripts/lint --web where
# Node came without it; with --cross, Debian's cross compilers, the libraries velmira,
# velmira-record and their unit tests link for each architecture of cmake/cross-architectures,
# and qemu-user to run them here.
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
# What velmira, velmira-record and their unit tests link, and the C++ run-time they run with.
cross_libraries=(libpng-dev libgif-dev libxcb1-dev libxcb-shm0-dev libxcb-icccm4-dev libwayland-dev
  libdecor-0-dev libgtest-dev libx11-dev libx11-xcb-dev libxtst-dev libstdc++6)
foreign=()
sysroots=()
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
    --cross)
      while read -r arch triplet _ _ _ libraries; do
        packages+=("g++-$triplet")
        if [ "$libraries" = sysroot ]; then
          sysroots+=("$arch")
          continue
        fi
        # The architecture's libraries beside the machine's own (dpkg --add-architecture).
        dpkg --print-foreign-architectures | grep -qx "$arch" || foreign+=("$arch")
        for library in "${cross_libraries[@]}"; do packages+=("$library:$arch"); done
      done < <(grep -v '^#' "$(dirname "$0")/../cmake/cross-architectures")
      packages+=(qemu-user-static) ;;
    --npm) packages+=(npm) ;;
    *) echo "usage: install-deps.sh [--windows] [--test] [--measure] [--lint] [--web] [--npm] [--cross]" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
missing_sysroots=()
for arch in "${sysroots[@]}"; do
  [ -f "/opt/velmira-sysroots/$arch/.complete" ] || missing_sysroots+=("$arch")
done
[ ${#missing[@]} -eq 0 ] && [ ${#missing_sysroots[@]} -eq 0 ] && exit 0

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
for arch in "${foreign[@]}" "${missing_sysroots[@]}"; do
  dpkg --print-foreign-architectures | grep -qx "$arch" || "${sudo[@]}" dpkg --add-architecture "$arch"
done
# Through env, as sudo keeps none of the caller's environment.
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}" >&2
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -qq \
    --no-install-recommends "${missing[@]}" >/dev/null
fi
# An architecture's own root: its libraries and C library as its own system would install
# them (apt resolves them against an empty system of that architecture), unpacked.
for arch in "${missing_sysroots[@]}"; do
  echo "unpacking the $arch libraries into /opt/velmira-sysroots/$arch" >&2
  work=$(mktemp -d)
  touch "$work/status"
  only=(-o "APT::Architecture=$arch" -o "APT::Architectures=$arch" -o "Dir::State::status=$work/status")
  apt-get install -s --no-install-recommends "${only[@]}" libc6-dev wayland-protocols \
    "${cross_libraries[@]}" |
    awk '/^Inst / { gsub(/[()]/, "", $3); print $2 "=" $3 }' >"$work/list"
  (cd "$work" && apt-get download -qq "${only[@]}" $(cat list) 2>/dev/null)
  root="/opt/velmira-sysroots/$arch"
  "${sudo[@]}" rm -rf "$root"
  "${sudo[@]}" mkdir -p "$root"
  for deb in "$work"/*.deb; do "${sudo[@]}" dpkg-deb -x "$deb" "$root"; done
  # The build runs the machine's wayland-scanner, of the same version, wherever it is named.
  "${sudo[@]}" ln -sf /usr/bin/wayland-scanner "$root/usr/bin/wayland-scanner"
  "${sudo[@]}" touch "$root/.complete"
  rm -rf "$work"
done
