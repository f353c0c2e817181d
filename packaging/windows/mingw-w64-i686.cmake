# Cross-compiling for 32-bit Windows (x86, which Windows 10 on ARM also runs) with
# Debian's mingw-w64: the 64-bit toolchain file with the i686 compiler.
set(CMAKE_SYSTEM_PROCESSOR x86)
set(QUORVANE_MINGW i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
