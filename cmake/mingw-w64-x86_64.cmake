# SPDX-License-Identifier: MIT
# Cross-builds velmira.exe for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64):
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VELMIRA_MINGW_TRIPLET x86_64-w64-mingw32)

# The POSIX threading model: GoogleTest wants std::mutex. Linked statically, it adds no DLL.
set(CMAKE_C_COMPILER ${VELMIRA_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELMIRA_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${VELMIRA_MINGW_TRIPLET}-windres)

# Libraries and headers from the MinGW tree only; programs (the build's tools) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${VELMIRA_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
