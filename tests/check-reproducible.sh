#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds velmira and velmira-record once more, from the same sources with the same settings in
# another folder, and checks that both come out byte for byte as in the given build folder.
# usage: check-reproducible.sh SOURCE_DIR BUILD_DIR SCRATCH_DIR
set -euo pipefail
source=$1 build=$2 scratch=$3
fail() { echo "check-reproducible: $*" >&2; exit 1; }
rm -rf "$scratch"
mkdir -p "$scratch"

# The build's own settings: its build type and every option of ours but the Windows programs'.
settings=()
while IFS= read -r line; do
  settings+=("-D$line")
done < <(grep -E '^(CMAKE_BUILD_TYPE|VELMIRA_[A-Z_]+):(STRING|BOOL)=' "$build/CMakeCache.txt" |
         grep -v '^VELMIRA_WINDOWS_')
other="$scratch/another-build-folder"
cmake -S "$source" -B "$other" -DBUILD_TESTING=OFF \
  "${settings[@]}" >"$scratch/configure.log" 2>&1 || { cat "$scratch/configure.log"; fail "configure"; }
cmake --build "$other" -j "$(nproc)" --target velmira velmira-record >"$scratch/build.log" 2>&1 ||
  { tail -n 30 "$scratch/build.log"; fail "build"; }
for program in velmira velmira-record; do
  cmp "$build/app/$program" "$other/app/$program" ||
    fail "$program differs between $build and $other"
done
echo "check-reproducible: velmira and velmira-record are the same in both folders"
