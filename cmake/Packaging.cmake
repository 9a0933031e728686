# Installing and packaging Mottlecast for Linux: install rules and the Debian package that
# `cmake --build build --target package` makes (mottlecast_<version>_<arch>.deb).
include(GNUInstallDirs)

set(MOTTLECAST_VENDOR "Velmora" CACHE STRING "Who makes Mottlecast (package vendor, AppStream developer)")
set(MOTTLECAST_MAINTAINER "Mottlecast maintainers <${MOTTLECAST_SUPPORT_MAIL}>" CACHE STRING
    "Debian package maintainer, \"Name <mail>\"")
set(MOTTLECAST_LICENSE "LicenseRef-proprietary" CACHE STRING "Licence of Mottlecast as an SPDX expression")
set(MOTTLECAST_COPYRIGHT "2026 ${MOTTLECAST_PUBLISHER}" CACHE STRING
    "Copyright notice of the package's copyright file: years and holder")
# The desktop entry and the AppStream component share one reverse-DNS id, by default the home
# page's host reversed (https://mottlecast.example.org/ gives org.example.mottlecast), so the id
# and the URLs the metadata names agree.
string(REGEX REPLACE "^[A-Za-z][A-Za-z0-9+.-]*://([^/:?#]+).*$" "\\1" mc_home_host "${MOTTLECAST_HOME_PAGE}")
string(TOLOWER "${mc_home_host}" mc_home_host)
string(REPLACE "." ";" mc_home_labels "${mc_home_host}")
list(REVERSE mc_home_labels)
list(JOIN mc_home_labels "." mc_home_id)
set(MOTTLECAST_APP_ID "${mc_home_id}" CACHE STRING
    "Reverse-DNS id of the desktop entry and the AppStream component (the home page's host reversed)")
if(NOT MOTTLECAST_APP_ID STREQUAL mc_home_id AND NOT MOTTLECAST_APP_ID MATCHES "^${mc_home_id}\\.")
  message(WARNING "MOTTLECAST_APP_ID ${MOTTLECAST_APP_ID} is not under the home page's domain (${mc_home_id})")
endif()
set(MOTTLECAST_SCREENSHOT_URL "${MOTTLECAST_HOME_PAGE}screenshots/main.png" CACHE STRING
    "Where the AppStream screenshot of the main window is published")
string(TIMESTAMP MOTTLECAST_RELEASE_DATE "%Y-%m-%d" UTC)  # SOURCE_DATE_EPOCH, when set, fixes it

set(mc_programs mottlecast-cli)
if(TARGET Mottlecast)
  list(PREPEND mc_programs Mottlecast)
endif()
foreach(program IN LISTS mc_programs)
  install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # A stripped install (--strip, and the package) also drops the compilers' .comment notes, as
  # Debian's own packages do.
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment
                              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${program}>\"
                      RESULT_VARIABLE stripped)
      if(NOT stripped EQUAL 0)
        message(FATAL_ERROR \"cannot remove the .comment section of $<TARGET_FILE_NAME:${program}>\")
      endif()
    endif()")
endforeach()
add_subdirectory(packaging)

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "mottlecast")
set(CPACK_PACKAGE_VENDOR "${MOTTLECAST_VENDOR}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "video to GIF converter")
# The extended description as Debian wants it: lines of at most 80 columns (CPack indents each
# by one space), "." for an empty line.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Mottlecast turns a stretch of a video into an animated GIF, a series of"
  "numbered still pictures or one TV Wall picture of tiled frames. You pick the"
  "stretch, the size, how many pictures per second of video and one of twelve"
  "picture effects; Mottlecast decodes the video with FFmpeg and writes the GIF"
  "with its own colour reduction, dithering, frame optimisation and LZW encoder."
  "."
  "The package holds the windowed program Mottlecast and the command-line tool"
  "mottlecast-cli for scripts and batch work.")
set(CPACK_PACKAGE_CONTACT "${MOTTLECAST_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${MOTTLECAST_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION "video")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${MOTTLECAST_HOME_PAGE}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # mottlecast_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)    # Depends computed from the binaries by dpkg-shlibdeps
# Captions are drawn in DejaVu Sans when the font asked for is missing; no library names it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
# The tools the desktop calls after installing: menus, file associations and icons refresh
# through dpkg triggers of those packages, so no maintainer scripts are needed.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "parallel")
include(CPack)
