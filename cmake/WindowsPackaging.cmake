# SPDX-License-Identifier: MIT
# The Windows packages, made by cpack in the MinGW build folder:
#   cpack -G ZIP       Velmira-<version>-win64.zip: the two programs, the licence and a read-me
#   cpack -G NSIS      Velmira-<version>-win64.exe: a 64-bit setup program
#   cpack -G External  Velmira-<version>-win64.msi: a per-machine MSI, made by wixl (msitools)
# Both installers put velmira.exe into Program Files\Velmira and velmira.scr into System32,
# where the Screen Saver settings list it, with a Start-menu shortcut and an uninstall entry.
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_PACKAGE_NAME Velmira)
set(CPACK_PACKAGE_VENDOR "The Velmira developers")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "A rotating star field in a window, and as a screen saver")
set(CPACK_PACKAGE_FILE_NAME "Velmira-${PROJECT_VERSION}-win64")
set(CPACK_PACKAGE_INSTALL_DIRECTORY Velmira)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Velmira)
set(CPACK_PACKAGE_EXECUTABLES velmira Velmira)  # the Start-menu shortcut

# Text files in Windows line endings, beside the programs in every package.
set(windows_text "${CMAKE_CURRENT_BINARY_DIR}/windows-text")
configure_file(LICENSE "${windows_text}/LICENSE.txt" @ONLY NEWLINE_STYLE CRLF)
configure_file(data/windows/README.txt.in "${windows_text}/README.txt" @ONLY NEWLINE_STYLE CRLF)
install(FILES "${windows_text}/LICENSE.txt" "${windows_text}/README.txt" DESTINATION .)
set(CPACK_RESOURCE_FILE_LICENSE "${windows_text}/LICENSE.txt")

# NSIS: Debian's makensis, told to make a 64-bit program (its default is a 32-bit one, which
# Windows would send to Program Files (x86) and SysWOW64). velmira.scr is moved from the
# installation folder into the real System32, which a 64-bit program sees unredirected.
set(CPACK_NSIS_DEFINES "Target amd64-unicode\n!include FileFunc.nsh")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_PACKAGE_NAME Velmira)
set(CPACK_NSIS_DISPLAY_NAME Velmira)
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
set(CPACK_NSIS_INSTALLED_ICON_NAME velmira.exe)
set(CPACK_NSIS_MUI_ICON "${VELMIRA_ICO}")
set(CPACK_NSIS_MUI_UNIICON "${VELMIRA_ICO}")
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
# The uninstall entry gets its size in KiB, which Installed apps shows, and NoModify and NoRepair
# as the numbers Windows reads (CPack writes them as text).
set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS [[
  CopyFiles /SILENT "$INSTDIR\velmira.scr" "$SYSDIR"
  Delete "$INSTDIR\velmira.scr"
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  ${GetSize} "$SYSDIR" "/M=velmira.scr /S=0K /G=0" $3 $1 $2
  IntOp $0 $0 + $3
  WriteRegDWORD SHCTX "Software\Microsoft\Windows\CurrentVersion\Uninstall\Velmira" "EstimatedSize" $0
  WriteRegDWORD SHCTX "Software\Microsoft\Windows\CurrentVersion\Uninstall\Velmira" "NoModify" 1
  WriteRegDWORD SHCTX "Software\Microsoft\Windows\CurrentVersion\Uninstall\Velmira" "NoRepair" 1
]])
# The installation folder's key goes with its vendor's key, which CPack's uninstaller leaves.
# The user's screen saver goes too when it is our velmira.scr (StrCmp ignores case), unless a
# newer setup is replacing this one: that runs the uninstaller where it lies, in $INSTDIR,
# where one that a user starts runs from a copy of itself in the temporary folder.
set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS [[
  StrCmp "$EXEDIR" "$INSTDIR" velmira_saver_kept
  ReadRegStr $0 HKCU "Control Panel\Desktop" "SCRNSAVE.EXE"
  StrCmp $0 "$SYSDIR\velmira.scr" 0 velmira_saver_kept
  DeleteRegValue HKCU "Control Panel\Desktop" "SCRNSAVE.EXE"
  velmira_saver_kept:
  Delete "$SYSDIR\velmira.scr"
  DeleteRegKey SHCTX "Software\The Velmira developers\Velmira"
  DeleteRegKey /ifempty SHCTX "Software\The Velmira developers"
]])

# The MSI: the staged files handed to wixl with data/windows/velmira.wxs. A new version is a
# new product (its code is derived from the version, in WixlPackage.cmake); the upgrade code
# stays, so a newer MSI replaces an older one.
set(CPACK_EXTERNAL_ENABLE_STAGING ON)
set(CPACK_EXTERNAL_PACKAGE_SCRIPT "${PROJECT_SOURCE_DIR}/cmake/WixlPackage.cmake")
set(CPACK_VELMIRA_WXS "${PROJECT_SOURCE_DIR}/data/windows/velmira.wxs")
set(CPACK_VELMIRA_ICO "${VELMIRA_ICO}")

set(CPACK_GENERATOR "ZIP;NSIS;External")
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
