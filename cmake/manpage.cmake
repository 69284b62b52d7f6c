# Install step of the manual page: fills in the folders of the prefix being
# installed into (cmake --install --prefix, or /usr for the Debian package),
# compresses the page as Debian ships manual pages, and installs it.
# The install rules set VELNOX_MAN_TEMPLATE, VELNOX_MAN_WORK, VELNOX_MAN_DIR,
# VELNOX_DATADIR_SUBDIR (relative to the prefix, empty when the data folder
# lies outside it), VELNOX_DATADIR_FIXED, VELNOX_HERSHEY_DIR, PROJECT_VERSION
# and VELNOX_GZIP.
if(VELNOX_DATADIR_SUBDIR)
  set(VELNOX_DATADIR "${CMAKE_INSTALL_PREFIX}/${VELNOX_DATADIR_SUBDIR}")
else()
  set(VELNOX_DATADIR "${VELNOX_DATADIR_FIXED}")
endif()
file(MAKE_DIRECTORY "${VELNOX_MAN_WORK}")
configure_file("${VELNOX_MAN_TEMPLATE}" "${VELNOX_MAN_WORK}/velnox.6" @ONLY)
set(page "${VELNOX_MAN_WORK}/velnox.6")
if(VELNOX_GZIP)
  execute_process(COMMAND "${VELNOX_GZIP}" -9 -n -c "${VELNOX_MAN_WORK}/velnox.6"
    OUTPUT_FILE "${VELNOX_MAN_WORK}/velnox.6.gz" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip of the manual page failed: ${status}")
  endif()
  set(page "${VELNOX_MAN_WORK}/velnox.6.gz")
endif()
if(IS_ABSOLUTE "${VELNOX_MAN_DIR}")
  set(destination "${VELNOX_MAN_DIR}/man6")
else()
  set(destination "${CMAKE_INSTALL_PREFIX}/${VELNOX_MAN_DIR}/man6")
endif()
file(INSTALL DESTINATION "${destination}" TYPE FILE
  PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ FILES "${page}")
