# Installing and packaging Mottlecast for Linux: install rules and the Debian package that
# `cmake --build build --target package` makes (mottlecast_<version>_<arch>.deb).
include(GNUInstallDirs)

set(MOTTLECAST_VENDOR "Velmora" CACHE STRING "Who makes Mottlecast (package vendor, AppStream developer)")
set(MOTTLECAST_MAINTAINER "Mottlecast maintainers <${MOTTLECAST_SUPPORT_MAIL}>" CACHE STRING
    "Debian package maintainer, \"Name <mail>\"")
set(MOTTLECAST_LICENSE "LicenseRef-proprietary" CACHE STRING "Licence of Mottlecast as an SPDX expression")
set(MOTTLECAST_APP_ID "org.example.mottlecast" CACHE STRING
    "Reverse-DNS id of the desktop entry and the AppStream component")
set(MOTTLECAST_SCREENSHOT_URL "${MOTTLECAST_HOME_PAGE}screenshots/main.png" CACHE STRING
    "Where the AppStream screenshot of the main window is published")
string(TIMESTAMP MOTTLECAST_RELEASE_DATE "%Y-%m-%d" UTC)  # SOURCE_DATE_EPOCH, when set, fixes it

if(TARGET Mottlecast)
  install(TARGETS Mottlecast RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(TARGETS mottlecast-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
add_subdirectory(packaging)

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "mottlecast")
set(CPACK_PACKAGE_VENDOR "${MOTTLECAST_VENDOR}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "video to GIF converter")
set(CPACK_PACKAGE_DESCRIPTION
    "Mottlecast turns a stretch of a video into an animated GIF, a series of numbered still pictures or one TV Wall picture of tiled frames. You pick the stretch, the size, how many pictures per second of video and one of twelve picture effects; Mottlecast decodes the video with FFmpeg and writes the GIF with its own colour reduction, dithering, frame optimisation and LZW encoder.\nThe package holds the windowed program Mottlecast and the command-line tool mottlecast-cli for scripts and batch work.")
set(CPACK_PACKAGE_CONTACT "${MOTTLECAST_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${MOTTLECAST_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION "video")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${MOTTLECAST_HOME_PAGE}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # mottlecast_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)    # Depends computed from the binaries by dpkg-shlibdeps
# The tools the desktop calls after installing: menus, file associations and icons refresh
# through dpkg triggers of those packages, so no maintainer scripts are needed.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "parallel")
include(CPack)
