# The build is the rooms' wall: an include of a room's header compiles with
# the flags of each room's sources (from the build's compile_commands.json)
# exactly when the rooms' rule (cmake/room_rules.cmake) lets that room
# include it; so a wrong include fails in the target that holds it. One
# header of each room is probed, preprocessed only (a missing header is the
# preprocessor's error).
#   cmake -DCOMPILE_COMMANDS=<file> -DSOURCE_DIR=<tree> -DWORK=<folder> -P rooms_wall.cmake
cmake_minimum_required(VERSION 3.25)
include(${SOURCE_DIR}/cmake/room_rules.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/rooms_compile.cmake)

# A header of each room that needs no system library's headers.
set(probes
  app/options.h
  hosts/sdl/host_sdl.h
  hosts/headless/host_headless.h
  hosts/web/host_web.h
  hosts/shared/stop.h
  game/state.h
  screens/menus.h
  platform/pc/pc.h
  platform/gfx/gfx.h)
# The rooms whose sources the native build compiles (the web host's are the
# page's build's).
set(rooms app hosts/sdl hosts/headless hosts/shared game screens platform/pc platform/gfx)

set(bad "")
set(checked 0)
foreach(room IN LISTS rooms)
  room_flags(${room})
  foreach(header IN LISTS probes)
    set(may FALSE)
    foreach(to IN LISTS VELNOX_ALLOWED_${room})
      string(FIND "${header}" "${to}/" at)
      if(at EQUAL 0)
        set(may TRUE)
      endif()
    endforeach()
    string(MAKE_C_IDENTIFIER "${header}" name)
    file(WRITE ${WORK}/${name}.cpp "#include \"${header}\"\n")
    compile_probe(${WORK}/${name}.cpp status -E)
    math(EXPR checked "${checked} + 1")
    if(may AND NOT status EQUAL 0)
      string(APPEND bad "\n  ${room}/ may include ${header}, but it does not compile with the flags of ${room_source}")
    elseif(NOT may AND status EQUAL 0)
      string(APPEND bad "\n  ${room}/ may not include ${header}, but it compiles with the flags of ${room_source}")
    endif()
  endforeach()
endforeach()
file(REMOVE_RECURSE ${WORK})
if(bad)
  message(FATAL_ERROR "the build's include paths against the rooms' rule:${bad}")
endif()
message(STATUS "${checked} includes compile exactly where the rooms' rule allows them")
