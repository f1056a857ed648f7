# SPDX-License-Identifier: MIT
# Writes the page: cmake -DTEMPLATE=... -DOUTPUT=... -DICON_16=... -DICON_32=... -DSTYLE=...
#   -DSCRIPT=... -DINLINE=ON|OFF -P WebPage.cmake
# The icons, the style and the program's script are files beside the page, linked by name, so
# that the page holds no inline script or style and runs under a strict content security policy;
# or, INLINE, written into it (the icons as data addresses), so that the page is one file.
get_filename_component(folder "${OUTPUT}" DIRECTORY)
get_filename_component(script_name "${SCRIPT}" NAME)

function(velmira_inline_check text name)
  # Inside a script or style element only these could end it early or change how it is read.
  string(TOLOWER "${text}" lower)
  foreach(marker "</script" "</style" "<!--" "<script")
    string(FIND "${lower}" "${marker}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "${name} holds \"${marker}\", which a page cannot hold inline")
    endif()
  endforeach()
endfunction()

if(INLINE)
  foreach(size 16 32)
    execute_process(COMMAND base64 -w 0 "${ICON_${size}}" OUTPUT_VARIABLE encoded
      RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "cannot encode ${ICON_${size}}")
    endif()
    set(VELMIRA_ICON_${size} "data:image/png;base64,${encoded}")
  endforeach()
  file(READ "${STYLE}" style)
  velmira_inline_check("${style}" velmira.css)
  set(VELMIRA_STYLE "<style>${style}</style>")
  file(READ "${SCRIPT}" script)
  velmira_inline_check("${script}" "${script_name}")
  set(VELMIRA_SCRIPT "<script>${script}</script>")
else()
  foreach(size 16 32)
    file(COPY_FILE "${ICON_${size}}" "${folder}/velmira-${size}.png")
    set(VELMIRA_ICON_${size} "velmira-${size}.png")
  endforeach()
  file(COPY_FILE "${STYLE}" "${folder}/velmira.css")
  # Newer than what they were made from, so that the build takes them as up to date.
  file(TOUCH "${folder}/velmira-16.png" "${folder}/velmira-32.png" "${folder}/velmira.css")
  set(VELMIRA_STYLE "<link rel=\"stylesheet\" href=\"velmira.css\">")
  set(VELMIRA_SCRIPT "<script src=\"${script_name}\"></script>")
endif()
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
# configure_file leaves a page that did not change as it was, older than what it is made from.
file(TOUCH "${OUTPUT}")
