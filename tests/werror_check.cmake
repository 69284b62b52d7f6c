# Warnings as errors hold only for the configure that asks for them: the
# project configured into a scratch folder with -DVELNOX_WERROR=ON compiles
# with -Werror, and configured again in the same folder without it (a
# user's `cmake -B build`, or ./setup.sh play after ./setup.sh test) does
# not, nor does its cache keep the option.
#   cmake -DSOURCE_DIR=<tree> -DWORK=<folder> -DGENERATOR=<generator> -DCXX=<compiler> -P werror_check.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})

# Configures WORK with ARGN and sets `werror` to whether its compile
# commands carry -Werror.
function(configure)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK} -G ${GENERATOR}
                          -DCMAKE_CXX_COMPILER=${CXX} -DVELNOX_TESTS=OFF -DVELNOX_BENCH=OFF ${ARGN}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "configure ${ARGN} failed:\n${out}")
  endif()
  file(READ ${WORK}/compile_commands.json commands)
  string(FIND "${commands}" "-Werror" at)
  if(at EQUAL -1)
    set(werror OFF PARENT_SCOPE)
  else()
    set(werror ON PARENT_SCOPE)
  endif()
endfunction()

set(bad "")
configure(-DVELNOX_WERROR=ON)
if(NOT werror)
  string(APPEND bad "\n  -DVELNOX_WERROR=ON: the compile commands carry no -Werror")
endif()
configure()
if(werror)
  string(APPEND bad "\n  a plain configure after -DVELNOX_WERROR=ON: the compile commands still carry -Werror")
endif()
file(STRINGS ${WORK}/CMakeCache.txt kept REGEX "^VELNOX_WERROR[:=]")
if(kept)
  string(APPEND bad "\n  the cache keeps ${kept}")
endif()
file(REMOVE_RECURSE ${WORK})
if(bad)
  message(FATAL_ERROR "warnings as errors outlive the configure that asked for them:${bad}")
endif()
message(STATUS "-Werror only in the configure that asked for it")
