#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds, and runs the whole suite in five passes: the Windows
# program cross-built and its tests under Wine; the Linux programs optimised (with the package
# and its checks, and velmira.exe watched under Wine); under AddressSanitizer and
# UndefinedBehaviorSanitizer; the page built with emscripten, its tests under node and in
# headless Chromium and Firefox ESR; and the Linux programs cross-built for Debian's other
# architectures, run under qemu-user. Each build is a preset of CMakePresets.json.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --test --web --cross

jobs=$(nproc)
echo "== pass 1 of 5: Windows, cross-built with MinGW-w64 and run under Wine (build-windows/)"
cmake --preset windows >/dev/null
cmake --build build-windows -j "$jobs"
ctest --test-dir build-windows -j "$jobs" --output-on-failure --timeout 600
# The packages a Windows user gets: the ZIP, the NSIS setup and the MSI (Windows.Installers
# checked them above), made into build-windows/packages/.
cpack --config build-windows/CPackConfig.cmake -B build-windows/packages >/dev/null

echo "== pass 2 of 5: optimised build (build/)"
cmake --preset linux -DVELMIRA_WINDOWS_EXE="$PWD/build-windows/app/velmira.exe" >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build -j "$jobs" --output-on-failure --timeout 600
# The X11-only program: built without Wayland, it links no Wayland library.
cmake --preset linux-x11-only >/dev/null
cmake --build build-x11-only -j "$jobs" --target velmira
if readelf -d build-x11-only/app/velmira | grep -E 'NEEDED.*(wayland|decor)'; then
  echo "build-x11-only/app/velmira links Wayland libraries" >&2
  exit 1
fi

echo "== pass 3 of 5: AddressSanitizer and UndefinedBehaviorSanitizer (build-sanitize/)"
cmake --preset linux-sanitize >/dev/null
cmake --build build-sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0" \
  ctest --test-dir build-sanitize -j "$jobs" --output-on-failure --timeout 1200

echo "== pass 4 of 5: in the browser, built with emscripten (build-web/, build-web-single/)"
cmake --preset web >/dev/null
cmake --build build-web -j "$jobs"
ctest --test-dir build-web -j "$jobs" --output-on-failure --timeout 600
# The page as one file: built and watched in Chromium and Firefox as the other is.
cmake --preset web-single >/dev/null
cmake --build build-web-single -j "$jobs" --target velmira_page
ctest --test-dir build-web-single --output-on-failure --timeout 600 -R '^Web\.Page'

echo "== pass 5 of 5: Debian's other architectures, cross-built and run under qemu-user (build-<arch>/)"
# For each: velmira, velmira-record and the unit tests built, the tests run under the emulator;
# the recordings compared byte for byte with build/'s, the live window watched from outside on
# Xvfb (s390x's, big-endian, on this little-endian server; arm64's on weston too); the ARM
# boards' packages made and checked.
version=$(sed -n 's/^project(Velmira VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
# (The list comes on descriptor 3, out of the way of what reads its standard input.)
while read -r arch _ _ _ qemu libraries <&3; do
  cmake --preset "linux-$arch" >/dev/null
  cmake --build "build-$arch" -j "$jobs"
  emulator="qemu-$qemu-static"
  [ "$libraries" = multiarch ] || emulator+=" -L /opt/velmira-sysroots/$arch"
  checks=()
  [ "$arch" = arm64 ] && checks+=(--wayland)
  ctest --test-dir "build-$arch" -j "$jobs" --output-on-failure --timeout 600
  python3 tests/check-cross.py "$emulator" "build-$arch" build "build-$arch/cross-check" "${checks[@]}"
  case "$arch" in
    arm64 | armhf)
      bash tests/check-package.sh "build-$arch" "build-$arch/package-check" "$version" "$arch" "$emulator"
      ;;
  esac
done 3< <(grep -v '^#' cmake/cross-architectures)
