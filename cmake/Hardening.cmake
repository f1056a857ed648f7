# SPDX-License-Identifier: MIT
# The hardening Debian's dpkg-buildflags gives, on every program of ours through
# velmira_build_options: on by default, and off when the flags come from the user or a
# distribution (CMAKE_CXX_FLAGS or CMAKE_EXE_LINKER_FLAGS given, as debhelper gives them), or
# with -DVELMIRA_HARDENING=OFF.
if(CMAKE_CXX_FLAGS STREQUAL "" AND CMAKE_EXE_LINKER_FLAGS STREQUAL "")
  set(hardening_default ON)
else()
  set(hardening_default OFF)
endif()
option(VELMIRA_HARDENING "Build with Debian's hardening flags" ${hardening_default})

# Sources and build folders named relative to where they are, so that a build's output does
# not depend on the folders it was built in (debugging information, __FILE__ and the build ID
# computed over them). The build folder's rule comes last, so it wins when it lies inside the
# sources.
if(NOT EMSCRIPTEN)
  target_compile_options(velmira_build_options INTERFACE
    "-ffile-prefix-map=${PROJECT_SOURCE_DIR}=." "-ffile-prefix-map=${PROJECT_BINARY_DIR}=build")
endif()

if(NOT VELMIRA_HARDENING OR EMSCRIPTEN)
  return()
endif()
if(WIN32)
  # The PE programs: MinGW's linker marks them DYNAMIC_BASE, HIGH_ENTROPY_VA and NX_COMPAT by
  # default; it cannot emit control-flow guard. Its stack protector and checked calls would
  # bring libssp, and ADVAPI32 for the guard's seed, into programs that import only the four
  # system DLLs they draw with.
  return()
endif()
target_compile_options(velmira_build_options INTERFACE
  -fstack-protector-strong -fstack-clash-protection)
# Control-flow protection is an x86 instruction set's: Debian gives it on amd64 and i386 alone.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|i[3-6]86)$")
  target_compile_options(velmira_build_options INTERFACE -fcf-protection)
endif()
# Fortified library calls need the optimiser, and the sanitizers do their own checking.
if(NOT VELMIRA_SANITIZE)
  target_compile_definitions(velmira_build_options INTERFACE
    $<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
endif()
target_link_options(velmira_build_options INTERFACE LINKER:-z,relro LINKER:-z,now)
