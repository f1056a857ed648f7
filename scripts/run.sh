#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what building and running need, builds what changed, and starts the star field.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# A first build of its own needs no test packages; a build folder the tests made is reused.
if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
fi
cmake --build build -j "$(nproc)" --target velmira velmira-record
exec build/app/velmira "$@"
