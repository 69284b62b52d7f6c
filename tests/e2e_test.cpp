// Whole runs from the first text line to the end: a player who wins on the
// hard difficulty, and a recorded run played again by the built program to
// the same frames, sounds and screens, on the headless host and from the
// window host. (The runs with nobody at the keys, and with a record holder's
// name kept for the next game, are in game_run_test.cpp.)
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "game/flow.h"
#include "game/state.h"
#include "platform/gfx/gfx.h"
#include "tests/game_support.h"
#include "tests/support/files.h"
#include "tests/support/harness.h"
#include "tests/support/program.h"
#include "tests/support/watch.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
namespace v = velnox;
using game_test::screen_copy;
using game_test::shows_text;
using game_test::shows_verdict;

// The key waits from the loading to the playfield: the loading's key, the
// intro's three, the values screen, the speed choice and its key, the
// difficulty choice and its key, the instructions.
std::string to_the_playfield(char speed, char difficulty) {
  return std::string("key space\n") +             // loading
         "key space\nkey space\nkey space\n" +    // intro
         "key space\n" +                          // values
         "key " + speed + "\nkey space\n" +       // speed
         "key " + difficulty + "\nkey space\n" +  // difficulty
         "key space\n";                           // instructions
}

// Clock readings for the waves, scattered over the seconds so that their
// seeds are unrelated; pinned by the script, so that the waves do not hang
// on how long the screens before the game take.
std::string wave_clock(uint32_t seed, int waves) {
  std::string items;
  uint32_t h = seed * 2654435761u + 12345u;
  for (int k = 0; k < waves; ++k) {
    h ^= h << 13;
    h ^= h >> 17;
    h ^= h << 5;
    items += "time " + std::to_string(1000000000u + h % 1000000u) + "\n";
  }
  return items;
}

// ---------------------------------------------------------------------------
// A player for the hard difficulty, reading nothing but the game's own
// variables. The enemy's beam destroys the ship when their columns differ by
// less than 8 while the enemy stands at 112 or above; the player's beam
// destroys the enemy when it meets its image within 8 columns of its centre.
// So the player fires whenever it can hit, and otherwise steers toward the
// enemy without stepping into its line of fire: from the enemy's left it
// hits from 8 columns away, where it is not hit. Among the kills still
// possible in a wave it picks the one nearest the middle, from where any
// next enemy can be reached in time; and it takes an extra life when it
// lacks one.

constexpr uint8_t kRight = 1, kLeft = 2, kFire = 8;

// The enemy's x at height y of this wave's path, as the frame computes it.
float enemy_x(float y) {
  float x =
      static_cast<float>(std::cos(static_cast<double>(y) * 4.0 / 57.29577951308232) * 20.0 + v::xn);
  if (x < 11.0f) x = 11.0f;
  if (x > 224.0f) x = 224.0f;
  return x;
}

bool in_line_of_fire(int ship, float enemy) {
  return std::abs(static_cast<int>(static_cast<float>(ship) - enemy)) < 8;
}

// Whether the beam from `ship` meets a 16-wide picture at `left` (every
// column of the pictures has ink) and the shot names it.
bool in_reach(int ship, double left) {
  const int image = static_cast<int>(left);
  auto meets = [image](int column) { return column >= image && column <= image + 15; };
  auto named = [left](int column) {
    return std::abs(static_cast<int>(column - (left + 8.0))) <= 8;
  };
  const bool side_beams = v::sp != 0;
  const bool hit =
      meets(ship + 7) || meets(ship + 8) || (side_beams && (meets(ship + 3) || meets(ship + 12)));
  return hit && (named(ship + 8) || (side_beams && named(ship + 3)));
}

// An extra life in play, wanted and still to be reached before it is gone.
bool wanted_life() {
  return v::vd == 1 && v::nd < 5 && std::abs(v::xv - v::xa) - 8 < static_cast<int>(128.0f - v::yv);
}

float off_the_middle(int x) {
  constexpr int kLow = 105, kHigh = 130;
  return static_cast<float>(x < kLow ? kLow - x : (x > kHigh ? x - kHigh : 0));
}

// The best kill still possible: in how many frames, and from where.
bool plan_kill(int& when, int& where) {
  double best = 1e9;
  for (int t = 0; v::yn + static_cast<float>(t) <= 128.0f; ++t) {
    const float enemy = enemy_x(v::yn + static_cast<float>(t));
    for (int ship = std::max(10, v::xa - t); ship <= std::min(224, v::xa + t); ++ship) {
      if (!in_reach(ship, enemy)) continue;
      const bool exposed = in_line_of_fire(ship, enemy) && v::yu + t <= 112;
      const double cost = off_the_middle(ship) + 0.02 * t + (exposed ? 3.0 : 0.0);
      if (cost < best) {
        best = cost;
        when = t;
        where = ship;
      }
    }
  }
  return best < 1e9;
}

uint8_t hunter() {
  const bool life = wanted_life();
  int when = 0, where = v::xa;
  const bool planned = plan_kill(when, where);
  if (life && in_reach(v::xa, v::xv)) return kFire;
  // Fire when the plan says so, or when already in the enemy's line of fire.
  if (in_reach(v::xa, v::xu) && (!planned || when == 0 || in_line_of_fire(v::xa, v::xu))) {
    return kFire;
  }

  // One step toward the goal, out of the line of fire of the next frame
  // unless the kill comes then.
  const float enemy = enemy_x(v::yn + 1.0f);
  const bool enemy_fires = v::yu + 1 <= 112;
  float goal = v::xu;
  if (life) {
    goal = static_cast<float>(v::xv);
  } else if (planned) {
    goal = static_cast<float>(where);
  }
  struct Step {
    int dx;
    uint8_t flags;
  };
  constexpr Step kSteps[] = {{1, kRight}, {0, 0}, {-1, kLeft}};
  uint8_t best = 0;
  double best_cost = 1e9;
  for (const Step& s : kSteps) {
    const int ship = v::xa + s.dx;
    if (ship < 10 || ship > 224) continue;
    double cost = std::fabs(static_cast<float>(ship) - goal);
    const bool kill_next = planned && when == 1 && in_reach(ship, enemy);
    if (enemy_fires && in_line_of_fire(ship, enemy) && !kill_next) cost += 1000.0;
    if (cost < best_cost) {
      best_cost = cost;
      best = s.flags;
    }
  }
  return best;
}

// ---------------------------------------------------------------------------

int waves_seen = 0;

void count_wave() {
  if (v::frame_number == 1) ++waves_seen;
}

// In-process runs with the built VELNOX.BMP in the current directory, as the
// program expects it.
class WholeRun : public ::testing::Test {
 protected:
  void SetUp() override {
    waves_seen = 0;
    v::after_frame = count_wave;
  }
  void TearDown() override { v::after_frame = nullptr; }

 private:
  velnox_test::InBuildFolder here_;
};

TEST_F(WholeRun, HunterWinsFiftyWavesOnHardAndEntersItsName) {
  velnox_test::Headless pc(to_the_playfield('3', '2') + wave_clock(4, 100) + "line ACE\n");
  pc.flags_source(hunter);
  // The run ends at the final key wait, for which no key is left.
  EXPECT_EQ(pc.run([] { v::main(); }), 0);
  EXPECT_EQ(v::df, 1);
  EXPECT_EQ(v::gr, 10);
  EXPECT_EQ(v::die, 50);
  EXPECT_GT(v::nd, 0);
  EXPECT_GE(waves_seen, 50);
  EXPECT_EQ(v::wave_number, waves_seen);
  EXPECT_EQ(v::game_number, 1);
  // Fifty enemies and what else was shot beat the record of 5000: the name
  // typed behind the prompt becomes the holder's.
  EXPECT_GT(v::score, 5000.0f);
  EXPECT_EQ(v::rec, v::score);
  EXPECT_STREQ(v::hig, "ACE");
  EXPECT_TRUE(shows_text(152, 136, "ACE", 3, 0));
  const std::vector<uint8_t> screen = screen_copy();
  EXPECT_TRUE(shows_verdict(screen, "PARABENS !"));
  EXPECT_FALSE(shows_verdict(screen, "GAME OVER"));
}

// ---------------------------------------------------------------------------
// The built program.

using velnox_test::read_text;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> cells_of(const std::string& line) {
  std::vector<std::string> cells;
  std::istringstream in(line);
  for (std::string cell; std::getline(in, cell, '\t');) cells.push_back(cell);
  return cells;
}

// Byte for byte; on a difference, says where it starts rather than printing
// megabytes of trace or sound log.
::testing::AssertionResult same_text(const std::string& got, const std::string& want) {
  if (got == want) return ::testing::AssertionSuccess();
  const std::size_t at = static_cast<std::size_t>(
      std::mismatch(got.begin(),
                    got.begin() + static_cast<std::ptrdiff_t>(std::min(got.size(), want.size())),
                    want.begin())
          .first -
      got.begin());
  const std::size_t line =
      static_cast<std::size_t>(
          std::count(want.begin(), want.begin() + static_cast<std::ptrdiff_t>(at), '\n')) +
      1;
  return ::testing::AssertionFailure()
         << "sizes " << got.size() << " and " << want.size() << ", first difference in line "
         << line << ": \"" << got.substr(at, 60) << "\" against \"" << want.substr(at, 60) << "\"";
}

// Runs the program in a folder of its own, with the built VELNOX.BMP there.
class RecordedRun : public ::testing::Test {
 protected:
  void SetUp() override { fs::copy_file(VELNOX_TEST_BMP, dir_ / "VELNOX.BMP"); }

  // The exit status; standard output and error go to out-NAME.txt and err-NAME.txt.
  int run(const std::string& name, const std::string& args) {
    return velnox_test::run_built_program_to(dir_, args, "out-" + name + ".txt",
                                             "err-" + name + ".txt");
  }
  void write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }
  std::string read(const std::string& name) const { return read_text(dir_ / name); }

  velnox_test::Scratch scratch_;
  fs::path dir_ = scratch_.work();
};

// On the hard difficulty, with the ship moved both ways, fire held with and
// without a SHIFT key, CTRL, and two waves in the same second.
std::string busy_game() {
  return to_the_playfield('2', '2') +
         "time 1000003\ntime 1000003\ntime 1000500\ntime 1004242\n"
         "hold rshift 25\nhold alt 12\nhold lshift 60\nhold lshift+alt 8\nhold alt 40\n"
         "hold rshift+ctrl 6\nhold rshift 70\nhold alt 25\nhold lshift 100\nhold alt 60\n"
         "hold lshift 30\nhold alt+rshift 20\nhold rshift 90\nhold alt 80\n";
}

TEST_F(RecordedRun, PlaysAgainToTheSameTraceSoundsAndShots) {
  write("game.txt", busy_game());
  ASSERT_EQ(run("1",
                "--headless --script game.txt --record r.txt --trace t1.tsv "
                "--sound-log s1.log --shots d1"),
            0)
      << read("err-1.txt");
  ASSERT_EQ(run("2",
                "--headless --script r.txt --record r2.txt --trace t2.tsv "
                "--sound-log s2.log --shots d2"),
            0)
      << read("err-2.txt");

  const std::string record = read("r.txt");
  const std::string trace = read("t1.tsv");
  EXPECT_TRUE(same_text(read("t2.tsv"), trace));
  EXPECT_TRUE(same_text(read("s2.log"), read("s1.log")));
  EXPECT_TRUE(same_text(read("out-2.txt"), read("out-1.txt")));
  // Recording the replay gives the record back.
  EXPECT_TRUE(same_text(read("r2.txt"), record));

  // Every screen at every key read, and the last one.
  std::vector<std::string> shots;
  for (const auto& entry : fs::directory_iterator(dir_ / "d1")) {
    shots.push_back(entry.path().filename().string());
  }
  std::sort(shots.begin(), shots.end());
  ASSERT_FALSE(shots.empty());
  for (const std::string& shot : shots) {
    ASSERT_TRUE(fs::exists(dir_ / "d2" / shot)) << shot;
    EXPECT_TRUE(read("d2/" + shot) == read("d1/" + shot)) << shot;
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "d2"), fs::directory_iterator{}),
            static_cast<std::ptrdiff_t>(shots.size()));

  // The record holds the keys, the holds and the clock readings of the run.
  const std::vector<std::string> items = lines_of(record);
  ASSERT_FALSE(items.empty());
  EXPECT_EQ(items[0].rfind("intro play  # ", 0), 0u);
  EXPECT_EQ(std::count_if(items.begin(), items.end(),
                          [](const std::string& l) { return l.rfind("key ", 0) == 0; }),
            10);
  std::vector<std::string> times;
  for (const std::string& item : items) {
    if (item.rfind("time ", 0) == 0) times.push_back(item.substr(5));
  }
  // One clock reading a wave: the script's four, then the headless clock's.
  ASSERT_GT(times.size(), 4u) << record;
  EXPECT_EQ(std::vector<std::string>(times.begin(), times.begin() + 4),
            (std::vector<std::string>{"1000003", "1000003", "1000500", "1004242"}));
  EXPECT_GT(std::stoll(times[4]), 1000000000LL);
  EXPECT_NE(record.find("\nhold rshift+ctrl 6\n"), std::string::npos) << record;

  // The trace: a frame a line, the game played out on the hard difficulty.
  const std::vector<std::string> frames = lines_of(trace);
  ASSERT_GT(frames.size(), 5u * 30u);
  const std::vector<std::string> names = cells_of(frames[0]);
  EXPECT_EQ(names[0], "game");
  EXPECT_EQ(names[2], "frame");
  const auto column = [&names](const char* name) {
    return static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin());
  };
  std::vector<std::string> first = cells_of(frames[1]);
  EXPECT_EQ(first[0] + " " + first[1] + " " + first[2], "1 1 1");
  // The last frame is that of the enemy that lands with the last life.
  const std::vector<std::string> last = cells_of(frames.back());
  EXPECT_EQ(last[column("nd")], "1");
  EXPECT_EQ(last[column("yn")], "129");
  EXPECT_EQ(last[column("die")], "1");  // an enemy was shot on the way
  std::vector<std::string> held;
  for (std::size_t k = 1; k < frames.size(); ++k) {
    const std::vector<std::string> cells = cells_of(frames[k]);
    ASSERT_EQ(cells.size(), names.size()) << frames[k];
    if (std::find(held.begin(), held.end(), cells[column("cd")]) == held.end()) {
      held.push_back(cells[column("cd")]);
    }
  }
  std::sort(held.begin(), held.end());
  for (const char* flags : {"1", "2", "5", "8", "9", "10"}) {
    EXPECT_NE(std::find(held.begin(), held.end(), flags), held.end()) << flags;
  }
}

TEST_F(RecordedRun, FilesThatCannotBeMadeOrWrittenEndWithAStatusOfTheirOwn) {
  EXPECT_EQ(run("r", "--headless --record nodir/r.txt"), 2);
  EXPECT_NE(read("err-r.txt").find("nodir/r.txt: cannot write the record"), std::string::npos)
      << read("err-r.txt");
  EXPECT_EQ(run("t", "--headless --trace nodir/t.tsv"), 2);
  EXPECT_NE(read("err-t.txt").find("nodir/t.tsv: cannot write the trace"), std::string::npos)
      << read("err-t.txt");
  EXPECT_EQ(read("out-r.txt") + read("out-t.txt"), "");

  // A device that takes nothing: the record's and the trace's first line
  // fails before the game starts, which then does not (status 2); the sound
  // log's first write fails as the game goes, and the run ends with status 3.
  // Each is said once.
  if (fs::exists("/dev/full")) {
    write("game.txt", busy_game());
    const struct {
      const char* option;
      const char* says;
      int status;
    } rows[] = {
        {"--record", "/dev/full: cannot write the record", 2},
        {"--trace", "/dev/full: cannot write the trace", 2},
        {"--sound-log", "/dev/full: cannot write the sound log", 3},
    };
    for (const auto& row : rows) {
      SCOPED_TRACE(row.option);
      EXPECT_EQ(run("f", std::string("--headless --script game.txt ") + row.option + " /dev/full"),
                row.status);
      const std::string said = read("err-f.txt");
      const std::size_t at = said.find(row.says);
      EXPECT_NE(at, std::string::npos) << said;
      EXPECT_EQ(said.find(row.says, at + 1), std::string::npos) << said;
      EXPECT_EQ(read("out-f.txt").empty(), row.status == 2) << "the game ran only when it could";
    }
  }
}

// The window host under SDL's dummy drivers, which take no keys: the record
// and the trace are made on it as well (in real time, as the window host
// paces its waits on the machine's clock), and an interrupt from the terminal,
// which ends the run as a closed window does, leaves both whole.
TEST_F(RecordedRun, WindowHostRecordsAndTracesUntilInterrupted) {
  ::setenv("SDL_VIDEODRIVER", "dummy", 1);
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  const std::string program = VELNOX_PROGRAM;
  const std::string record = (dir_ / "r.txt").string(), trace = (dir_ / "t.tsv").string();
  std::vector<std::string> words = {program, "--record", record, "--trace", trace};
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &files, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attr);
  ASSERT_EQ(spawned, 0);

  // Sent once the files are made and the run waits for its first key: the
  // handler in place and the program asleep in the key wait.
  EXPECT_TRUE(velnox_test::eventually([&] {
    return fs::exists(velnox_test::being_written(record)) &&
           fs::exists(velnox_test::being_written(trace)) && velnox_test::catches(pid, SIGINT) &&
           velnox_test::asleep_waiting(pid);
  })) << "the program never waited for its first key";
  ::kill(pid, SIGINT);
  int status = -1;
  if (!velnox_test::eventually([&] { return ::waitpid(pid, &status, WNOHANG) == pid; })) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    FAIL() << "the program did not end on SIGINT";
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Nothing was read before the first key wait; the files are whole.
  const std::string written = read_text(record);
  EXPECT_EQ(lines_of(written).size(), 1u) << written;
  EXPECT_EQ(written.rfind("intro play  # ", 0), 0u);
  EXPECT_EQ(read_text(trace).rfind("game\twave\tframe\t", 0), 0u);
  EXPECT_EQ(lines_of(read_text(trace)).size(), 1u);
}

}  // namespace
