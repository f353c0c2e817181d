# Installing Quorvane as a desktop game: the program, its menu entry, icons, AppStream
# metadata, manual page and documentation, and the Debian package made from them.
# The browser build has its own page and no desktop install.
if(EMSCRIPTEN)
  return()
endif()
include(GNUInstallDirs)

set(QUORVANE_INSTALL_GAMESDIR "games" CACHE PATH
    "Where the program is installed, under the prefix (Debian puts games in /usr/games)")
set(QUORVANE_HOMEPAGE "https://quorvane.example.org/" CACHE STRING
    "Where the browser page is published; the AppStream screenshot is expected there too")
set(QUORVANE_MAINTAINER "The Quorvane team <quorvane@example.org>" CACHE STRING
    "The package's maintainer, as name <address>")
set(QUORVANE_APPSTREAM_ID "org.quorvane.Quorvane")
set(QUORVANE_RELEASE_DATE "2026-12-24")
set(QUORVANE_CHANGELOG_DATE "Thu, 24 Dec 2026 12:00:00 +0000")
set(QUORVANE_COPYRIGHT_YEAR "2026")
set(QUORVANE_DEB_VERSION "${PROJECT_VERSION}-1")

target_compile_definitions(quorvane PRIVATE QUORVANE_VERSION="${PROJECT_VERSION}")

# The icons and the screenshot, drawn from the game's own font, palette and title screen.
find_package(PNG REQUIRED)
add_executable(artgen tools/artgen.cpp)
target_link_libraries(artgen PRIVATE quorvane_game quorvane_host_headless PNG::PNG)
set(QUORVANE_ICON_SIZES 16 22 24 32 48 64 128 256)
set(ART_DIR ${CMAKE_BINARY_DIR}/art)
set(ART_FILES ${ART_DIR}/icons/quorvane.svg ${ART_DIR}/screenshot-title.png
              ${ART_DIR}/screenshot-level.png ${ART_DIR}/screenshot-bonus.png
              ${ART_DIR}/web/icon-192.png ${ART_DIR}/web/icon-512.png
              ${ART_DIR}/web/icon-maskable-512.png)
foreach(size ${QUORVANE_ICON_SIZES})
  list(APPEND ART_FILES ${ART_DIR}/icons/${size}x${size}/quorvane.png)
endforeach()
add_custom_command(
  OUTPUT ${ART_FILES}
  COMMAND artgen ${ART_DIR}
  DEPENDS artgen
  COMMENT "Drawing the icons and the screenshots")

# Texts that carry the version, and the compressed forms a Debian system expects.
set(PACKAGING_DIR ${CMAKE_BINARY_DIR}/packaging)
set(QUORVANE_DOC_PATH ${CMAKE_INSTALL_FULL_DOCDIR})
set(METAINFO ${PACKAGING_DIR}/${QUORVANE_APPSTREAM_ID}.metainfo.xml)
configure_file(${CMAKE_CURRENT_LIST_DIR}/quorvane.metainfo.xml.in ${METAINFO} @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/quorvane.6.in ${PACKAGING_DIR}/quorvane.6 @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${PACKAGING_DIR}/changelog @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/copyright ${PACKAGING_DIR}/copyright @ONLY)
find_program(GZIP gzip REQUIRED)
foreach(text quorvane.6 changelog)
  add_custom_command(
    OUTPUT ${PACKAGING_DIR}/${text}.gz
    COMMAND ${GZIP} -9nf -k ${PACKAGING_DIR}/${text}
    DEPENDS ${PACKAGING_DIR}/${text})
  list(APPEND PACKAGING_FILES ${PACKAGING_DIR}/${text}.gz)
endforeach()
add_custom_target(desktop_files ALL DEPENDS ${ART_FILES} ${PACKAGING_FILES})

install(TARGETS quorvane RUNTIME DESTINATION ${QUORVANE_INSTALL_GAMESDIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/quorvane.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size ${QUORVANE_ICON_SIZES})
  install(FILES ${ART_DIR}/icons/${size}x${size}/quorvane.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${ART_DIR}/icons/quorvane.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PACKAGING_DIR}/quorvane.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/docs/faithfulness.md
              ${PACKAGING_DIR}/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PACKAGING_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR}
        RENAME changelog.Debian.gz)

# cpack -G DEB: the run-time dependencies are read from the program by dpkg-shlibdeps;
# fonts-pc is needed only to build, since the glyphs are built into the program.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT ${QUORVANE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${QUORVANE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${QUORVANE_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "educational game: unlock a computer by finishing number sequences")
# CPack puts the summary first: this is the long description under it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Quorvane is a small educational game from the PC, brought to the modern
desktop. Your super computer is locked behind four security levels; each
shows two arithmetic or geometric sequences of three terms, and typing the
fourth term of each passes it.
.
After the fourth level a light-trail bonus game opens, steered with the
numeric keypad's 8, 4, 6 and 2 keys.
.
The game keeps the PC's screens, fonts and colours exactly, in a full-screen
window (Alt+Enter for a resizable one).")
include(CPack)

# The command line, without a display.
add_test(NAME cli_arguments
         COMMAND bash ${CMAKE_SOURCE_DIR}/tests/package/cli.sh $<TARGET_FILE:quorvane>)
# `cmake --install` into a staging folder, and the installed files checked by their own
# validators.
add_test(NAME install_files
         COMMAND bash ${CMAKE_SOURCE_DIR}/tests/package/install_files.sh ${CMAKE_BINARY_DIR})
set_tests_properties(install_files PROPERTIES TIMEOUT 120)
# The browser page's zip archive, made by tools/pack-web.
add_test(NAME web_zip COMMAND bash ${CMAKE_SOURCE_DIR}/tests/package/web_zip.sh)
