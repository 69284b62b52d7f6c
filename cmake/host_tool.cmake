# Tools run at build time. In a cross build (the web page, Windows) they are
# compiled with the build machine's own C++ compiler, since the build runs
# them there.
# velnox_host_tool(NAME SOURCE [LIBS lib...]) sets NAME_COMMAND (what to run)
# and NAME_DEPENDS (what a custom command depends on); LIBS are the build
# machine's libraries the tool links (-lNAME in a cross build).
function(velnox_host_tool name source)
  cmake_parse_arguments(PARSE_ARGV 2 tool "" "" "LIBS")
  if(CMAKE_CROSSCOMPILING)
    find_program(VELNOX_HOST_CXX NAMES c++ g++ clang++ REQUIRED NO_CMAKE_FIND_ROOT_PATH)
    set(dir ${CMAKE_BINARY_DIR}/host-tools)
    set(out ${dir}/${name})
    set(libs)
    foreach(lib IN LISTS tool_LIBS)
      list(APPEND libs -l${lib})
    endforeach()
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
      COMMAND ${VELNOX_HOST_CXX} -std=c++20 -O2 -o ${out} ${source} ${libs}
      DEPENDS ${source}
      COMMENT "Building the tool ${name} for the build machine"
      VERBATIM)
    set(${name}_COMMAND ${out} PARENT_SCOPE)
    set(${name}_DEPENDS ${out} PARENT_SCOPE)
  else()
    add_executable(${name} ${source})
    target_compile_options(${name} PRIVATE ${VELNOX_WARNINGS})
    if(tool_LIBS)
      target_link_libraries(${name} PRIVATE ${tool_LIBS})
    endif()
    set(${name}_COMMAND ${name} PARENT_SCOPE)
    set(${name}_DEPENDS ${name} PARENT_SCOPE)
  endif()
endfunction()
