#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds, and runs the whole suite in four passes: the Windows
# program cross-built and its tests under Wine; the Linux programs optimised (with the package
# and its checks, and velmira.exe watched under Wine); under AddressSanitizer and
# UndefinedBehaviorSanitizer; and the page built with emscripten, its tests under node and in
# headless Chromium and Firefox ESR.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --test --web

jobs=$(nproc)
echo "== pass 1 of 4: Windows, cross-built with MinGW-w64 and run under Wine (build-windows/)"
cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON >/dev/null
cmake --build build-windows -j "$jobs"
ctest --test-dir build-windows -j "$jobs" --output-on-failure --timeout 600
# The packages a Windows user gets: the ZIP, the NSIS setup and the MSI (Windows.Installers
# checked them above), made into build-windows/packages/.
cpack --config build-windows/CPackConfig.cmake -B build-windows/packages >/dev/null

echo "== pass 2 of 4: optimised build (build/)"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON \
  -DVELMIRA_BUILD_BENCHMARKS=ON -DVELMIRA_WINDOWS_EXE="$PWD/build-windows/app/velmira.exe" >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build -j "$jobs" --output-on-failure --timeout 600
# The X11-only program: built without Wayland, it links no Wayland library.
cmake -S . -B build-x11-only -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DVELMIRA_WAYLAND=OFF >/dev/null
cmake --build build-x11-only -j "$jobs" --target velmira
if readelf -d build-x11-only/app/velmira | grep -E 'NEEDED.*(wayland|decor)'; then
  echo "build-x11-only/app/velmira links Wayland libraries" >&2
  exit 1
fi

echo "== pass 3 of 4: AddressSanitizer and UndefinedBehaviorSanitizer (build-sanitize/)"
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DVELMIRA_SANITIZE=ON -DBUILD_TESTING=ON \
  -DVELMIRA_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0" \
  ctest --test-dir build-sanitize -j "$jobs" --output-on-failure --timeout 1200

echo "== pass 4 of 4: in the browser, built with emscripten (build-web/, build-web-single/)"
cmake -S . -B build-web -DCMAKE_TOOLCHAIN_FILE=cmake/emscripten.cmake -DCMAKE_BUILD_TYPE=Release \
  -DBUILD_TESTING=ON >/dev/null
cmake --build build-web -j "$jobs"
ctest --test-dir build-web -j "$jobs" --output-on-failure --timeout 600
# The page as one file: built and watched in Chromium and Firefox as the other is.
cmake -S . -B build-web-single -DCMAKE_TOOLCHAIN_FILE=cmake/emscripten.cmake \
  -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON -DVELMIRA_WEB_SINGLE_FILE=ON >/dev/null
cmake --build build-web-single -j "$jobs" --target velmira_page
ctest --test-dir build-web-single --output-on-failure --timeout 600 -R '^Web\.Page'
