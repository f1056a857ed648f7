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
execute_process(
  COMMAND "${WIXL}" --arch x64 --output "${msi}"
          -D "Version=${CPACK_PACKAGE_VERSION}" -D "Manufacturer=${CPACK_PACKAGE_VENDOR}"
          -D "ProductCode=${CPACK_VELMIRA_PRODUCT_CODE}" "${stage}/${wxs}"
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "wixl could not build ${msi}")
endif()
set(CPACK_EXTERNAL_BUILT_PACKAGES "${msi}")
