# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (the POSIX-threads flavour,
# for std::thread): used for SDL and for the game by tools/build-windows.
# mingw-w64-i686.cmake sets the 32-bit compiler first and includes this one.
set(CMAKE_SYSTEM_NAME Windows)
if(NOT QUORVANE_MINGW)
  set(CMAKE_SYSTEM_PROCESSOR x86_64)
  set(QUORVANE_MINGW x86_64-w64-mingw32)
endif()
set(CMAKE_C_COMPILER ${QUORVANE_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUORVANE_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${QUORVANE_MINGW}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${QUORVANE_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# One program with nothing beside it: the C and C++ runtimes and winpthreads linked in.
# No time stamp in the program, so the same sources give the same file.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--no-insert-timestamp")
