# The Windows program's imports of DLLs that are not among Windows' known DLLs (and, under
# Wine, those that bring one in), loaded at their first call instead of at start: by then
# the program has limited DLL loading to the system folder, so a DLL of the same name put
# beside the program is never taken. Binutils 2.40 has no --dependent-load-flag and sets
# no load configuration, the link-time ways to say the same for imports loaded at start.
# Each .def lists the functions the program takes from its DLL; a new one fails the link.
# 64-bit only: the 32-bit imports' names carry their argument sizes.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  find_program(QUORVANE_DLLTOOL NAMES ${QUORVANE_MINGW}-dlltool x86_64-w64-mingw32-dlltool REQUIRED)
  set(QUORVANE_DELAY_DIR ${CMAKE_BINARY_DIR}/delay-load)
  file(MAKE_DIRECTORY ${QUORVANE_DELAY_DIR})
  foreach(dll shell32 version winmm)
    set(def ${CMAKE_CURRENT_LIST_DIR}/delay-load/${dll}.def)
    set(lib ${QUORVANE_DELAY_DIR}/lib${dll}.a)
    add_custom_command(OUTPUT ${lib}
      COMMAND ${QUORVANE_DLLTOOL} --input-def ${def} --output-delaylib ${lib}
      DEPENDS ${def} VERBATIM)
    list(APPEND QUORVANE_DELAY_LIBS ${lib})
  endforeach()
  add_custom_target(quorvane_delay_load DEPENDS ${QUORVANE_DELAY_LIBS})
  add_dependencies(quorvane quorvane_delay_load)
  # Searched before the system's import libraries of the same names.
  target_link_options(quorvane PRIVATE -L${QUORVANE_DELAY_DIR})
  set_property(TARGET quorvane APPEND PROPERTY LINK_DEPENDS ${QUORVANE_DELAY_LIBS})
endif()
