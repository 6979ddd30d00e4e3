# Cross-builds descfix.exe for 64-bit Windows with Debian's mingw-w64 compiler:
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/windows-x86_64.cmake
# The tests then run under wine64.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingwTarget x86_64-w64-mingw32)
# The POSIX thread model gives GoogleTest the standard library's threads; the threading library
# is linked into each program with the rest.
set(CMAKE_C_COMPILER ${mingwTarget}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingwTarget}-g++-posix)
set(CMAKE_RC_COMPILER ${mingwTarget}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${mingwTarget})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every program stands alone: the compiler's run-time libraries are linked in, not beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

find_program(DESCFIX_WINE64 NAMES wine64 PATHS /usr/lib/wine /usr/lib64/wine NO_DEFAULT_PATH)
find_program(DESCFIX_WINE64 NAMES wine64 wine)
if(DESCFIX_WINE64)
  # Wine's own diagnostics would land on standard error, the program's screen.
  set(CMAKE_CROSSCOMPILING_EMULATOR env WINEDEBUG=-all ${DESCFIX_WINE64})
endif()
