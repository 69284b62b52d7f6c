# The 8 x 8 face of font 0 and of the text console: generated at build time
# from the VGA console font of Debian's console-setup-linux by our own small
# tool, so the program always carries it.
set(VELNOX_FONT8X8_PSF "/usr/share/consolefonts/Lat15-VGA8.psf.gz" CACHE FILEPATH
  "Gzipped 8 x 8 PSF console font from which the 8 x 8 face is generated")
if(NOT EXISTS "${VELNOX_FONT8X8_PSF}")
  message(FATAL_ERROR "The 8 x 8 console font ${VELNOX_FONT8X8_PSF} is missing "
    "(Debian package console-setup-linux)")
endif()
find_program(VELNOX_GZIP gzip REQUIRED)

velnox_host_tool(mkfont8x8 ${CMAKE_SOURCE_DIR}/tools/mkfont8x8.cpp)

set(_velnox_gen "${CMAKE_BINARY_DIR}/generated")
set(_velnox_psf "${_velnox_gen}/font8x8.psf")
add_custom_command(OUTPUT "${_velnox_psf}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${_velnox_gen}"
  COMMAND ${CMAKE_COMMAND} -E copy "${VELNOX_FONT8X8_PSF}" "${_velnox_psf}.gz"
  COMMAND ${VELNOX_GZIP} -df "${_velnox_psf}.gz"
  DEPENDS "${VELNOX_FONT8X8_PSF}"
  COMMENT "Unpacking the 8 x 8 console font"
  VERBATIM)
add_custom_command(OUTPUT "${_velnox_gen}/font8x8.cpp"
  COMMAND ${mkfont8x8_COMMAND} "${_velnox_psf}" "${_velnox_gen}/font8x8.cpp"
  DEPENDS ${mkfont8x8_DEPENDS} "${_velnox_psf}"
  COMMENT "Generating the 8 x 8 face"
  VERBATIM)
set(VELNOX_FONT8X8_SOURCE "${_velnox_gen}/font8x8.cpp")
# The graphics layer's library is defined in another folder: it depends on
# this target so that the generated source is made before it is compiled.
add_custom_target(velnox_font8x8 DEPENDS "${VELNOX_FONT8X8_SOURCE}")
