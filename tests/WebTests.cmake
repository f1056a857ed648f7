# SPDX-License-Identifier: MIT
# The browser build's tests: the core's, the offscreen back end's and the page's canvas fit,
# built with emscripten and run under node; and the page itself in headless Chromium and in
# headless Firefox ESR.

# Debian's googletest package ships GoogleTest's sources, which build with emscripten.
set(VELMIRA_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory("${VELMIRA_GOOGLETEST_SOURCE}" googletest EXCLUDE_FROM_ALL SYSTEM)

# The test helpers' settable clock is all these tests take from them.
add_library(velmira_test_support INTERFACE)
target_include_directories(velmira_test_support INTERFACE .)
target_link_libraries(velmira_test_support INTERFACE velmira_core)

include(GoogleTest)
function(velmira_node_test name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE velmira_test_support gtest gtest_main velmira_build_options)
  # Node's fetch cannot read a file, so the loader compiles the WebAssembly as it reads it;
  # the exit code is the tests'.
  target_link_options(${name} PRIVATE -sENVIRONMENT=node -sWASM_ASYNC_COMPILATION=0
    -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1)
  # Each test is a run of node of its own, which takes a second or so to start.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_PREFIX Web. PROPERTIES TIMEOUT 30)
endfunction()

velmira_node_test(core_tests T3DEngineTest.cpp RunTimeTest.cpp ComponentsTest.cpp
  MainFormTest.cpp TimerScheduleTest.cpp DamageTilesTest.cpp CommandLineTest.cpp LiveLoopTest.cpp
  WindowPictureTest.cpp WindowPictureLayoutTest.cpp LiveApplicationTest.cpp ReportOnceTest.cpp
  ScaleSettingTest.cpp ShellQuoteTest.cpp)
velmira_node_test(offscreen_tests OffscreenApplicationTest.cpp)
target_link_libraries(offscreen_tests PRIVATE velmira_offscreen)
# The fit is plain C++; the rest of the back end needs a page.
velmira_node_test(web_tests CanvasFitTest.cpp "${PROJECT_SOURCE_DIR}/src/web/CanvasFit.cpp")
target_include_directories(web_tests PRIVATE "${PROJECT_SOURCE_DIR}/src/web")

# The page in headless Chromium over the DevTools protocol, and in headless Firefox ESR over
# WebDriver BiDi, from Debian's Python with its WebSocket client (python3-websocket): the
# system's interpreter, which has that module. One browser for every case, alone on the
# machine, as the frame rate is one of them.
find_program(VELMIRA_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
foreach(browser Chromium Firefox)
  string(TOLOWER ${browser} option)
  set(name Web.Page)
  if(NOT browser STREQUAL "Chromium")
    string(APPEND name ${browser})
  endif()
  add_test(NAME ${name}
    COMMAND "${VELMIRA_SYSTEM_PYTHON}" "${CMAKE_CURRENT_SOURCE_DIR}/web-page-test.py"
            --browser ${option} "${PROJECT_BINARY_DIR}/app" "${VELMIRA_WEB_ONE_FILE_PAGE}")
  set_tests_properties(${name} PROPERTIES TIMEOUT 300 RUN_SERIAL TRUE)
endforeach()
