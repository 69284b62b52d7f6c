# The include wall. Every include names its room from the top of the tree
# ("platform/gfx/gfx.h"), and each room's target finds headers only in a
# folder of its own in the build tree, rooms/<target>/, which holds a link
# to each room it may include (cmake/room_rules.cmake) and nothing else; the
# source tree's top is on no room's include path. So an include of a room
# above (a platform file that includes "game/state.h") does not compile in
# the target that holds it. System headers (<SDL.h>, <png.h>) lie where the
# compiler always looks and cannot be hidden this way: the tests Rooms.*
# keep those in their rooms.
#   velnox_room(TARGET ROOM)   e.g. velnox_room(velnox_pc platform/pc)
include(${CMAKE_CURRENT_LIST_DIR}/room_rules.cmake)

function(velnox_room target room)
  if(NOT room IN_LIST VELNOX_ROOMS)
    message(FATAL_ERROR "velnox_room(${target}): ${room}/ is no room")
  endif()
  set(view ${CMAKE_BINARY_DIR}/rooms/${target})
  # Made afresh at each configure; removing a link leaves what it points to.
  file(REMOVE_RECURSE ${view})
  foreach(allowed IN LISTS VELNOX_ALLOWED_${room})
    get_filename_component(parent ${view}/${allowed} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${allowed} ${view}/${allowed} SYMBOLIC)
  endforeach()
  target_include_directories(${target} PRIVATE ${view})
endfunction()
