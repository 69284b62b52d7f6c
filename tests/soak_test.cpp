// A soak of many whole games on the headless PC with random input: random
// flag holds, aimed shots, speed, difficulty, record and clock, each game
// from its own seed. After every frame the game's invariants must hold:
// at most one falling object active, the ship within 10..224 and whole on
// the screen, the enemy within 11..224, lives at most 5, at most 50 enemies
// destroyed, heights whole numbers. The games are shared out over shards
// that CTest runs side by side; each prints its figures.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "game/flow.h"
#include "game/state.h"
#include "platform/gfx/gfx.h"
#include "platform/pc/keys.h"
#include "screens/playfield.h"
#include "tests/support/harness.h"

namespace {

namespace v = velnox;

constexpr int kShards = 10;

// Games per shard: 100 (1,000 in all), or $VELNOX_SOAK_GAMES.
int games_per_shard() {
  if (const char* env = std::getenv("VELNOX_SOAK_GAMES"); env != nullptr && *env != '\0') {
    return std::max(1, std::atoi(env));
  }
  return 100;
}

// ---------------------------------------------------------------------------
// The player: spells of random keys, of aimed fire and of standing still.

std::mt19937 rng;

int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

enum class Spell { kRandomKeys, kAim, kStill, kRun };

struct Player {
  int skill = 35;  // per cent of the spells that aim
  Spell spell = Spell::kStill;
  int frames_left = 0;
  uint8_t held = 0;
};
Player player;

uint8_t aim() {
  const float off = v::xu - static_cast<float>(v::xa);
  if (off > 2.0f) return pc::kRightShift;
  if (off < -2.0f) return pc::kLeftShift;
  return pc::kAlt;
}

uint8_t next_flags() {
  if (player.frames_left-- <= 0) {
    const int r = uniform(0, 99);
    const int rest = 100 - player.skill;
    player.spell = r < player.skill                  ? Spell::kAim
                   : r < player.skill + rest / 2     ? Spell::kRandomKeys
                   : r < player.skill + rest * 3 / 4 ? Spell::kRun
                                                     : Spell::kStill;
    player.frames_left = uniform(1, 120);
    player.held = static_cast<uint8_t>(uniform(0, 255));  // bits above the four included
  }
  switch (player.spell) {
    case Spell::kAim:
      return aim();
    case Spell::kRandomKeys:
      return uniform(0, 3) == 0 ? static_cast<uint8_t>(uniform(0, 255)) : player.held;
    case Spell::kRun:
      return player.held & 1 ? pc::kRightShift : pc::kLeftShift;
    case Spell::kStill:
      break;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// The invariants, after every frame.

struct Figures {
  long games = 0, frames = 0, waves = 0, won = 0, records = 0;
  long ship_marked = 0;
  long broken = 0;
  std::string first_broken;
};
Figures figures;

bool whole(float f) { return std::floor(f) == f; }

void broken(const std::string& what) {
  if (figures.broken++ == 0) {
    figures.first_broken = what + " (game " + std::to_string(figures.games) + ", frame " +
                           std::to_string(figures.frames) + ")";
  }
}

// The ship's picture at (xa, 144) in rows first..15 of its 16: every pixel
// of those rows is the picture's.
bool ship_rows_whole(int first) {
  const uint8_t* image = v::draw + v::kImageBytes * v::kShip;
  for (int r = first; r < 16; ++r) {
    for (int c = 0; c < 16; ++c) {
      const int colour = (image[4 + r * 4 + c / 4] >> (6 - 2 * (c % 4))) & 3;
      if (gfx::getpixel(v::xa + c, 144 + r) != colour) return false;
    }
  }
  return true;
}

void check_frame() {
  ++figures.frames;
  if (v::yn == 11.0f) ++figures.waves;
  const int active = (v::pu == 1) + (v::vd == 1) + (v::bo == 1);
  if (active > 1) broken("more than one falling object active");
  for (const int16_t flag : {v::pu, v::vd, v::bo})
    if (flag != 0 && flag != 1) broken("a falling object's flag is neither 0 nor 1");
  if (v::xa < 10 || v::xa > 224) broken("xa " + std::to_string(v::xa) + " outside 10..224");
  if (v::xu < 11.0f || v::xu > 224.0f) broken("xu " + std::to_string(v::xu) + " outside 11..224");
  if (v::nd > 5) broken("nd " + std::to_string(v::nd) + " above 5");
  if (v::die > 50) broken("die " + std::to_string(v::die) + " above 50");
  if (!whole(v::yn) || !whole(v::yp) || !whole(v::yv) || !whole(v::yb))
    broken("a height that is not whole");
  if (v::yu != static_cast<int>(v::yn) - 1) broken("yu is not the frame's yn");
  const struct {
    int16_t flag;
    float y;
  } falling[] = {{v::pu, v::yp}, {v::vd, v::yv}, {v::bo, v::yb}};
  for (const auto& f : falling)
    if (f.flag == 1 && (f.y < 14.0f || f.y > 128.0f)) broken("an active object outside 14..128");
  // The ship stands at (xa, 144). Its own beam wipes its columns 7 and 8
  // from row 144 up, and the side beams its columns 3 and 12 from row 152
  // up, so only rows 153..159 are always the picture's; frames in which the
  // rest is marked are counted.
  if (v::nd > 0 && !ship_rows_whole(9)) broken("the ship is not at (xa, 144)");
  if (v::nd > 0 && !ship_rows_whole(0)) ++figures.ship_marked;
}

// ---------------------------------------------------------------------------

// One game from its seed: the script holds the name line and the final key,
// and the clock readings of the first waves.
void one_game(unsigned seed) {
  rng.seed(seed);
  player = Player{};
  const int skills[] = {10, 35, 60, 90, 100};
  player.skill = skills[uniform(0, 4)];
  std::string script = "line ";
  const int name_length = uniform(0, 45);
  for (int k = 0; k < name_length; ++k) script += static_cast<char>(uniform(33, 126));
  script += "\nkey space\n";
  long long clock = uniform(0, 2000000000);
  for (int k = 0; k < 60; ++k) {
    script += "time " + std::to_string(clock) + "\n";
    clock += uniform(0, 3);
  }
  velnox_test::Headless pc(script);
  velnox_test::open_graphics();
  velnox_test::load_built_sprites();
  const int16_t speeds[] = {60, 30, 10};
  v::gr = speeds[uniform(0, 2)];
  v::df = static_cast<int16_t>(uniform(0, 1));
  const float records[] = {5000.0f, 100.0f, 2500.0f, 60000.0f};
  v::rec = records[uniform(0, 3)];
  const float record_before = v::rec;
  v::Phase();
  pc.flags_source(next_flags);
  const int status = pc.run(v::play_game);
  if (status != -1) broken("the game ended the run (status " + std::to_string(status) + ")");
  ++figures.games;
  if (v::die == 50) ++figures.won;
  if (v::score > record_before) ++figures.records;
}

class Soak : public ::testing::TestWithParam<int> {};

TEST_P(Soak, GamesKeepTheInvariantsAfterEveryFrame) {
  const int shard = GetParam();
  const int games = games_per_shard();
  figures = Figures{};
  v::after_frame = check_frame;
  const auto start = std::chrono::steady_clock::now();
  for (int g = 0; g < games; ++g) {
    one_game(static_cast<unsigned>(shard * 100003 + g * 7919 + 1));
    if (figures.broken > 0) break;
  }
  v::after_frame = nullptr;
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The figures as key=value lines, printed and kept in the build folder,
  // where the test command sums the shards' figures by name.
  char text[512];
  std::snprintf(text, sizeof text,
                "shard=%d\ngames=%ld\nframes=%ld\nwaves=%ld\nwon=%ld\nrecords_beaten=%ld\n"
                "frames_ship_marked=%ld\nseconds=%.1f\n",
                shard, figures.games, figures.frames, figures.waves, figures.won, figures.records,
                figures.ship_marked, seconds);
  std::fputs(text, stdout);
  const std::string kept =
      std::string(VELNOX_BINARY_DIR) + "/soak-shard" + std::to_string(shard) + ".txt";
  if (std::FILE* f = std::fopen(kept.c_str(), "w")) {
    std::fputs(text, f);
    std::fclose(f);
  }
  EXPECT_EQ(figures.broken, 0) << figures.first_broken;
  EXPECT_EQ(figures.games, games);
}

INSTANTIATE_TEST_SUITE_P(Table, Soak, ::testing::Range(0, kShards),
                         [](const ::testing::TestParamInfo<int>& p) {
                           return "shard" + std::to_string(p.param);
                         });

}  // namespace
