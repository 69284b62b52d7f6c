# Cross-building for 64-bit Windows on Debian with mingw-w64 (the posix
# thread model, whose libstdc++ has std::thread). Used for VELNOX itself and
# for the SDL2 it links (tools/windows.sh).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VELNOX_MINGW_TRIPLE x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${VELNOX_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELNOX_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VELNOX_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${VELNOX_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${VELNOX_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")

# Libraries and headers come from the toolchain's own root and from the
# folder the Windows libraries are built into (CMAKE_PREFIX_PATH); programs
# run at build time come from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${VELNOX_MINGW_TRIPLE} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
