# Cross-compiles the core and its tests for 64-bit Windows with Debian's
# MinGW-w64 toolchain, POSIX thread model (packages g++-mingw-w64-x86-64-posix,
# mingw-w64-x86-64-dev). The binaries link statically, so an .exe runs under
# Wine or on Windows without the MinGW runtime DLLs.
#   cmake -S tests/cpp -B build-win \
#     -DCMAKE_TOOLCHAIN_FILE=tests/cpp/toolchains/mingw-w64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MORVI_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MORVI_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MORVI_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${MORVI_MINGW_TRIPLE}-windres)

# Headers and libraries come from the MinGW tree only; programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${MORVI_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# libgcc, libstdc++ and winpthread linked in: the .exe needs only system DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
