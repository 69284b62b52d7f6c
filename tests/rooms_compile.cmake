# Compiles a probe with the flags the build gives a room's sources, as the
# build's compile_commands.json records them. Set COMPILE_COMMANDS and WORK
# before including this file.
#   room_flags(ROOM)                    the flags of ROOM's first source:
#                                       sets room_command, room_directory
#                                       and room_source (empty when the
#                                       build compiles no source of ROOM)
#   compile_probe(PROBE RESULT ARGS...) compiles PROBE with those flags and
#                                       ARGS; RESULT is 0 when it compiles
if(NOT EXISTS ${COMPILE_COMMANDS})
  message(FATAL_ERROR "${COMPILE_COMMANDS} is missing: configure with CMAKE_EXPORT_COMPILE_COMMANDS on")
endif()
file(READ ${COMPILE_COMMANDS} rooms_json)
string(JSON rooms_entries LENGTH "${rooms_json}")
file(MAKE_DIRECTORY ${WORK})

function(room_flags room)
  math(EXPR last "${rooms_entries} - 1")
  foreach(k RANGE ${last})
    string(JSON file GET "${rooms_json}" ${k} file)
    string(FIND "${file}" "${SOURCE_DIR}/${room}/" at)
    if(at EQUAL 0)
      string(JSON command GET "${rooms_json}" ${k} command)
      string(JSON directory GET "${rooms_json}" ${k} directory)
      separate_arguments(args UNIX_COMMAND "${command}")
      set(room_command "${args}" PARENT_SCOPE)
      set(room_directory ${directory} PARENT_SCOPE)
      set(room_source ${file} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(room_source "" PARENT_SCOPE)
endfunction()

function(compile_probe probe result)
  set(run "")
  set(after_o FALSE)
  foreach(arg IN LISTS room_command)
    if(after_o)
      list(APPEND run ${WORK}/probe.o)
      set(after_o FALSE)
    elseif(arg STREQUAL "-o")
      list(APPEND run -o)
      set(after_o TRUE)
    elseif(arg STREQUAL room_source)
      list(APPEND run ${probe})
    else()
      list(APPEND run "${arg}")
    endif()
  endforeach()
  execute_process(COMMAND ${run} ${ARGN} WORKING_DIRECTORY ${room_directory}
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  set(${result} ${status} PARENT_SCOPE)
endfunction()
