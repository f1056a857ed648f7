# SPDX-License-Identifier: MIT
# Builds the page with Debian's emscripten (emscripten), its tests run under node:
#   cmake -S . -B build-web -DCMAKE_TOOLCHAIN_FILE=cmake/emscripten.cmake
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

# Node itself runs the test programs (emcmake's default adds a flag that node 20 refuses).
find_program(VELMIRA_NODE NAMES node nodejs REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${VELMIRA_NODE}" CACHE FILEPATH "Runs the built programs" FORCE)

# At link time emcc runs its JavaScript tools on node, which finds their modules (acorn) in
# Debian's shared folder only when told.
set(CMAKE_CXX_LINKER_LAUNCHER "${CMAKE_COMMAND};-E;env;NODE_PATH=/usr/share/nodejs")
