# The Windows program's imports of DLLs that are not among Windows' known DLLs (and, under
# Wine, those that bring one in), loaded at their first call instead of at start: by then
# the program has limited DLL loading to the system folder, so a DLL of the same name put
# beside the program is never taken. Binutils 2.40 has no --dependent-load-flag and sets
# no load configuration, the link-time ways to say the same for imports loaded at start.
# Each .def lists the functions the program takes from its DLL; a new one fails the link.
# The 32-bit imports' names carry their argument sizes (stdcall): each is read from the
# toolchain's own import library of that DLL, and dlltool drops the size from the name
# it asks the DLL for.
find_program(QUORVANE_DLLTOOL NAMES ${QUORVANE_MINGW}-dlltool REQUIRED)
set(QUORVANE_DELAY_DIR ${CMAKE_BINARY_DIR}/delay-load)
file(MAKE_DIRECTORY ${QUORVANE_DELAY_DIR})
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  find_program(QUORVANE_NM NAMES ${QUORVANE_MINGW}-nm REQUIRED)
  set(QUORVANE_DLLTOOL_FLAGS --kill-at)
endif()
foreach(dll shell32 version winmm)
  set(def ${CMAKE_CURRENT_LIST_DIR}/delay-load/${dll}.def)
  set(lib ${QUORVANE_DELAY_DIR}/lib${dll}.a)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    find_file(QUORVANE_SYSTEM_${dll} lib${dll}.a PATHS ${CMAKE_FIND_ROOT_PATH} PATH_SUFFIXES lib
              NO_CMAKE_SYSTEM_PATH REQUIRED)
    execute_process(COMMAND ${QUORVANE_NM} ${QUORVANE_SYSTEM_${dll}} OUTPUT_VARIABLE symbols
                    ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
    file(STRINGS ${def} lines)
    set(text "")
    foreach(line IN LISTS lines)
      if(line MATCHES "^(LIBRARY|EXPORTS)")
        string(APPEND text "${line}\n")
      else()
        string(REGEX MATCH " _(${line}@[0-9]+)\n" found "${symbols}")
        if(NOT found)
          message(FATAL_ERROR "${line} is not in ${QUORVANE_SYSTEM_${dll}}")
        endif()
        string(APPEND text "${CMAKE_MATCH_1}\n")
      endif()
    endforeach()
    set(def ${QUORVANE_DELAY_DIR}/${dll}.def)
    file(WRITE ${def} "${text}")
  endif()
  add_custom_command(OUTPUT ${lib}
    COMMAND ${QUORVANE_DLLTOOL} ${QUORVANE_DLLTOOL_FLAGS} --input-def ${def} --output-delaylib ${lib}
    DEPENDS ${def} VERBATIM)
  list(APPEND QUORVANE_DELAY_LIBS ${lib})
endforeach()
add_custom_target(quorvane_delay_load DEPENDS ${QUORVANE_DELAY_LIBS})
add_dependencies(quorvane quorvane_delay_load)
# Searched before the system's import libraries of the same names.
target_link_options(quorvane PRIVATE -L${QUORVANE_DELAY_DIR})
set_property(TARGET quorvane APPEND PROPERTY LINK_DEPENDS ${QUORVANE_DELAY_LIBS})
