# SPDX-License-Identifier: MIT
# Wayland protocol code made by wayland-scanner from wayland-protocols' XML, as a static library
# of its own: velmira_wayland_protocols(TARGET PROTOCOL...) with each PROTOCOL a path inside
# wayland-protocols without ".xml" (stable/viewporter/viewporter, say) or a whole path to an XML
# file (VELMIRA_LAYER_SHELL_XML, found below). The generated code is C,
# built with our options (hardened, named apart from the build folder), outside the folders the
# linters look at: it is not ours to tidy.
include_guard(DIRECTORY)  # the imported target and the C language are a folder's own
find_package(PkgConfig REQUIRED)
enable_language(C)
pkg_check_modules(WAYLAND_CLIENT REQUIRED IMPORTED_TARGET wayland-client)
pkg_get_variable(WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)
pkg_get_variable(WAYLAND_SCANNER wayland-scanner wayland_scanner)
if(NOT WAYLAND_PROTOCOLS_DIR OR NOT WAYLAND_SCANNER)
  message(FATAL_ERROR "wayland-protocols and wayland-scanner are needed (libwayland-dev, wayland-protocols)")
endif()

# wlroots' layer shell, which wayland-protocols lacks: Debian ships its description only in the
# Rust crate's sources (librust-wayland-protocols-dev), under a folder named by the crate's
# version, so the package's own file list says where it is. -DVELMIRA_LAYER_SHELL_XML=PATH gives
# another.
set(layer_shell_hints)
find_program(DPKG_QUERY dpkg-query)
if(DPKG_QUERY)
  execute_process(COMMAND "${DPKG_QUERY}" -L librust-wayland-protocols-dev
    OUTPUT_VARIABLE layer_shell_files ERROR_QUIET)
  string(REPLACE "\n" ";" layer_shell_files "${layer_shell_files}")
  foreach(file IN LISTS layer_shell_files)
    if(file MATCHES "/wlr-layer-shell-unstable-v1\\.xml$")
      get_filename_component(folder "${file}" DIRECTORY)
      list(APPEND layer_shell_hints "${folder}")
    endif()
  endforeach()
endif()
find_file(VELMIRA_LAYER_SHELL_XML wlr-layer-shell-unstable-v1.xml HINTS ${layer_shell_hints}
  NO_DEFAULT_PATH)
if(NOT VELMIRA_LAYER_SHELL_XML)
  message(FATAL_ERROR "wlr-layer-shell-unstable-v1.xml is needed (librust-wayland-protocols-dev)")
endif()
# Its virtual pointer, beside it, for the tests' pointer.
get_filename_component(layer_shell_folder "${VELMIRA_LAYER_SHELL_XML}" DIRECTORY)
find_file(VELMIRA_VIRTUAL_POINTER_XML wlr-virtual-pointer-unstable-v1.xml
  HINTS "${layer_shell_folder}" NO_DEFAULT_PATH)

function(velmira_wayland_protocols target)
  set(dir "${PROJECT_BINARY_DIR}/generated/${target}")
  set(sources)
  foreach(protocol ${ARGN})
    get_filename_component(name "${protocol}" NAME)
    if(IS_ABSOLUTE "${protocol}")
      set(xml "${protocol}")
      get_filename_component(name "${protocol}" NAME_WE)
    else()
      set(xml "${WAYLAND_PROTOCOLS_DIR}/${protocol}.xml")
    endif()
    add_custom_command(
      OUTPUT "${dir}/${name}-client-protocol.h" "${dir}/${name}-protocol.c"
      COMMAND "${CMAKE_COMMAND}" -E make_directory "${dir}"
      COMMAND "${WAYLAND_SCANNER}" client-header "${xml}" "${dir}/${name}-client-protocol.h"
      COMMAND "${WAYLAND_SCANNER}" private-code "${xml}" "${dir}/${name}-protocol.c"
      DEPENDS "${xml}"
      COMMENT "Generating the ${name} protocol")
    list(APPEND sources "${dir}/${name}-client-protocol.h" "${dir}/${name}-protocol.c")
  endforeach()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} SYSTEM PUBLIC "${dir}")
  target_link_libraries(${target} PUBLIC PkgConfig::WAYLAND_CLIENT PRIVATE velmira_build_options)
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()
