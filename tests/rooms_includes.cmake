# The rooms' include rule, checked over the sources: arrows point down only.
#   app/            anything below it
#   web/            anything below it, and app/'s script reader
#   hosts/<host>/   itself, hosts/shared/ and platform/
#   hosts/shared/   itself and platform/
#   game/, screens/ each other and platform/
#   platform/pc/    platform/
#   platform/gfx/   itself only
# Nothing includes app/ but app/, web/ and the tests, benchmarks and fuzz targets.
# SDL's headers are the window host's alone, libpng's the shared room's
# (the shots), the browser's the page's (web/).
#   cmake -DSOURCE_DIR=<the source tree> -P rooms_includes.cmake
cmake_minimum_required(VERSION 3.25)
set(rooms app web hosts/sdl hosts/headless hosts/shared game screens platform/pc platform/gfx)
set(allowed_app app hosts game screens platform)
set(allowed_hosts/sdl hosts/sdl hosts/shared platform)
set(allowed_hosts/headless hosts/headless hosts/shared platform)
set(allowed_web web app hosts game screens platform)
set(allowed_hosts/shared hosts/shared platform)
set(allowed_game game screens platform)
set(allowed_screens game screens platform)
set(allowed_platform/pc platform)
set(allowed_platform/gfx platform/gfx)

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
        foreach(to IN LISTS allowed_${room})
          string(LENGTH "${to}/" n)
          string(SUBSTRING "${path}" 0 ${n} head)
          if(head STREQUAL "${to}/")
            set(ok TRUE)
          endif()
        endforeach()
        if(NOT ok)
          string(REPLACE ";" ", " may "${allowed_${room}}")
          string(APPEND bad "\n  ${source}: ${path} (${room}/ may include only ${may})")
        endif()
      elseif(line MATCHES "#[ \t]*include[ \t]*<([^>]+)>")
        set(header ${CMAKE_MATCH_1})
        if(header MATCHES "^SDL" AND NOT room STREQUAL "hosts/sdl")
          string(APPEND bad "\n  ${source}: <${header}> (SDL is the window host's)")
        elseif(header MATCHES "^(png|pngconf|libpng.*/png)\\.h$" AND NOT room STREQUAL "hosts/shared")
          string(APPEND bad "\n  ${source}: <${header}> (libpng is the shots', in hosts/shared)")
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
