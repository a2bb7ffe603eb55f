# Cross build for 64-bit Windows with the MinGW-w64 compiler of a Linux distribution
# (Debian: g++-mingw-w64-x86-64 libz-mingw-w64-dev). The tessar-dump it builds runs under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TESSAR_MINGW_PREFIX x86_64-w64-mingw32)
# The POSIX-threads flavour when both are installed; the core uses no threads, so either serves.
find_program(CMAKE_CXX_COMPILER NAMES ${TESSAR_MINGW_PREFIX}-g++-posix ${TESSAR_MINGW_PREFIX}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${TESSAR_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TESSAR_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# zlib's static archive, so the program needs no zlib1.dll beside it.
set(ZLIB_USE_STATIC_LIBS ON)
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
