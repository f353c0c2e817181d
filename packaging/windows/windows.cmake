# The Windows program: a desktop (not console) program with its icon, its version and a
# manifest, stripped and without a time stamp so the same sources give the same file.
enable_language(RC)
set(QUORVANE_WINDOWS_ICON "" CACHE FILEPATH "The program's icon, drawn by artgen (tools/build-windows)")
if(NOT EXISTS "${QUORVANE_WINDOWS_ICON}")
  message(FATAL_ERROR "QUORVANE_WINDOWS_ICON names no icon: build with tools/build-windows")
endif()
string(REPLACE "." "," QUORVANE_VERSION_COMMAS "${PROJECT_VERSION}")
set(QUORVANE_COPYRIGHT_YEAR "2026")
set(WINDOWS_DIR ${CMAKE_BINARY_DIR}/windows)
configure_file(${CMAKE_CURRENT_LIST_DIR}/quorvane.manifest ${WINDOWS_DIR}/quorvane.manifest COPYONLY)
configure_file(${QUORVANE_WINDOWS_ICON} ${WINDOWS_DIR}/quorvane.ico COPYONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/quorvane.rc.in ${WINDOWS_DIR}/quorvane.rc @ONLY)
target_sources(quorvane PRIVATE ${WINDOWS_DIR}/quorvane.rc)
set_source_files_properties(${WINDOWS_DIR}/quorvane.rc PROPERTIES
                            OBJECT_DEPENDS "${WINDOWS_DIR}/quorvane.manifest;${WINDOWS_DIR}/quorvane.ico")
target_compile_definitions(quorvane PRIVATE QUORVANE_VERSION="${PROJECT_VERSION}")
set_target_properties(quorvane PROPERTIES WIN32_EXECUTABLE ON)
target_link_options(quorvane PRIVATE -s -Wl,--gc-sections)

include(${CMAKE_CURRENT_LIST_DIR}/delay-load.cmake)
