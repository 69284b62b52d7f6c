# Checks of the build itself, each configuring the project into a scratch
# folder (no tests, no benchmarks; nothing is compiled):
#   werror         warnings as errors hold only for the configure that asks
#                  for them: -DVELNOX_WERROR=ON gives compile commands with
#                  -Werror, a plain configure of the same folder after it (a
#                  user's `cmake -B build`, ./setup.sh play after ./setup.sh
#                  test) gives none, and the cache keeps no such option
#   no-test-tools  the program configures on a machine without GoogleTest,
#                  Google Benchmark and Python (what ./setup.sh play installs)
#   cmake -DCHECK=<check> -DSOURCE_DIR=<tree> -DWORK=<folder> -DGENERATOR=<generator>
#         -DCXX=<compiler> -P build_checks.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})

# Configures WORK with ARGN; sets `output` to what it printed and `werror`
# to whether its compile commands carry -Werror.
function(configure)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK} -G ${GENERATOR}
                          -DCMAKE_CXX_COMPILER=${CXX} -DVELNOX_TESTS=OFF -DVELNOX_BENCH=OFF ${ARGN}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "configure ${ARGN} failed:\n${out}")
  endif()
  set(output "${out}" PARENT_SCOPE)
  file(READ ${WORK}/compile_commands.json commands)
  string(FIND "${commands}" "-Werror" at)
  if(at EQUAL -1)
    set(werror OFF PARENT_SCOPE)
  else()
    set(werror ON PARENT_SCOPE)
  endif()
endfunction()

set(bad "")
if(CHECK STREQUAL "werror")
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
elseif(CHECK STREQUAL "no-test-tools")
  # The tests and benchmarks are asked for, as by default, and not found.
  configure(-DVELNOX_TESTS=ON -DVELNOX_BENCH=ON -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
            -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON -DCMAKE_DISABLE_FIND_PACKAGE_Python3=ON)
  foreach(said "GoogleTest not found" "Google Benchmark not found")
    string(FIND "${output}" "${said}" at)
    if(at EQUAL -1)
      string(APPEND bad "\n  the configure did not say \"${said}\"")
    endif()
  endforeach()
  if(NOT IS_DIRECTORY ${WORK}/app/CMakeFiles/velnox.dir)
    string(APPEND bad "\n  the configure made no program target")
  endif()
else()
  message(FATAL_ERROR "no check ${CHECK}")
endif()
file(REMOVE_RECURSE ${WORK})
if(bad)
  message(FATAL_ERROR "${CHECK}:${bad}")
endif()
message(STATUS "${CHECK}: as it should be")
