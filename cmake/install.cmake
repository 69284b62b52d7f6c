# Installing VELNOX: the program, its pictures, a desktop entry, icons made
# from the ship picture, and the manual page; and the Debian package.

set(VELNOX_BMP ${CMAKE_BINARY_DIR}/VELNOX.BMP)

install(TARGETS velnox RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${VELNOX_BMP} DESTINATION ${CMAKE_INSTALL_DATADIR}/velnox)
install(FILES ${CMAKE_SOURCE_DIR}/data/velnox.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# What software centres list: the AppStream metadata, with the version and
# where the project is published (its screenshots under HOMEPAGE/docs/).
set(VELNOX_HOMEPAGE "https://velnox.example" CACHE STRING
  "Where VELNOX is published, for software centres; the README's screenshots lie under its docs/")
set(VELNOX_APPSTREAM_ID "example.velnox.Velnox" CACHE STRING
  "The AppStream component id: the reverse of the home's domain, then the name")
configure_file(${CMAKE_SOURCE_DIR}/data/velnox.metainfo.xml.in
  ${CMAKE_BINARY_DIR}/metainfo/velnox.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/metainfo/velnox.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Icons: the ship picture of the built VELNOX.BMP, as PNGs of several sizes.
add_executable(velnox_mkicon ${CMAKE_SOURCE_DIR}/tools/mkicon.cpp)
target_compile_options(velnox_mkicon PRIVATE ${VELNOX_WARNINGS})
target_link_libraries(velnox_mkicon PRIVATE PNG::PNG)

set(VELNOX_ICON_SIZES 16 32 48 64 128 256)
set(VELNOX_ICONS "")
foreach(size IN LISTS VELNOX_ICON_SIZES)
  set(icon ${CMAKE_BINARY_DIR}/icons/${size}x${size}/velnox.png)
  add_custom_command(OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
    COMMAND velnox_mkicon ${VELNOX_BMP} ${size} ${icon}
    DEPENDS velnox_mkicon ${VELNOX_BMP}
    COMMENT "Icon ${size}x${size} from the ship picture"
    VERBATIM)
  list(APPEND VELNOX_ICONS ${icon})
  install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# The manual page. The build folder holds a copy with this build's folders
# (man/velnox.6, for `man -l` and the tests); the install writes it again with
# the folders of the prefix actually installed into, compressed.
configure_file(${CMAKE_SOURCE_DIR}/data/velnox.6 ${CMAKE_BINARY_DIR}/man/velnox.6 @ONLY)
file(RELATIVE_PATH VELNOX_DATADIR_SUBDIR ${CMAKE_INSTALL_PREFIX} ${VELNOX_DATADIR})
if(IS_ABSOLUTE "${VELNOX_DATADIR_SUBDIR}" OR VELNOX_DATADIR_SUBDIR MATCHES "^\\.\\.")
  set(VELNOX_DATADIR_SUBDIR "")
endif()
find_program(VELNOX_GZIP gzip)
install(CODE "
  set(VELNOX_MAN_TEMPLATE [==[${CMAKE_SOURCE_DIR}/data/velnox.6]==])
  set(VELNOX_MAN_WORK [==[${CMAKE_BINARY_DIR}/man/installed]==])
  set(VELNOX_MAN_DIR [==[${CMAKE_INSTALL_MANDIR}]==])
  set(VELNOX_DATADIR_SUBDIR [==[${VELNOX_DATADIR_SUBDIR}]==])
  set(VELNOX_DATADIR_FIXED [==[${VELNOX_DATADIR}]==])
  set(VELNOX_HERSHEY_DIR [==[${VELNOX_HERSHEY_DIR}]==])
  set(PROJECT_VERSION [==[${PROJECT_VERSION}]==])
  set(VELNOX_GZIP [==[${VELNOX_GZIP}]==])
")
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/manpage.cmake)

add_custom_target(velnox_icons ALL DEPENDS ${VELNOX_ICONS})
if(TARGET velnox_sprites)
  add_dependencies(velnox_icons velnox_sprites)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/package.cmake)
