# SPDX-License-Identifier: MIT
# Writes the page: cmake -DTEMPLATE=... -DOUTPUT=... -DICONS=16.png|32.png|192.png|512.png
#   -DSTYLE=... -DSCRIPT=... -DMANIFEST=... -DWORKER=... -DONE_FILE_PAGE=... -DINLINE=ON|OFF
#   -P WebPage.cmake
# The icons, the style, the web app manifest and the program's script are files beside the page,
# linked by name (the manifest by the script, once it knows the page is served), so that the page
# holds no inline script or style and runs under a strict content security policy; the service
# worker that keeps them for offline use is written beside them from WORKER, and the page tells, for when it is opened from disk, where the one-file page
# is (ONE_FILE_PAGE, relative to its own folder). Or, INLINE, the style, the script and the tab's
# icons are written into the page (the icons as data addresses), so that the page is one file.
get_filename_component(folder "${OUTPUT}" DIRECTORY)
get_filename_component(script_name "${SCRIPT}" NAME)
get_filename_component(script_stem "${SCRIPT}" NAME_WE)
get_filename_component(script_folder "${SCRIPT}" DIRECTORY)
string(REPLACE "|" ";" ICONS "${ICONS}")
list(GET ICONS 0 ICON_16)
list(GET ICONS 1 ICON_32)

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

set(VELMIRA_PAGE_ATTRIBUTES "")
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
  set(VELMIRA_HEAD "<style>${style}</style>")
  file(READ "${SCRIPT}" script)
  velmira_inline_check("${script}" "${script_name}")
  set(VELMIRA_BODY "<script>${script}</script>")
else()
  set(files velmira.html velmira.css "${script_name}" "${script_stem}.wasm" velmira.webmanifest)
  set(sizes 16 32 192 512)
  foreach(icon ${ICONS})
    list(POP_FRONT sizes size)
    file(COPY_FILE "${icon}" "${folder}/velmira-${size}.png")
    list(APPEND files "velmira-${size}.png")
  endforeach()
  set(VELMIRA_ICON_16 "velmira-16.png")
  set(VELMIRA_ICON_32 "velmira-32.png")
  file(COPY_FILE "${STYLE}" "${folder}/velmira.css")
  file(COPY_FILE "${MANIFEST}" "${folder}/velmira.webmanifest")
  # The script is deferred: it runs once the page is read, and holds up no paint.
  string(JOIN "\n" VELMIRA_HEAD
    "<link rel=\"apple-touch-icon\" href=\"velmira-192.png\">"
    "<link rel=\"stylesheet\" href=\"velmira.css\">"
    "<script src=\"${script_name}\" defer></script>")
  set(VELMIRA_BODY "")
  if(ONE_FILE_PAGE)
    set(VELMIRA_PAGE_ATTRIBUTES " data-one-file-page=\"${ONE_FILE_PAGE}\"")
  endif()
  # The copy's name follows what every file it keeps is made from.
  set(digests "")
  foreach(source "${TEMPLATE}" "${STYLE}" "${MANIFEST}" "${WORKER}" "${SCRIPT}"
      "${script_folder}/${script_stem}.wasm" ${ICONS})
    file(SHA256 "${source}" digest)
    string(APPEND digests "${digest}")
  endforeach()
  string(SHA256 digest "${digests}")
  string(SUBSTRING "${digest}" 0 16 VELMIRA_FILES_DIGEST)
  list(TRANSFORM files PREPEND "\"")
  list(TRANSFORM files APPEND "\"")
  list(JOIN files ", " VELMIRA_FILES)
  configure_file("${WORKER}" "${folder}/velmira-sw.js" @ONLY)
  # Newer than what they were made from, so that the build takes them as up to date.
  file(TOUCH "${folder}/velmira-16.png" "${folder}/velmira-32.png" "${folder}/velmira-192.png"
    "${folder}/velmira-512.png" "${folder}/velmira.css" "${folder}/velmira.webmanifest"
    "${folder}/velmira-sw.js")
endif()
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
# configure_file leaves a page that did not change as it was, older than what it is made from.
file(TOUCH "${OUTPUT}")
