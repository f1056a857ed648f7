# SPDX-License-Identifier: MIT
# Writes the page: cmake -DTEMPLATE=... -DOUTPUT=... -DICON_16=... -DICON_32=... -DSCRIPT=...
#   -DINLINE=ON|OFF -P WebPage.cmake
# The icons go into it as data addresses; the program's script is linked by its file name, or,
# INLINE, written into the page, so that the page is one file.
foreach(size 16 32)
  execute_process(COMMAND base64 -w 0 "${ICON_${size}}" OUTPUT_VARIABLE VELMIRA_ICON_${size}
    RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot encode ${ICON_${size}}")
  endif()
endforeach()
get_filename_component(script_name "${SCRIPT}" NAME)
if(INLINE)
  file(READ "${SCRIPT}" script)
  # Inside a script element only these could end it early or change how it is read.
  string(TOLOWER "${script}" lower)
  foreach(marker "</script" "<!--" "<script")
    string(FIND "${lower}" "${marker}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "${script_name} holds \"${marker}\", which a page cannot hold inline")
    endif()
  endforeach()
  set(VELMIRA_SCRIPT "<script>${script}</script>")
else()
  set(VELMIRA_SCRIPT "<script src=\"${script_name}\"></script>")
endif()
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
