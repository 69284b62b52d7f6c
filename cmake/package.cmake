# The Debian package: `cpack` in the build folder makes velnox_<version>_<arch>.deb,
# installed under /usr, that `apt-get install ./velnox_*.deb` takes with its
# run-time dependencies.

set(VELNOX_PACKAGE_MAINTAINER "VELNOX developers <velnox@localhost>"
  CACHE STRING "Maintainer named in the Debian package")

# Folders made by the install get the usual modes whatever the umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velnox)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "VELNOX developers")
set(CPACK_PACKAGE_CONTACT ${VELNOX_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "four-colour arcade shooter in Portuguese")
set(CPACK_STRIP_FILES TRUE)

# The package installs under /usr, the DEB generator's own prefix (set here for
# all generators it would also move the source package's files).
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VELNOX_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "A small single-player arcade shooter of the DOS era: 320 x 200 pixels in four
colours, the crackle of a PC speaker, the SHIFT keys to move and ALT to fire.
One enemy ship at a time sways down the playfield; power-ups, extra lives and
bonuses fall now and then. It runs in a window with sound, or headless from a
script for tests and recordings.")

# The stroked fonts are data read at run time; the libraries follow from the
# program itself when dpkg-shlibdeps is there to read it.
set(VELNOX_DATA_DEPENDS "hershey-fonts-data")
find_program(VELNOX_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(VELNOX_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS ${VELNOX_DATA_DEPENDS})
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc6, libgcc-s1, libstdc++6, libsdl2-2.0-0, ${VELNOX_DATA_DEPENDS}")
endif()

set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/")

include(CPack)
