# The rooms and what each may include: arrows point down only.
#   app/            anything below it
#   web/            anything below it: the page's own front end and host
#   hosts/<host>/   itself, hosts/shared/ and platform/
#   hosts/shared/   itself and platform/
#   game/, screens/ each other and platform/
#   platform/pc/    platform/
#   platform/gfx/   itself only
# Nothing includes app/ but app/, web/ and the tests, benchmarks and fuzz targets.
# The build gives each room's target these folders alone to find headers in
# (cmake/rooms.cmake); the tests Rooms.* read and compile against the same
# table (tests/rooms_*.cmake).
set(VELNOX_ROOMS app web hosts/sdl hosts/headless hosts/shared game screens platform/pc platform/gfx)
set(VELNOX_ALLOWED_app app hosts game screens platform)
set(VELNOX_ALLOWED_web web app hosts game screens platform)
set(VELNOX_ALLOWED_hosts/sdl hosts/sdl hosts/shared platform)
set(VELNOX_ALLOWED_hosts/headless hosts/headless hosts/shared platform)
set(VELNOX_ALLOWED_hosts/shared hosts/shared platform)
set(VELNOX_ALLOWED_game game screens platform)
set(VELNOX_ALLOWED_screens game screens platform)
set(VELNOX_ALLOWED_platform/pc platform)
set(VELNOX_ALLOWED_platform/gfx platform/gfx)
