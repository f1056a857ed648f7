#!/usr/bin/env bash
# Installs the Debian packages Velmira builds, runs and tests with, where they are missing.
# With --measure, also what scripts/measure-live compares against.
set -euo pipefail

packages=(
  cmake g++ make pkg-config python3
  libsdl2-dev libpng-dev libgif-dev
  libgtest-dev libbenchmark-dev
  libx11-dev libx11-xcb-dev libxcb-shm0-dev
  xvfb xauth libxtst-dev libxdamage-dev
  gifsicle imagemagick
)
[ "${1:-}" = "--measure" ] && packages+=(xscreensaver-data-extra)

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
