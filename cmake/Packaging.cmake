# SPDX-License-Identifier: MIT
# The Debian package: cpack -G DEB in the build folder makes velmira_<version>_<arch>.deb.
set(CPACK_PACKAGE_NAME velmira)
set(CPACK_PACKAGE_VENDOR "The Velmira developers")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "rotating star field in a window")
set(CPACK_PACKAGE_DESCRIPTION
  "Velmira shows one small window in which a hundred grey stars stream out of the
centre, brightening as they come nearer, while the whole field turns clockwise,
twenty frames a second. The title shows the measured frame rate; holding the
left mouse button on the stars shows how many points have been drawn.
It is also a screen saver for xscreensaver, the field filling the screen.
.
The velmira-record tool writes the same star field to an animated GIF or to
PNG frames.")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Velmira developers <velmira@users.noreply.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS xscreensaver)
# libdecor draws the window's frame on Wayland through a plugin its library only recommends.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS libdecor-0-plugin-1-cairo)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# A cross build (cmake/debian-cross.cmake) makes the package of its architecture, whose
# dependencies dpkg-shlibdeps reads from that architecture's libraries (installed beside the
# machine's own, dpkg --add-architecture): DEB_HOST_ARCH tells it which.
if(CMAKE_CROSSCOMPILING AND VELMIRA_CROSS_ARCH)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "${VELMIRA_CROSS_ARCH}")
  set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_CURRENT_BINARY_DIR}/CPackCrossArchitecture.cmake")
  file(WRITE "${CPACK_PROJECT_CONFIG_FILE}" "set(ENV{DEB_HOST_ARCH} ${VELMIRA_CROSS_ARCH})\n")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
