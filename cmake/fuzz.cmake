# libFuzzer targets, built with clang in a folder of their own (build-fuzz/):
#   cmake --preset fuzz && cmake --build --preset fuzz
# The game's code is instrumented for coverage and checked by the address and
# undefined-behaviour sanitizers; each target is fuzz/<name>_fuzz.
option(VELNOX_FUZZ "Build the libFuzzer targets (clang only)" OFF)

if(VELNOX_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "VELNOX_FUZZ needs clang (CXX=clang++)")
  endif()
  set(VELNOX_FUZZ_SANITIZE -fsanitize=address,undefined -fno-sanitize-recover=undefined
      -fno-omit-frame-pointer)
  # The libraries get coverage without libFuzzer's main.
  foreach(library velnox_gfx velnox_pc velnox_game velnox_screens velnox_host_shared velnox_host_headless velnox_app)
    target_compile_options(${library} PRIVATE -fsanitize=fuzzer-no-link ${VELNOX_FUZZ_SANITIZE})
    target_link_options(${library} INTERFACE -fsanitize=address,undefined)
  endforeach()
  # Comparisons are traced to guide the fuzzer through the parsers; in the
  # pixel loops that tracing would cost most of the time and guide nothing.
  set_source_files_properties(${CMAKE_SOURCE_DIR}/platform/gfx/graphics.cpp
                              ${CMAKE_SOURCE_DIR}/platform/gfx/text.cpp
                              DIRECTORY ${CMAKE_SOURCE_DIR}/platform
                              PROPERTIES COMPILE_OPTIONS -fno-sanitize-coverage=trace-cmp)
  set_source_files_properties(${CMAKE_SOURCE_DIR}/platform/pc/console.cpp
                              DIRECTORY ${CMAKE_SOURCE_DIR}/platform
                              PROPERTIES COMPILE_OPTIONS -fno-sanitize-coverage=trace-cmp)

  add_custom_target(velnox_fuzz)
  foreach(name console_fuzz jhf_fuzz link_fuzz script_fuzz sprites_fuzz)
    add_executable(${name} ${CMAKE_SOURCE_DIR}/fuzz/${name}.cpp)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    target_compile_options(${name} PRIVATE ${VELNOX_WARNINGS} -fsanitize=fuzzer
                           ${VELNOX_FUZZ_SANITIZE})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(${name} PRIVATE velnox_app velnox_game velnox_host_headless velnox_host_shared)
    add_dependencies(velnox_fuzz ${name})
  endforeach()

  # `ctest --preset fuzz`: each target from its seed corpus for a fixed
  # number of inputs with a fixed seed, so that a run is repeatable. What it
  # finds goes to the build folder (fuzz/found/<name>, and an input that
  # breaks a target to fuzz/crashes/), never into the repository's corpus.
  # ./setup.sh test runs the targets for a time instead (fuzz_runs).
  enable_testing()
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz/crashes)
  foreach(name console jhf link script sprites)
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz/found/${name})
    add_test(NAME Fuzz.${name}
      COMMAND ${name}_fuzz -runs=20000 -seed=1 -timeout=10
              -artifact_prefix=${CMAKE_BINARY_DIR}/fuzz/crashes/
              ${CMAKE_BINARY_DIR}/fuzz/found/${name} ${CMAKE_SOURCE_DIR}/fuzz/corpus/${name})
    set_tests_properties(Fuzz.${name} PROPERTIES LABELS fuzz TIMEOUT 300)
  endforeach()
endif()
