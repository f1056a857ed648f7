# SPDX-License-Identifier: MIT
# The Windows build's tests: the core's, the offscreen back end's and the Win32 back end's,
# built as Windows programs and run under Wine, in a Wine prefix and X server of their own.

# Debian's googletest package ships GoogleTest's sources, which build with MinGW.
set(VELMIRA_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory("${VELMIRA_GOOGLETEST_SOURCE}" googletest EXCLUDE_FROM_ALL SYSTEM)

# The test helpers' settable clock is all these tests take from them.
add_library(velmira_test_support INTERFACE)
target_include_directories(velmira_test_support INTERFACE .)
target_link_libraries(velmira_test_support INTERFACE velmira_core)

find_program(WINE wine REQUIRED)
find_program(XVFB Xvfb REQUIRED)
set(wine_dir "${CMAKE_CURRENT_BINARY_DIR}/wine")
velmira_wine_fixture(Wine "${wine_dir}")

# A test program of `name` from the sources after it, run under Wine within `timeout` seconds
# (a few times what it takes on a busy machine: beside another Wine program, even the core's
# tests of a few seconds may take 80 s).
function(velmira_windows_test name timeout)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE velmira_test_support gtest gtest_main velmira_build_options)
  target_link_options(${name} PRIVATE -static)
  add_test(NAME Windows.${name} COMMAND "${wine_env}" run "${wine_dir}" $<TARGET_FILE:${name}>)
  set_tests_properties(Windows.${name} PROPERTIES FIXTURES_REQUIRED Wine TIMEOUT ${timeout})
endfunction()

velmira_windows_test(core_tests 300 T3DEngineTest.cpp RunTimeTest.cpp ComponentsTest.cpp
  MainFormTest.cpp TimerScheduleTest.cpp DamageTilesTest.cpp CommandLineTest.cpp LiveLoopTest.cpp
  ScaledFieldTest.cpp SaverArgumentsTest.cpp
  WindowPictureTest.cpp WindowPictureLayoutTest.cpp LiveApplicationTest.cpp ReportOnceTest.cpp
  ScaleSettingTest.cpp ShellQuoteTest.cpp)
velmira_windows_test(offscreen_tests 300 OffscreenApplicationTest.cpp)
target_link_libraries(offscreen_tests PRIVATE velmira_offscreen)
velmira_windows_test(win32_tests 300 Win32ApplicationTest.cpp Win32SaverTest.cpp)
target_link_libraries(win32_tests PRIVATE velmira_win32 velmira_win32_resources user32 gdi32)

# The program itself, read from outside: its version record, its icon and the DLLs it needs.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_program(WRESTOOL wrestool REQUIRED)  # Debian: icoutils
add_test(NAME Windows.ProgramResources
  COMMAND Python3::Interpreter "${CMAKE_CURRENT_SOURCE_DIR}/check-windows-program.py"
          $<TARGET_FILE:velmira> "${PROJECT_VERSION}" "${CMAKE_OBJDUMP}")

# The Control Panel's part in a preview, for velmira.scr's end-to-end tests.
add_executable(saver_preview_host SaverPreviewHost.cpp)
target_link_libraries(saver_preview_host PRIVATE velmira_build_options)
target_link_options(saver_preview_host PRIVATE -static)
add_test(NAME Windows.SaverResources
  COMMAND Python3::Interpreter "${CMAKE_CURRENT_SOURCE_DIR}/check-windows-program.py"
          $<TARGET_FILE:velmira_saver> "${PROJECT_VERSION}" "${CMAKE_OBJDUMP}")
set_tests_properties(Windows.ProgramResources Windows.SaverResources PROPERTIES TIMEOUT 60)

# The packages a Windows user gets (cpack): the ZIP's listing, and each installer run silently
# in a Wine prefix of its own, its program started from where it was installed, and removed.
add_test(NAME Windows.Installers
  COMMAND Python3::Interpreter "${CMAKE_CURRENT_SOURCE_DIR}/check-windows-installers.py"
          "${PROJECT_BINARY_DIR}/CPackConfig.cmake" "${wine_env}"
          "${CMAKE_CURRENT_BINARY_DIR}/installers-check" "${PROJECT_VERSION}" "${CMAKE_OBJDUMP}")
set_tests_properties(Windows.Installers PROPERTIES TIMEOUT 900)
