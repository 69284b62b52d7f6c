# The page, put together in one static folder (VELNOX_WEB_OUT): index.html,
# its style and script, the game as velnox.js and velnox.wasm (VELNOX.BMP and
# the four stroked fonts are built into the web host, so the page needs no
# file system), and the audio worklet with its own small synth.wasm.
set(VELNOX_WEB_OUT "${CMAKE_BINARY_DIR}/page" CACHE PATH "Folder the page is put together in")
set(VELNOX_HERSHEY_COPYRIGHT "/usr/share/doc/hershey-fonts-data/copyright" CACHE FILEPATH
  "Copyright file of the stroked fonts' data, whose acknowledgements the page shows")
set(_web ${PROJECT_SOURCE_DIR}/hosts/web)

# The game.
add_executable(velnox_web ${PROJECT_SOURCE_DIR}/app/web_main.cpp)
velnox_room(velnox_web app)
target_compile_options(velnox_web PRIVATE ${VELNOX_WARNINGS})
target_link_libraries(velnox_web PRIVATE velnox_app velnox_game velnox_host_web)
target_link_options(velnox_web PRIVATE
  -sFILESYSTEM=0
  -sASYNCIFY
  -sASYNCIFY_STACK_SIZE=65536
  -sMODULARIZE=1
  -sEXPORT_NAME=createVelnox
  -sENVIRONMENT=web
  -sINITIAL_MEMORY=16777216
  -sEXPORTED_FUNCTIONS=_malloc,_free,_velnox_run,_velnox_delays
  -sEXPORTED_RUNTIME_METHODS=ccall,stringToUTF8,lengthBytesUTF8,UTF8ToString,HEAPU8
  -sINCOMING_MODULE_JS_API=page,locateFile,print,printErr)
# Emscripten's optimizer needs Debian's acorn, found through NODE_PATH when the
# node on PATH is not Debian's own.
set(VELNOX_NODE_PATH "/usr/share/nodejs" CACHE PATH "Where node finds Debian's acorn")
set_target_properties(velnox_web PROPERTIES
  CXX_LINKER_LAUNCHER "${CMAKE_COMMAND};-E;env;NODE_PATH=${VELNOX_NODE_PATH}"
  OUTPUT_NAME velnox SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${VELNOX_WEB_OUT})

# The speaker's synthesiser for the audio worklet: a module with no imports.
add_executable(velnox_web_synth ${_web}/synth_worklet.cpp ${PROJECT_SOURCE_DIR}/hosts/shared/synth.cpp)
target_compile_options(velnox_web_synth PRIVATE ${VELNOX_WARNINGS})
velnox_room(velnox_web_synth hosts/web)
target_link_options(velnox_web_synth PRIVATE -sSTANDALONE_WASM --no-entry -fno-exceptions)
set_target_properties(velnox_web_synth PROPERTIES
  OUTPUT_NAME synth SUFFIX .wasm RUNTIME_OUTPUT_DIRECTORY ${VELNOX_WEB_OUT})

# The page's own files, and index.html with the fonts' acknowledgements
# quoted from their copyright file.
set(_page_files)
foreach(file page.js velnox.css speaker-worklet.js)
  add_custom_command(OUTPUT ${VELNOX_WEB_OUT}/${file}
    COMMAND ${CMAKE_COMMAND} -E copy ${_web}/${file} ${VELNOX_WEB_OUT}/${file}
    DEPENDS ${_web}/${file}
    VERBATIM)
  list(APPEND _page_files ${VELNOX_WEB_OUT}/${file})
endforeach()
add_custom_command(OUTPUT ${VELNOX_WEB_OUT}/index.html
  COMMAND ${CMAKE_COMMAND} -DIN=${_web}/index.html -DOUT=${VELNOX_WEB_OUT}/index.html
          -DCOPYRIGHT=${VELNOX_HERSHEY_COPYRIGHT} -P ${_web}/credits.cmake
  DEPENDS ${_web}/index.html ${_web}/credits.cmake ${VELNOX_HERSHEY_COPYRIGHT}
  COMMENT "Writing index.html with the fonts' acknowledgements"
  VERBATIM)
add_custom_target(velnox_page ALL DEPENDS ${_page_files} ${VELNOX_WEB_OUT}/index.html velnox_web velnox_web_synth)
