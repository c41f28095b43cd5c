# The manual pages and the Debian packages (CPack's DEB generator), which
# scripts/package.sh makes:
#   kestrane-log  the headless programs, the black box's unit and udev rule,
#                 its page, and their manual pages
#   kestrane      the desktop program, its desktop entry and icon, on top of
#                 kestrane-log

# Manual pages from the programs' own --help (help2man), gzipped as Debian
# keeps them. A cross build cannot run its programs: it takes a native
# build's pages from KESTRANE_MAN_PAGES_FROM.
set(KESTRANE_MAN_PAGES_FROM "" CACHE PATH "a folder of manual pages (NAME.1.gz) to install instead of making them")
find_program(HELP2MAN help2man)
function(kestrane_man_page program component summary)
  set(page ${CMAKE_CURRENT_BINARY_DIR}/man/${program}.1)
  if(KESTRANE_MAN_PAGES_FROM)
    set(page ${KESTRANE_MAN_PAGES_FROM}/${program}.1)
  elseif(HELP2MAN)
    add_custom_command(OUTPUT ${page}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/man
      # The desktop program prints its help without a display.
      # Its FILES, ENVIRONMENT, EXIT STATUS and EXAMPLES come from packaging/man/.
      COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ${HELP2MAN} --no-info
              --version-string=${PROJECT_VERSION} --name=${summary} --section=1
              --include=${PROJECT_SOURCE_DIR}/packaging/man/${program}.h2m --output=${page}
              $<TARGET_FILE:${program}>
      COMMAND gzip -9nf ${page}
      DEPENDS ${program} ${PROJECT_SOURCE_DIR}/packaging/man/${program}.h2m
      VERBATIM)
    add_custom_target(${program}_man_page ALL DEPENDS ${page}.gz)
  else()
    return()  # no help2man: no manual pages
  endif()
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
endfunction()

kestrane_man_page(kestrane-log log "poll an engine controller's diagnostic bus and record it, without a window")
kestrane_man_page(kestrane-sim log "a simulated engine and transmission controller on a pseudo-terminal")
if(KESTRANE_DESKTOP)
  kestrane_man_page(kestrane desktop "live readings, trouble codes and logs from an engine controller's bus")
endif()

# The desktop program's icon where desktops look for it: drawn once in its
# XPM, as an SVG of its pixels and as PNGs at the usual sizes, scaled by Qt,
# which the desktop program is built with anyway.
if(KESTRANE_DESKTOP)
  set(icons ${CMAKE_CURRENT_BINARY_DIR}/icons)
  set(svg ${icons}/scalable/kestrane.svg)
  add_custom_command(OUTPUT ${svg}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${icons}/scalable
    COMMAND ${CMAKE_COMMAND} -DXPM=${PROJECT_SOURCE_DIR}/core/res/kestrane.xpm -DSVG=${svg}
            -P ${PROJECT_SOURCE_DIR}/cmake/xpm_to_svg.cmake
    DEPENDS core/res/kestrane.xpm cmake/xpm_to_svg.cmake VERBATIM)
  set(icon_files ${svg})
  install(FILES ${svg} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT desktop)
  add_executable(kestrane_icon_png packaging/tools/icon_png.cpp)
  target_link_libraries(kestrane_icon_png PRIVATE Qt6::Gui)
  foreach(size 32 48 64 128 256)
    set(png ${icons}/${size}/kestrane.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${icons}/${size}
      COMMAND kestrane_icon_png ${PROJECT_SOURCE_DIR}/core/res/kestrane.xpm ${size} ${png}
      DEPENDS core/res/kestrane.xpm kestrane_icon_png VERBATIM)
    list(APPEND icon_files ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps COMPONENT desktop)
  endforeach()
  add_custom_target(kestrane_icons ALL DEPENDS ${icon_files})
endif()

# What Debian wants beside every package's files: its copyright and its
# changelog, whose newest entry is this version.
file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/packaging/changelog newest LIMIT_COUNT 1)
if(NOT newest MATCHES "^kestrane \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog's newest entry is not version ${PROJECT_VERSION}: ${newest}")
endif()
# The release's date, as its newest entry gives it, for the AppStream metainfo of software centres.
file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/packaging/changelog trailer REGEX "^ -- " LIMIT_COUNT 1)
if(NOT trailer MATCHES ", ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
  message(FATAL_ERROR "packaging/changelog's newest entry has no date: ${trailer}")
endif()
set(day ${CMAKE_MATCH_1})
set(year ${CMAKE_MATCH_3})
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND months ${CMAKE_MATCH_2} month)
math(EXPR month "${month} + 1" OUTPUT_FORMAT DECIMAL)
string(LENGTH "${day}" digits)
if(digits EQUAL 1)
  set(day 0${day})
endif()
if(month LESS 10)
  set(month 0${month})
endif()
set(KESTRANE_RELEASE_DATE ${year}-${month}-${day})
if(KESTRANE_DESKTOP)
  configure_file(packaging/io.github.kestrane.kestrane.metainfo.xml.in io.github.kestrane.kestrane.metainfo.xml @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/io.github.kestrane.kestrane.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT desktop)
endif()
set(changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${changelog}
  COMMAND gzip -9nc ${CMAKE_CURRENT_SOURCE_DIR}/packaging/changelog > ${changelog}
  DEPENDS packaging/changelog)
add_custom_target(kestrane_changelog ALL DEPENDS ${changelog})
install(FILES packaging/copyright ${changelog} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/kestrane-log COMPONENT log)
if(KESTRANE_DESKTOP)
  install(FILES packaging/copyright ${changelog} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/kestrane
          COMPONENT desktop)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrane)
set(CPACK_PACKAGE_CONTACT "The Kestrane developers <kestrane@users.noreply.github.com>")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL log)
if(KESTRANE_DESKTOP)
  list(APPEND CPACK_COMPONENTS_ALL desktop)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The runtime libraries the binaries link, from dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
endif()
set(CPACK_DEBIAN_LOG_PACKAGE_NAME kestrane-log)
# The unit's maintainer scripts: daemon-reload, stop on removal, restart on upgrade, its links gone on purge.
set(CPACK_DEBIAN_LOG_PACKAGE_CONTROL_EXTRA
    "${CMAKE_CURRENT_SOURCE_DIR}/packaging/debian/postinst;${CMAKE_CURRENT_SOURCE_DIR}/packaging/debian/prerm;${CMAKE_CURRENT_SOURCE_DIR}/packaging/debian/postrm")
set(CPACK_DEBIAN_LOG_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_LOG_DESCRIPTION "engine controller datalogger for the single-wire diagnostic bus, headless
kestrane-log connects a serial adapter (8192 baud) to the single-wire
diagnostic bus of a car's engine and transmission controller, polls it,
prints the trouble codes and communication errors, and records every
session into an SQLite archive that it can replay and export as CSV or MSL.
It can serve a read-only live page for a phone.

The package also holds kestrane-sim, a simulated controller on a
pseudo-terminal, and the black box's systemd unit (not enabled) and udev
rule for a board left in the car: see /usr/share/doc/kestrane-log/BLACK-BOX.md.")
set(CPACK_DEBIAN_DESKTOP_PACKAGE_NAME kestrane)
# The platform plugin that shows a window is not linked: it is named.
set(CPACK_DEBIAN_DESKTOP_PACKAGE_DEPENDS "kestrane-log (= ${PROJECT_VERSION}), qt6-qpa-plugins")
set(CPACK_DEBIAN_DESKTOP_DESCRIPTION "engine controller datalogger for the single-wire diagnostic bus
Kestrane connects a serial adapter (8192 baud) to the single-wire diagnostic
bus of a car's engine and transmission controller. It polls the controller,
shows the live decoded readings and the trouble codes, writes a comm log and
a run log, clears the codes, dumps memory and sends frames the user types.
It records every session, replays recordings through the same panel and
charts, and draws strip charts of any reading.")
include(CPack)
