# libFuzzer targets, built with clang in a folder of their own:
#   CXX=clang++ cmake -S . -B build-fuzz -DVELNOX_FUZZ=ON -DVELNOX_TESTS=OFF -DVELNOX_BENCH=OFF
#   cmake --build build-fuzz --target velnox_fuzz
# The game's code is instrumented for coverage and checked by the address and
# undefined-behaviour sanitizers; each target is fuzz/<name>_fuzz.
option(VELNOX_FUZZ "Build the libFuzzer targets (clang only)" OFF)

if(VELNOX_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "VELNOX_FUZZ needs clang (CXX=clang++)")
  endif()
  set(VELNOX_FUZZ_SANITIZE -fsanitize=address,undefined -fno-sanitize-recover=undefined
      -fno-omit-frame-pointer)
  # The library gets coverage without libFuzzer's main; clang may warn where
  # g++ does not, so its warnings are not errors here.
  target_compile_options(velnox_core PRIVATE -fsanitize=fuzzer-no-link ${VELNOX_FUZZ_SANITIZE}
                         -Wno-error)
  target_link_options(velnox_core INTERFACE -fsanitize=address,undefined)
  # Comparisons are traced to guide the fuzzer through the parsers; in the
  # pixel loops that tracing would cost most of the time and guide nothing.
  set_source_files_properties(${CMAKE_SOURCE_DIR}/platform/graphics.cpp
                              ${CMAKE_SOURCE_DIR}/platform/text.cpp
                              ${CMAKE_SOURCE_DIR}/platform/console.cpp
                              PROPERTIES COMPILE_OPTIONS -fno-sanitize-coverage=trace-cmp)

  file(GLOB VELNOX_FUZZ_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/*_fuzz.cpp)
  add_custom_target(velnox_fuzz)
  foreach(source ${VELNOX_FUZZ_SOURCES})
    get_filename_component(name ${source} NAME_WE)
    add_executable(${name} ${source})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    target_compile_options(${name} PRIVATE ${VELNOX_WARNINGS} -fsanitize=fuzzer
                           ${VELNOX_FUZZ_SANITIZE})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(${name} PRIVATE velnox_core)
    add_dependencies(velnox_fuzz ${name})
  endforeach()
endif()
