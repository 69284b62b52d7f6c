# The Windows program under wine (tests/windows_wine.py): skipped (77) when
# velnox-windows.zip (./setup.sh windows) or wine is missing, unless
# VELNOX_WINDOWS_REQUIRED=1, as `./setup.sh test` sets after building it.
set(VELNOX_WINDOWS_ZIP "${CMAKE_SOURCE_DIR}/build-windows/velnox-windows.zip" CACHE FILEPATH
  "The Windows zip the wine tests unpack")
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  add_test(NAME Windows.HeadlessLikeLinux
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/windows_wine.py headless
            ${VELNOX_WINDOWS_ZIP} $<TARGET_FILE:velnox> $<TARGET_FILE:velnox_record_bot>
            ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
  set_tests_properties(Windows.HeadlessLikeLinux PROPERTIES
    SKIP_RETURN_CODE 77 LABELS windows TIMEOUT 900)
endif()
if(Python3_Interpreter_FOUND)
  # Real time: the window under wine on Xvfb, each step waiting for what the
  # screen or the game's record shows.
  add_test(NAME Windows.WindowUnderXvfb
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/windows_wine.py window
            ${VELNOX_WINDOWS_ZIP} ${CMAKE_BINARY_DIR})
  set_tests_properties(Windows.WindowUnderXvfb PROPERTIES
    SKIP_RETURN_CODE 77 LABELS "windows;realtime" TIMEOUT 900)
endif()
