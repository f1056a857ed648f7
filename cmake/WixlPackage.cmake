# SPDX-License-Identifier: MIT
# cpack -G External: builds the MSI from the staged installation with wixl (Debian: wixl).
find_program(WIXL wixl)
if(NOT WIXL)
  message(FATAL_ERROR "wixl is not installed (Debian: wixl; scripts/install-deps.sh --windows)")
endif()
set(msi "${CPACK_TOPLEVEL_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.msi")
# wixl takes sources by names relative to the .wxs: both go into the staged installation.
set(stage "${CPACK_TEMPORARY_DIRECTORY}")
file(COPY "${CPACK_VELMIRA_WXS}" "${CPACK_VELMIRA_ICO}" DESTINATION "${stage}")
get_filename_component(wxs "${CPACK_VELMIRA_WXS}" NAME)
# A new version is a new product: its code comes from the version (cpack -R gives another).
string(UUID product_code NAMESPACE 6f1c3d2e-8a47-4b8e-9d0a-5e2f7c1b9a63
  NAME "Velmira ${CPACK_PACKAGE_VERSION}" TYPE SHA1 UPPER)
# Windows Installer compares three fields: every version whose first three are this one's or
# less is older, so the bound is this one's with the third field one more (1.0.0.2: 1.0.1).
if(NOT CPACK_PACKAGE_VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)")
  message(FATAL_ERROR "an MSI's version has three numbers first, not ${CPACK_PACKAGE_VERSION}")
endif()
math(EXPR next_build "${CMAKE_MATCH_3} + 1")
set(upgrade_below "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}.${next_build}")
execute_process(
  COMMAND "${WIXL}" --arch x64 --output "${msi}"
          -D "Version=${CPACK_PACKAGE_VERSION}" -D "UpgradeBelow=${upgrade_below}"
          -D "Manufacturer=${CPACK_PACKAGE_VENDOR}" -D "ProductCode=${product_code}"
          "${stage}/${wxs}"
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "wixl could not build ${msi}")
endif()
set(CPACK_EXTERNAL_BUILT_PACKAGES "${msi}")
