# The suite's checks beyond the GoogleTest program: the install, the Debian
# package, the manual page, the metadata and the menu entry; the window host
# on a real X server (Xvfb); the page in a real browser (Chromium) with its
# scoring game's bot; and the build's own warnings-as-errors switch.

add_executable(velnox_shot_check ${CMAKE_CURRENT_SOURCE_DIR}/shot_check.cpp)
target_compile_options(velnox_shot_check PRIVATE ${VELNOX_WARNINGS})
target_link_libraries(velnox_shot_check PRIVATE PNG::PNG)

set(VELNOX_INSTALL_TEST ${CMAKE_CURRENT_SOURCE_DIR}/install_test.sh)

add_test(NAME Install.ValuesScreenFromPrefix
  COMMAND bash ${VELNOX_INSTALL_TEST} install ${CMAKE_BINARY_DIR} $<TARGET_FILE:velnox_shot_check>)
add_test(NAME Install.DebianPackage
  COMMAND bash ${VELNOX_INSTALL_TEST} package ${CMAKE_BINARY_DIR} $<TARGET_FILE:velnox_shot_check>)
add_test(NAME Install.ManualPage
  COMMAND bash ${VELNOX_INSTALL_TEST} manual $<TARGET_FILE:velnox> ${CMAKE_BINARY_DIR}/man/velnox.6)

add_test(NAME Install.AppStreamMetadataAndDesktopEntry
  COMMAND bash ${VELNOX_INSTALL_TEST} metadata ${CMAKE_BINARY_DIR}/metainfo/velnox.metainfo.xml
          ${CMAKE_SOURCE_DIR}/data/velnox.desktop ${CMAKE_SOURCE_DIR}/README.md)
set_tests_properties(Install.AppStreamMetadataAndDesktopEntry PROPERTIES LABELS install)

# Both run the build folder's install rules, which rewrite its install manifest.
set_tests_properties(Install.ValuesScreenFromPrefix Install.DebianPackage PROPERTIES
  RESOURCE_LOCK velnox_install_rules TIMEOUT 300)
set_tests_properties(Install.ValuesScreenFromPrefix Install.DebianPackage Install.ManualPage PROPERTIES
  SKIP_RETURN_CODE 77 LABELS install
  ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy")

# The window host on an X server with no window manager and no GPU (Xvfb):
# fullscreen and back, and no GL loaded. The only tests that need a display
# server; skipped without Xvfb.
add_executable(velnox_window_check ${CMAKE_CURRENT_SOURCE_DIR}/window_check.cpp)
target_compile_options(velnox_window_check PRIVATE ${VELNOX_WARNINGS})
target_link_libraries(velnox_window_check PRIVATE velnox_host_sdl velnox_gfx velnox_pc)
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  add_test(NAME Xvfb.FullscreenWithoutAWindowManager
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/xvfb_window.py fullscreen
            $<TARGET_FILE:velnox_window_check>)
  # The sanitizers' own memory would count against the peak: the GL check
  # alone runs there.
  if(VELNOX_SANITIZE)
    set(VELNOX_MEMORY_CHECK memory-gl-only)
  else()
    set(VELNOX_MEMORY_CHECK memory)
  endif()
  add_test(NAME Xvfb.NoGlOnAnEmulatedGpu
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/xvfb_window.py ${VELNOX_MEMORY_CHECK}
            $<TARGET_FILE:velnox_window_check>)
  # Real time: an X server and the host's paced waits (the checks wait on
  # the screen; the timeout is a failsafe above theirs).
  set_tests_properties(Xvfb.FullscreenWithoutAWindowManager Xvfb.NoGlOnAnEmulatedGpu PROPERTIES
    SKIP_RETURN_CODE 77 TIMEOUT 300 LABELS "xvfb;realtime")
  # The pause: the Pause key through XTEST, and a second window taking the
  # focus; each step waits on what the screen shows.
  add_test(NAME Xvfb.PauseKeyAndFocusLoss
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/xvfb_pause.py
            $<TARGET_FILE:velnox_window_check>)
  set_tests_properties(Xvfb.PauseKeyAndFocusLoss PROPERTIES
    SKIP_RETURN_CODE 77 TIMEOUT 240 LABELS "xvfb;realtime")
endif()

# The browser tests' scoring game: an aiming player's input as a script.
add_executable(velnox_record_bot ${CMAKE_CURRENT_SOURCE_DIR}/web/record_bot.cpp)
target_compile_options(velnox_record_bot PRIVATE ${VELNOX_WARNINGS})
target_link_libraries(velnox_record_bot PRIVATE velnox_app velnox_game velnox_host_headless)

# The page in Debian's Chromium (tests/web/run.mjs): skipped (77) when the page
# (./setup.sh web-build), Chromium or tests/web/node_modules is missing. A
# browser runs the page on its own clock, so the game plays in real time
# there (about two and a half minutes, the pages side by side); every wait is
# on a state the page shows, with a deadline only as a failsafe.
set(VELNOX_WEB_PAGE "${CMAKE_SOURCE_DIR}/build-web" CACHE PATH "The page's folder the browser tests load")
find_program(VELNOX_NODE node)
if(VELNOX_NODE)
  add_test(NAME Web.Browser
    COMMAND ${VELNOX_NODE} ${CMAKE_CURRENT_SOURCE_DIR}/web/run.mjs
      --page ${VELNOX_WEB_PAGE} --velnox $<TARGET_FILE:velnox> --bot $<TARGET_FILE:velnox_record_bot>
      --data ${CMAKE_BINARY_DIR} --keep ${CMAKE_BINARY_DIR}/web-shots
      --figures ${CMAKE_BINARY_DIR}/web-figures.txt
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  set_tests_properties(Web.Browser PROPERTIES SKIP_RETURN_CODE 77 LABELS "web;realtime" TIMEOUT 1200
    PROCESSORS 2)
  # The kept games, replays and links, and the page installed and offline
  # (tests/web/kept.mjs).
  add_test(NAME Web.Kept
    COMMAND ${VELNOX_NODE} ${CMAKE_CURRENT_SOURCE_DIR}/web/kept.mjs
      --page ${VELNOX_WEB_PAGE} --velnox $<TARGET_FILE:velnox> --bot $<TARGET_FILE:velnox_record_bot>
      --data ${CMAKE_BINARY_DIR}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  set_tests_properties(Web.Kept PROPERTIES SKIP_RETURN_CODE 77 LABELS "web;realtime" TIMEOUT 1200
    PROCESSORS 2)
endif()

# The build itself: a user's build never inherits warnings as errors from
# an earlier check's configure of the same folder, and the program
# configures without the test tooling.
foreach(row IN ITEMS "werror WarningsAsErrorsOnlyWhenAsked" "no-test-tools ConfiguresWithoutTestTooling")
  separate_arguments(row)
  list(GET row 0 check)
  list(GET row 1 name)
  set(name Build.${name})
  add_test(NAME ${name}
    COMMAND ${CMAKE_COMMAND} -DCHECK=${check} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
            -DWORK=${CMAKE_CURRENT_BINARY_DIR}/build_check_${check} "-DGENERATOR=${CMAKE_GENERATOR}"
            -DCXX=${CMAKE_CXX_COMPILER} -P ${CMAKE_CURRENT_SOURCE_DIR}/build_checks.cmake)
  set_tests_properties(${name} PROPERTIES TIMEOUT 120)
endforeach()

# `./setup.sh web-serve` on a folder of its own: the address and port checked
# before the URL is printed, only regular files served, nothing left in the
# temporary folder. Real time: it waits on the server's line and its port.
add_test(NAME WebServe.ChecksItsAddressServesOnlyTheFolderAndCleansUp
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/web_serve_test.sh ${CMAKE_SOURCE_DIR})
set_tests_properties(WebServe.ChecksItsAddressServesOnlyTheFolderAndCleansUp PROPERTIES
  SKIP_RETURN_CODE 77 TIMEOUT 120 LABELS realtime)
