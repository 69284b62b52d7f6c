# The Windows program's extras: its icon as a resource (the ship picture
# made into PNGs by the icon tool and packed into an .ico, both built for the
# build machine), and velnox-windows.zip with what a player unpacks: the
# program, VELNOX.BMP, the stroked fonts, a README, the licence and the
# fonts' acknowledgements.
velnox_host_tool(velnox_mkicon ${CMAKE_SOURCE_DIR}/tools/mkicon.cpp LIBS png)
velnox_host_tool(velnox_mkico ${CMAKE_SOURCE_DIR}/tools/mkico.cpp)

set(_icons)
foreach(size 16 32 48 256)
  set(icon ${CMAKE_BINARY_DIR}/icons/velnox-${size}.png)
  add_custom_command(OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons
    COMMAND ${velnox_mkicon_COMMAND} ${VELNOX_BMP} ${size} ${icon}
    DEPENDS ${velnox_mkicon_DEPENDS} ${VELNOX_BMP}
    COMMENT "Icon ${size}x${size} from the ship picture"
    VERBATIM)
  list(APPEND _icons ${icon})
endforeach()
set(VELNOX_ICO ${CMAKE_BINARY_DIR}/icons/velnox.ico)
add_custom_command(OUTPUT ${VELNOX_ICO}
  COMMAND ${velnox_mkico_COMMAND} ${VELNOX_ICO} ${_icons}
  DEPENDS ${velnox_mkico_DEPENDS} ${_icons}
  COMMENT "Packing the program's icon"
  VERBATIM)
set(_rc ${CMAKE_BINARY_DIR}/velnox.rc)
file(WRITE ${_rc} "1 ICON \"${VELNOX_ICO}\"\n")
add_custom_target(velnox_icon DEPENDS ${VELNOX_ICO})
# VELNOX.BMP is velnox_sprites' to draw: the icons wait for it, so that two
# targets never run its rule (and build its tool) at once.
add_dependencies(velnox_icon velnox_sprites)
target_sources(velnox PRIVATE ${_rc})
add_dependencies(velnox velnox_icon)

# The zip, built on request (`cmake --build build-windows --target velnox_zip`).
find_program(VELNOX_ZIP_PROGRAM zip REQUIRED)
set(_pack ${CMAKE_BINARY_DIR}/zip/velnox)
set(_zip ${CMAKE_BINARY_DIR}/velnox-windows.zip)
set(_fonts)
foreach(font rowmant rowmans futural gothiceng)
  list(APPEND _fonts ${VELNOX_HERSHEY_DIR}/${font}.jhf)
endforeach()
add_custom_command(OUTPUT ${_zip}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_BINARY_DIR}/zip ${_zip}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_pack}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:velnox> ${VELNOX_BMP} ${_fonts} ${_pack}
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR} -DHERSHEY=${VELNOX_HERSHEY_DIR}
          -DOUT=${_pack} -P ${CMAKE_SOURCE_DIR}/cmake/windows_texts.cmake
  COMMAND ${CMAKE_COMMAND} -E chdir ${CMAKE_BINARY_DIR}/zip ${VELNOX_ZIP_PROGRAM} -q -9 -r ${_zip} velnox
  DEPENDS velnox ${VELNOX_BMP} ${_fonts} ${CMAKE_SOURCE_DIR}/LICENSE
          ${CMAKE_SOURCE_DIR}/cmake/windows_texts.cmake ${CMAKE_SOURCE_DIR}/data/windows-readme.txt
  COMMENT "Packing velnox-windows.zip"
  VERBATIM)
add_custom_target(velnox_zip DEPENDS ${_zip})

# The window's tempo under wine (bench/tempo_wine.sh); not in the zip.
add_executable(velnox_tempo ${CMAKE_SOURCE_DIR}/bench/windows_tempo.cpp)
set_target_properties(velnox_tempo PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
target_compile_options(velnox_tempo PRIVATE ${VELNOX_WARNINGS})
target_link_libraries(velnox_tempo PRIVATE velnox_host_sdl velnox_host_shared velnox_pc velnox_gfx)
