# The build keeps SDL in the window host: a source that includes <SDL.h>,
# compiled with the flags of a source of each other room (from the build's
# compile_commands.json), does not compile; with a window host source's
# flags it does, and without the include every room's flags compile it, so
# that the failures are the include's.
#   cmake -DCOMPILE_COMMANDS=<file> -DSOURCE_DIR=<tree> -DWORK=<folder> -P rooms_sdl.cmake
cmake_minimum_required(VERSION 3.25)
set(closed game screens platform/gfx platform/pc hosts/shared hosts/headless app)
set(open hosts/sdl)

include(${CMAKE_CURRENT_LIST_DIR}/rooms_compile.cmake)
file(WRITE ${WORK}/with_sdl.cpp "#include <SDL.h>\nint velnox_room_probe() { return SDL_GetTicks() > 0 ? 1 : 0; }\n")
file(WRITE ${WORK}/without_sdl.cpp "int velnox_room_probe() { return 0; }\n")

set(bad "")
foreach(room IN LISTS closed open)
  room_flags(${room})
  if(NOT room_source)
    message(FATAL_ERROR "no source of ${room}/ in ${COMPILE_COMMANDS}")
  endif()
  set(probed_file ${room_source})
  compile_probe(${WORK}/without_sdl.cpp plain)
  if(NOT plain EQUAL 0)
    string(APPEND bad "\n  ${room}/: the flags of ${probed_file} compile nothing")
    continue()
  endif()
  compile_probe(${WORK}/with_sdl.cpp sdl)
  if(room IN_LIST open)
    if(NOT sdl EQUAL 0)
      string(APPEND bad "\n  ${room}/: <SDL.h> does not compile with the flags of ${probed_file}")
    else()
      message(STATUS "${room}/: <SDL.h> compiles with the flags of ${probed_file}")
    endif()
  elseif(sdl EQUAL 0)
    string(APPEND bad "\n  ${room}/: <SDL.h> compiles with the flags of ${probed_file}")
  else()
    message(STATUS "${room}/: <SDL.h> does not compile with the flags of ${probed_file}")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
if(bad)
  message(FATAL_ERROR "SDL outside the window host:${bad}")
endif()
