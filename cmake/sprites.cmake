# The picture tool and the picture file VELNOX.BMP, drawn from the text art
# in data/sprites.txt at build time into the build folder, where the program
# run from there and the tests find it.
velnox_host_tool(mkbmp ${CMAKE_SOURCE_DIR}/tools/mkbmp.cpp)

set(VELNOX_BMP ${CMAKE_BINARY_DIR}/VELNOX.BMP)
add_custom_command(
  OUTPUT ${VELNOX_BMP}
  COMMAND ${mkbmp_COMMAND} ${CMAKE_SOURCE_DIR}/data/sprites.txt ${VELNOX_BMP}
  DEPENDS ${mkbmp_DEPENDS} ${CMAKE_SOURCE_DIR}/data/sprites.txt
  COMMENT "Drawing VELNOX.BMP from data/sprites.txt"
  VERBATIM)
add_custom_target(velnox_sprites ALL DEPENDS ${VELNOX_BMP})
