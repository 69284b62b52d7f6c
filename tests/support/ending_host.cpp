// The host that ends a whole run at a chosen wait, and the run's entry on it.
#include "tests/support/ending_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "app/script.h"
#include "game/flow.h"
#include "game/state.h"
#include "platform/gfx/gfx.h"
#include "platform/pc/host_services.h"
#include "platform/pc/pc.h"
#include "platform/pc/services.h"

namespace velnox_test {

namespace v = velnox;

// Plays a whole run of the game and stops it at a chosen wait. run_program resets all state,
// installs the host and calls main; waits and key waits pass through at(), which may end the run
// by an exit that run_program catches as the status. The frame counts are globals that the
// after_frame hook updates and moment() reads to tell what happened within the current frame.
int run_frames = 0;
int lives_after_frame = 0;

void note_frame() {
  ++run_frames;
  // The life a landed enemy costs is taken off in advance: with nd at 5 the next frame is expected
  // to start with 4, so moment() reports a lost ship only when nd falls below 4.
  const bool landing = v::yn > 128.0f && v::fg == 0;
  lives_after_frame = v::nd - (landing ? 1 : 0);
}

void EndingHost::wait(unsigned ms) {
  at(moment(ms, false));
  ms_ += ms;
}

void EndingHost::wait_for_key() {
  at(moment(0, true));
  if (keys.empty()) pc::exit(0);
  pc::keyboard_push(keys.front().ascii, keys.front().scan);
  keys.pop_front();
}

void EndingHost::add(std::string_view script) {
  pc::Script parsed;
  std::string error;
  if (!pc::parse_script(script, parsed, error)) throw std::invalid_argument(error);
  keys.insert(keys.end(), parsed.keys.begin(), parsed.keys.end());
}

Moment EndingHost::moment(unsigned ms, bool key_wait) const {
  return Moment{
      waits, ms, key_wait, hz_ != 0, run_frames, v::vl == 1, v::nd < lives_after_frame, v::fr == 1};
}

void EndingHost::at(const Moment& m) {
  ++waits;
  // Stored before end_here is asked, so the moment that ends the run is kept as well.
  if (keep) moments.push_back(m);
  if (end_here && end_here(m)) {
    ended_at_moment = true;
    pc::exit(0);
  }
}

void fresh_start() {
  gfx::reset_graphics();
  pc::reset_services();
  v::reset_state();
  run_frames = 0;
  lives_after_frame = 5;
}

int run_program(EndingHost& host, const std::function<void()>& before) {
  fresh_start();
  pc::set_host(&host);
  v::after_frame = note_frame;
  // Comes after the reset, which would otherwise wipe out whatever it sets up.
  if (before) before();
  int status = -1;
  try {
    v::main();  // never returns: the run ends through pc::exit
  } catch (const pc::ExitRequest& request) {
    status = request.status;
  }
  host.shutdown(status);
  v::after_frame = nullptr;
  pc::set_host(nullptr);
  return status;
}

void expect_graphics_sane() {
  EXPECT_GE(gfx::getcolor(), 0);
  EXPECT_LE(gfx::getcolor(), 3);
  gfx::textsettingstype t{};
  gfx::gettextsettings(&t);
  EXPECT_TRUE(t.font >= 0 && t.font <= 4) << t.font;
  EXPECT_TRUE(t.direction == 0 || t.direction == 1) << t.direction;
  EXPECT_TRUE(t.charsize >= 1 && t.charsize <= 10) << t.charsize;
  EXPECT_TRUE(t.horiz >= 0 && t.horiz <= 2) << t.horiz;
  EXPECT_TRUE(t.vert >= 0 && t.vert <= 2) << t.vert;
  const uint8_t* screen = gfx::screen();
  EXPECT_TRUE(
      std::all_of(screen, screen + gfx::kWidth * gfx::kHeight, [](uint8_t c) { return c <= 3; }));
}

std::string to_the_playfield(char difficulty) {
  return std::string("key space\nkey space\nkey space\nkey space\nkey space\n") +
         "key 3\nkey space\nkey " + difficulty + "\nkey space\nkey space\n";
}

}  // namespace velnox_test
