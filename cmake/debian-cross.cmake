# SPDX-License-Identifier: MIT
# Cross-builds the Linux programs for another of Debian's architectures with Debian's cross
# compiler (g++-<triplet>) and that architecture's libraries (libpng-dev:<arch> and so on, see
# scripts/install-deps.sh --cross); programs built for it run here under qemu-user:
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/debian-cross.cmake -DVELMIRA_CROSS_ARCH=arm64
# or `cmake --preset linux-arm64`. VELMIRA_CROSS_ARCH is Debian's name of the architecture, one
# of those listed in cmake/cross-architectures.
set(VELMIRA_CROSS_ARCH "${VELMIRA_CROSS_ARCH}" CACHE STRING "The Debian architecture to build for")
# The checks CMake compiles read this file again, with the same architecture.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VELMIRA_CROSS_ARCH)

# The architecture's line in cross-architectures: its compiler, libraries and emulator.
file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/cross-architectures" lines REGEX "^${VELMIRA_CROSS_ARCH} ")
if(NOT VELMIRA_CROSS_ARCH OR NOT lines)
  file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/cross-architectures" known REGEX "^[^#]")
  list(TRANSFORM known REPLACE " .*" "")
  message(FATAL_ERROR "VELMIRA_CROSS_ARCH is '${VELMIRA_CROSS_ARCH}', not one of: ${known}")
endif()
string(REPLACE " " ";" fields "${lines}")
list(GET fields 1 triplet)
list(GET fields 2 multiarch)
list(GET fields 3 CMAKE_SYSTEM_PROCESSOR)
list(GET fields 4 qemu)
list(GET fields 5 libraries)

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${triplet}-gcc)
set(CMAKE_CXX_COMPILER ${triplet}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${multiarch})

# Libraries, their CMake packages and pkg-config files from that architecture's multiarch
# folder (/usr/lib/<multiarch>), which the cross compiler searches too; programs (the build's
# tools: rsvg-convert, wayland-scanner) from the machine.
# The programs built for it (the tests, the tools the build runs) run under qemu-user, which
# finds that architecture's dynamic loader and libraries where Debian's multiarch puts them, or
# in the architecture's own root.
set(ENV{PKG_CONFIG_PATH} "")
if(libraries STREQUAL "sysroot")
  set(CMAKE_SYSROOT /opt/velmira-sysroots/${VELMIRA_CROSS_ARCH})
  set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
  set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
  # Headers and other files the root lacks (a protocol's description that Debian ships only
  # in another package's sources) from the machine's.
  set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
  set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "${CMAKE_SYSROOT}")
  set(ENV{PKG_CONFIG_LIBDIR}
    "${CMAKE_SYSROOT}/usr/lib/${multiarch}/pkgconfig:${CMAKE_SYSROOT}/usr/share/pkgconfig")
  set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/qemu-${qemu}-static -L "${CMAKE_SYSROOT}")
else()
  set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${multiarch}/pkgconfig:/usr/share/pkgconfig)
  set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/qemu-${qemu}-static)
endif()
