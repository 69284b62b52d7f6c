// Ctrl-C in the terminal of a headless run ends it at the next wait with
// status 0, as a closed window does.
#include <csignal>

#include <gtest/gtest.h>

#include "app/interrupt.h"
#include "hosts/shared/stop.h"
#include "platform/pc/pc.h"
#include "tests/support/harness.h"
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>
#include "game/flow.h"
#include "game/state.h"
#include "platform/gfx/gfx.h"
#include "platform/pc/host_services.h"
#include "platform/pc/keys.h"
#include "screens/intro.h"
#include "screens/sprites.h"
#include "screens/text.h"
#include "tests/game_support.h"
#include "tests/support/ending_host.h"
#include "tests/support/files.h"

namespace {

struct Interrupted : ::testing::Test {
  void SetUp() override {
    pc::catch_stop_signals();
    std::raise(SIGINT);
  }
  void TearDown() override {
    std::signal(SIGINT, SIG_DFL);
    pc::clear_stop();
  }
};

TEST_F(Interrupted, DelayEndsTheRunWithStatusZero) {
  velnox_test::Headless pc_box("key a\n");
  bool went_on = false;
  EXPECT_EQ(pc_box.run([&] {
    pc::delay(1);
    went_on = true;
  }),
            0);
  EXPECT_FALSE(went_on);
}

TEST_F(Interrupted, KeyWaitEndsTheRunThoughKeysAreLeft) {
  velnox_test::Headless pc_box("key a\n");
  EXPECT_EQ(pc_box.run([] { pc::getch(); }), 0);
}

TEST(NotInterrupted, WaitsAndKeysRunOn) {
  pc::clear_stop();
  velnox_test::Headless pc_box("key a\n");
  int code = 0;
  EXPECT_EQ(pc_box.run([&] {
    pc::delay(5);
    code = pc::getch();
  }),
            -1);
  EXPECT_EQ(code, 'a');
  EXPECT_EQ(pc_box.now_ms(), 5);
}

// The run ended at every kind of moment: as the window closing (or SIGINT)
// does on the window host, the end is raised from inside a wait, here at a
// chosen one. Every row must end with status 0 through the entry's path
// (the host shut down), leave a graphics state a run can start from, and
// leave nothing behind: a whole run made afterwards is the same as one made
// before. Nothing of the game waits inside an explosion, so a quit during
// one is taken at the next wait: the rows name that wait.
namespace ended_run {

namespace v = velnox;
using game_test::screen_copy;
using velnox_test::EndingHost;
using velnox_test::expect_graphics_sane;
using velnox_test::fresh_start;
using velnox_test::InBuildFolder;
using velnox_test::Moment;
using velnox_test::run_frames;
using velnox_test::run_program;
using velnox_test::to_the_playfield;

struct Player {
  const char* what;
  char difficulty;
  uint8_t (*flags)();
  bool low_record;  // a record of 150, beaten by the third enemy
};

// Nobody at the SHIFT keys.
uint8_t nobody() { return 0; }

// Steers under the enemy and fires while it is within reach, until three
// enemies are destroyed.
uint8_t shooter() {
  if (v::die >= 3) return 0;
  const float off = v::xu - static_cast<float>(v::xa);
  if (off > 3.0f) return pc::kRightShift;
  if (off < -3.0f) return pc::kLeftShift;
  return pc::kAlt;
}

// Steers under the enemy and never fires: on the hard level its beam finds
// the ship.
uint8_t target() {
  const float off = v::xu - static_cast<float>(v::xa);
  if (off > 1.0f) return pc::kRightShift;
  if (off < -1.0f) return pc::kLeftShift;
  return 0;
}

const Player kNobody{"nobody, easy", '1', nobody, false};
const Player kShooter{"a shooter who beats the record", '1', shooter, true};
const Player kTarget{"a target on the hard level", '2', target, false};

void set_up(EndingHost& host, const Player& p) {
  host.add(to_the_playfield(p.difficulty));
  if (p.low_record) host.add("line ZED\n");
  host.add("key space\n");  // the final key; the next game's first key wait ends the run
  host.flag_source = p.flags;
}

struct Outcome {
  int status;
  int frames;
  std::vector<uint8_t> screen;
  float score;
  std::string holder;
  long waits;
};

Outcome whole_run(const Player& p, std::vector<Moment>* moments = nullptr) {
  EndingHost host;
  set_up(host, p);
  host.keep = moments != nullptr;
  const int status = run_program(host, [&p] {
    if (p.low_record) v::rec = 150.0f;
  });
  if (moments != nullptr) *moments = host.moments;
  return Outcome{status, run_frames, screen_copy(), v::score, v::hig, host.waits};
}

// The intro's scenes as wait indexes [first, end), from a run of its pieces
// in the order main calls them.
struct Scene {
  long first, end;
};
std::array<Scene, 6> intro_scenes() {
  EndingHost host;
  set_up(host, kNobody);
  fresh_start();
  pc::set_host(&host);
  v::load_sprites();
  v::Pause();
  v::i = 1;
  v::j = 0;
  gfx::initgraph(&v::i, &v::j, "");
  v::GetKVO();
  std::array<Scene, 6> scenes{};
  void (*const pieces[])() = {v::intro_ship_paints_name,  v::intro_ship_shot_down,
                              v::intro_enemy_paints_anos, v::intro_curtain,
                              v::intro_credits,           v::intro_title};
  for (std::size_t k = 0; k < scenes.size(); ++k) {
    scenes[k].first = host.waits;
    pieces[k]();
    scenes[k].end = host.waits;
  }
  pc::set_host(nullptr);
  return scenes;
}

long nth(const std::vector<Moment>& ms, int n, const std::function<bool(const Moment&)>& what) {
  for (const Moment& m : ms)
    if (what(m) && n-- == 1) return m.index;
  return -1;
}

class EndedRun : public ::testing::Test {
 protected:
  // Ends a run of `p` at wait `index` and checks the clean end.
  void end_at(const char* moment, const Player& p, long index, const Outcome& reference) {
    SCOPED_TRACE(testing::Message() << moment << " (" << p.what << ", wait " << index << ")");
    ASSERT_GE(index, 0) << "the reference run never came to this moment";
    EndingHost host;
    set_up(host, p);
    host.end_here = [index](const Moment& m) { return m.index == index; };
    const int status = run_program(host, [&p] {
      if (p.low_record) v::rec = 150.0f;
    });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(host.ended_at_moment);
    EXPECT_TRUE(host.shut) << "the entry shuts the host down";
    EXPECT_EQ(host.waits, index + 1);
    expect_graphics_sane();
    // Nothing left behind: the next run is the same as the first.
    const Outcome again = whole_run(p);
    EXPECT_EQ(again.status, reference.status);
    EXPECT_EQ(again.frames, reference.frames);
    EXPECT_EQ(again.waits, reference.waits);
    EXPECT_EQ(again.score, reference.score);
    EXPECT_EQ(again.holder, reference.holder);
    EXPECT_TRUE(again.screen == reference.screen) << "the final screen differs";
  }

  InBuildFolder here_;
};

TEST_F(EndedRun, AtTheLoadingAndInEveryScene) {
  const std::array<Scene, 6> scenes = intro_scenes();
  std::vector<Moment> ms;
  const Outcome ref = whole_run(kNobody, &ms);
  ASSERT_EQ(ref.status, 0);
  ASSERT_EQ(ref.frames, 5 * 119);
  // The pieces' run and main agree: the values screen's key wait follows
  // the title.
  ASSERT_LT(static_cast<std::size_t>(scenes[5].end), ms.size());
  ASSERT_EQ(nth(ms, 5, [](const Moment& m) { return m.key_wait; }), scenes[5].end);

  const auto key_wait = [](const Moment& m) { return m.key_wait; };
  const auto middle = [](const Scene& s) { return (s.first + s.end) / 2; };
  end_at("at the loading's key wait", kNobody, nth(ms, 1, key_wait), ref);
  for (int k : {0, 1, 2}) {
    const long at = middle(scenes[static_cast<std::size_t>(k)]);
    EXPECT_TRUE(ms[static_cast<std::size_t>(at)].tone) << "the scene beeps";
    end_at(k == 0   ? "the ship painting the name, mid-beam"
           : k == 1 ? "the ship shot down, mid-beam"
                    : "the enemy painting \"30 anos\", mid-painting",
           kNobody, at, ref);
  }
  end_at("the ship's explosion, at the wait after it", kNobody, scenes[2].first, ref);
  end_at("the ship painting the name, its first beep", kNobody, scenes[0].first, ref);
  end_at("the enemy painting \"30 anos\", its last beep", kNobody, scenes[2].end - 1, ref);
  const char* const waits[] = {"the curtain's key wait", "the credits' key wait",
                               "the title's key wait",   "the values screen",
                               "the speed menu",         "the speed menu's key wait",
                               "the difficulty menu",    "the difficulty menu's key wait",
                               "the instructions",       "the final key wait"};
  for (int n = 2; n <= 11; ++n) end_at(waits[n - 2], kNobody, nth(ms, n, key_wait), ref);
}

TEST_F(EndedRun, InPlay) {
  std::vector<Moment> ms;
  const Outcome ref = whole_run(kNobody, &ms);
  end_at("the first frame's delay", kNobody,
         nth(ms, 1, [](const Moment& m) { return m.frames == 0 && !m.key_wait && m.ms == 10; }),
         ref);
  end_at("mid-frame, the 300th frame's delay", kNobody,
         nth(ms, 1, [](const Moment& m) { return m.frames == 299 && !m.key_wait; }), ref);
  end_at("the last frame's delay", kNobody,
         nth(ms, 1, [](const Moment& m) { return m.frames == 5 * 119 - 1 && !m.key_wait; }), ref);

  const Outcome shot = whole_run(kShooter, &ms);
  ASSERT_EQ(shot.holder, "ZED");
  const auto beam = [](const Moment& m) { return m.frames > 0 && m.tone; };
  end_at("mid-beam, the player's first", kShooter, nth(ms, 1, beam), shot);
  end_at("mid-beam, the player's 500th beep", kShooter, nth(ms, 500, beam), shot);
  const auto exploded = [](const Moment& m) { return m.shot_took && !m.key_wait; };
  end_at("mid-explosion: the enemy shot down", kShooter, nth(ms, 1, exploded), shot);
  end_at("mid-explosion: the third", kShooter, nth(ms, 3, exploded), shot);
  end_at("at the name prompt", kShooter,
         nth(ms, 1, [](const Moment& m) { return m.key_wait && m.name_wanted; }), shot);

  const Outcome hit = whole_run(kTarget, &ms);
  end_at("mid-beam, the enemy's", kTarget, nth(ms, 1, beam), hit);
  end_at("mid-explosion: the ship shot down", kTarget,
         nth(ms, 1, [](const Moment& m) { return m.ship_lost && !m.key_wait; }), hit);
}

}  // namespace ended_run

}  // namespace
