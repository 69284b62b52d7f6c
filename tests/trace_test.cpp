// The frame trace: its columns, numbers that read back exactly, and the
// game, wave and frame counts of a run.
#include "game/trace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "game/flow.h"
#include "game/state.h"
#include "screens/playfield.h"
#include "tests/support/harness.h"

namespace {

namespace v = velnox;

std::vector<std::string> cells(const std::string& line) {
  EXPECT_FALSE(line.empty());
  EXPECT_EQ(line.back(), '\n');
  std::vector<std::string> out;
  std::istringstream in(line.substr(0, line.size() - 1));
  for (std::string cell; std::getline(in, cell, '\t');) out.push_back(cell);
  return out;
}

TEST(Trace, HeaderNamesTheColumnsInOrder) {
  EXPECT_EQ(v::trace_header(),
            "game\twave\tframe\txa\txn\txu\tyu\tyn\tpu\txp\typ\tvd\txv\tyv\tbo\txb\tyb\tnd\tdie\t"
            "score\trec\tsp\tfg\tcd\tt1\tvl\n");
}

TEST(Trace, LineHoldsTheStateWithFloatsThatReadBackExactly) {
  velnox_test::Headless pc;  // puts the game's state back to its start
  v::game_number = 2;
  v::wave_number = 17;
  v::frame_number = 119;
  v::xa = 224;
  v::xn = 10;
  v::xu = static_cast<float>(std::cos(40.0 / 57.29577951308232) * 20.0 + 10);
  v::yu = 128;
  v::yn = 129.0f;
  v::pu = 1;
  v::xp = 37;
  v::yp = 14.0f;
  v::vd = 0;
  v::xv = 0;
  v::yv = 0.1f;  // no short decimal form
  v::bo = 0;
  v::xb = 223;
  v::yb = 127.0f;
  v::nd = -1;
  v::die = 50;
  v::score = 16777217.0f;  // past the floats' whole numbers: rounds to 16777216
  v::rec = 123456.789f;
  v::sp = 1;
  v::fg = 1;
  v::cd = 10;
  v::t1 = 4;
  v::vl = 1;

  const std::vector<std::string> names = cells(v::trace_header());
  const std::vector<std::string> got = cells(v::trace_line());
  ASSERT_EQ(got.size(), names.size());
  const std::vector<std::string> whole = {"2", "17", "119", "224", "10"};
  EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + 5), whole);
  auto at = [&](const char* name) {
    for (std::size_t k = 0; k < names.size(); ++k) {
      if (names[k] == name) return got[k];
    }
    ADD_FAILURE() << "no column " << name;
    return std::string();
  };
  const struct {
    const char* name;
    const char* text;
  } shown[] = {{"yu", "128"}, {"yn", "129"}, {"pu", "1"},  {"xp", "37"},  {"yp", "14"},
               {"xb", "223"}, {"yb", "127"}, {"nd", "-1"}, {"die", "50"}, {"score", "16777216"},
               {"sp", "1"},   {"fg", "1"},   {"cd", "10"}, {"t1", "4"},   {"vl", "1"}};
  for (const auto& c : shown) EXPECT_EQ(at(c.name), c.text) << c.name;
  // Every float reads back to the very same float.
  const struct {
    const char* name;
    float value;
  } floats[] = {{"xu", v::xu}, {"yv", v::yv}, {"rec", v::rec}, {"score", v::score}};
  for (const auto& f : floats) {
    SCOPED_TRACE(f.name);
    const std::string text = at(f.name);
    EXPECT_EQ(std::strtof(text.c_str(), nullptr), f.value) << text;
    EXPECT_LE(text.size(), 16u) << text;
  }
  EXPECT_NE(at("yv"), "0.1");  // nine digits: 0.100000001
}

// Two games in one run: the game count goes on, the waves start again at 1,
// and every wave's frames count from 1 to its last.
TEST(Trace, CountsTheGamesWavesAndFramesOfARun) {
  static std::vector<std::string> lines;
  lines.clear();
  {
    velnox_test::Headless pc("key space\n");  // the key that starts the second game
    velnox_test::open_graphics();
    v::gr = 10;
    v::df = 0;
    v::Phase();
    v::after_frame = [] { lines.push_back(v::trace_line()); };
    EXPECT_EQ(pc.run([] {
      v::play_game();
      v::play_game();
    }),
              0);
    v::after_frame = nullptr;
  }

  // Nobody at the keys: five waves of 119 frames a game.
  ASSERT_EQ(lines.size(), 2u * 5u * 119u);
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::vector<std::string> c = cells(lines[k]);
    const std::size_t game = k / 595, wave = k % 595 / 119, frame = k % 119;
    ASSERT_EQ(
        c[0] + " " + c[1] + " " + c[2],
        std::to_string(game + 1) + " " + std::to_string(wave + 1) + " " + std::to_string(frame + 1))
        << k;
  }

  // A new run starts counting the games again.
  EXPECT_EQ(v::game_number, 2);
  velnox_test::Headless fresh;
  EXPECT_EQ(fresh.run([] { v::main(); }), 0);
  EXPECT_EQ(v::game_number, 0);
}

}  // namespace
