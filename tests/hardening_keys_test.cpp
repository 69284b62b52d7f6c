// Keys outside 7-bit ASCII at every prompt of a whole run, the extended key
// that reads as Ctrl-C, and the name prompt given codes of every kind and a
// line of 10,000 characters.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

#include "game/flow.h"
#include "game/gameover.h"
#include "game/state.h"
#include "platform/gfx/gfx.h"
#include "platform/pc/host_services.h"
#include "platform/pc/pc.h"
#include "tests/support/ending_host.h"
#include "tests/support/files.h"
#include "tests/support/harness.h"

namespace {

namespace v = velnox;
using velnox_test::EndingHost;
using velnox_test::expect_graphics_sane;
using velnox_test::InBuildFolder;
using velnox_test::note_frame;
using velnox_test::run_frames;
using velnox_test::run_program;

TEST(BadKeys, KeysAboveSevenBitsAtEveryPromptOfTheRun) {
  // Characters 128..255 (as a keyboard with another layout may give) and
  // extended keys with scan codes above 127: each satisfies a key wait, each
  // menu takes its default, and the run goes on to the game and its end.
  InBuildFolder here;
  long waits[2] = {0, 0};
  for (const bool extended : {false, true}) {
    SCOPED_TRACE(extended ? "extended keys" : "characters 128..255");
    EndingHost host;
    // An extended key at a menu gives the default there, and its second code
    // satisfies the key wait after it: two keys fewer reach the same place,
    // the next game's speed menu.
    for (int k = 0; k < (extended ? 9 : 11); ++k) {
      const auto code = static_cast<uint8_t>(128 + k * 11);
      host.keys.push_back(extended ? pc::KeyPress{0, code} : pc::KeyPress{code, 0x56});
    }
    int16_t speed = -1, level = -1;
    static int16_t* speed_seen;
    static int16_t* level_seen;
    speed_seen = &speed;
    level_seen = &level;
    const int status = run_program(host, [] {
      v::after_frame = [] {
        note_frame();
        *speed_seen = v::gr;
        *level_seen = v::df;
      };
    });
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(host.ended_at_moment);
    EXPECT_EQ(speed, 30) << "the speed menu's default";
    EXPECT_EQ(level, 0) << "the difficulty menu's default";
    EXPECT_EQ(run_frames, 5 * 119) << "one whole game with nobody at the SHIFT keys";
    EXPECT_TRUE(host.keys.empty());
    waits[extended ? 1 : 0] = host.waits;
    expect_graphics_sane();
  }
  // The same run to the same key wait, with the two key waits that the
  // pending second codes satisfied fewer.
  EXPECT_EQ(waits[0], waits[1] + 2);
}

TEST(BadKeys, ExtendedKeyWithCodeThreeEndsTheRunAtAnyKeyWait) {
  // 0 then 3 is Ctrl-2 on the PC keyboard: Pause takes it as Ctrl-C.
  InBuildFolder here;
  EndingHost host;
  host.keys.push_back(pc::KeyPress{0, 3});
  host.keys.push_back(pc::KeyPress{'x', 0x2D});
  EXPECT_EQ(run_program(host), 0);
  EXPECT_EQ(host.keys.size(), 1u) << "the run ended at the first key wait";
  EXPECT_FALSE(gfx::graphics_open());
}

TEST(BadKeys, NamePromptKeepsPrintableSevenBitCharactersOnly) {
  velnox_test::Headless pc;
  velnox_test::open_graphics();
  EndingHost host;
  for (const pc::KeyPress k : std::initializer_list<pc::KeyPress>{
           {0xE9, 0x12}, {'A', 0x1E}, {0x80, 0}, {0, 0x85}, {'B', 0x30}, {0xFF, 0xFF},
           {0x7F, 0x0E}, {'C', 0x2E}, {0, 0xE0}, {0x1B, 0x01}, {'D', 0x20}, {13, 0x1C}, {' ', 0x39}})
    host.keys.push_back(k);
  pc::set_host(&host);
  v::fr = 1;
  EXPECT_EQ(pc.run(v::game_over), -1);
  pc::set_host(nullptr);
  EXPECT_STREQ(v::oj, "ABCD");
  EXPECT_STREQ(v::hig, "ABC");
  EXPECT_TRUE(host.keys.empty());
}

TEST(BadKeys, NameLineOfTenThousandCharactersKeepsThirtyNine) {
  const std::string typed = [] {
    std::string t;
    for (int k = 0; k < 10000; ++k) t += static_cast<char>('A' + k % 26);
    return t;
  }();
  velnox_test::Headless pc("line " + typed + "\nkey space\n");
  velnox_test::open_graphics();
  std::memset(v::oj, 0x55, sizeof v::oj);
  v::fr = 1;
  EXPECT_EQ(pc.run(v::game_over), -1) << "the final key was the one after the line";
  EXPECT_EQ(std::string(v::oj), typed.substr(0, 39));
  EXPECT_EQ(v::oj[39], '\0');
  EXPECT_STREQ(v::hig, "ABC");
  // Only the characters kept are echoed, then the line's end.
  EXPECT_EQ(pc.console(), "\x1b[18;20f" + typed.substr(0, 39) + "\n");
  EXPECT_EQ(pc.keys_read(), 1) << "the final key; the line is read by gets";
}

}  // namespace
