# The rooms' include rule (cmake/room_rules.cmake), checked over the
# sources: arrows point down only. SDL's headers are the window host's
# alone, the browser's the page's (web/); libpng's are no room's (the program
# writes its PNG files itself; the tests and the build's tools decode and
# write them with libpng). The build cannot hide system headers, so this
# test is their wall.
#   cmake -DSOURCE_DIR=<the source tree> -P rooms_includes.cmake
cmake_minimum_required(VERSION 3.25)
include(${SOURCE_DIR}/cmake/room_rules.cmake)
set(rooms ${VELNOX_ROOMS})

set(bad "")
set(files 0)
foreach(room IN LISTS rooms)
  file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}
       ${SOURCE_DIR}/${room}/*.cpp ${SOURCE_DIR}/${room}/*.h)
  foreach(source IN LISTS sources)
    math(EXPR files "${files} + 1")
    file(STRINGS ${SOURCE_DIR}/${source} includes REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS includes)
      if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
        set(path ${CMAKE_MATCH_1})
        set(ok FALSE)
        foreach(to IN LISTS VELNOX_ALLOWED_${room})
          string(LENGTH "${to}/" n)
          string(SUBSTRING "${path}" 0 ${n} head)
          if(head STREQUAL "${to}/")
            set(ok TRUE)
          endif()
        endforeach()
        if(NOT ok)
          string(REPLACE ";" ", " may "${VELNOX_ALLOWED_${room}}")
          string(APPEND bad "\n  ${source}: ${path} (${room}/ may include only ${may})")
        endif()
      elseif(line MATCHES "#[ \t]*include[ \t]*<([^>]+)>")
        set(header ${CMAKE_MATCH_1})
        if(header MATCHES "^SDL" AND NOT room STREQUAL "hosts/sdl")
          string(APPEND bad "\n  ${source}: <${header}> (SDL is the window host's)")
        elseif(header MATCHES "^(png|pngconf|libpng.*/png)\\.h$")
          string(APPEND bad "\n  ${source}: <${header}> (the program links no libpng: png_encode.h writes PNG files)")
        elseif(header MATCHES "^emscripten" AND NOT room STREQUAL "web")
          string(APPEND bad "\n  ${source}: <${header}> (the browser is the page's, in web/)")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

# Every source of the rooms' folders lies in a room.
file(GLOB_RECURSE stray RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/hosts/*.cpp ${SOURCE_DIR}/platform/*.cpp)
foreach(source IN LISTS stray)
  if(NOT source MATCHES "^(hosts/(sdl|headless|shared)|platform/(pc|gfx))/")
    string(APPEND bad "\n  ${source}: outside every room")
  endif()
endforeach()

if(files LESS 20)
  message(FATAL_ERROR "only ${files} sources found under ${SOURCE_DIR}")
endif()
if(bad)
  message(FATAL_ERROR "includes against the rooms' rule:${bad}")
endif()
message(STATUS "${files} sources keep the rooms' include rule")
