// Kept games and replays: the links' codec, the folder of kept games and
// its index, and the built program's --keep, --games, --replay and --link.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/kept_games.h"
#include "app/replay.h"
#include "hosts/shared/deflate.h"
#include "hosts/shared/inflate.h"
#include "tests/support/files.h"
#include "tests/support/program.h"
#include "tests/support/watch.h"

namespace {

namespace fs = std::filesystem;
using velnox_test::ProgramOutcome;
using velnox_test::read_text;
using velnox_test::write_text;

std::vector<uint8_t> hex_bytes(const std::string& hex) {
  std::vector<uint8_t> out;
  for (std::size_t k = 0; k + 1 < hex.size(); k += 2) {
    out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(k, 2), nullptr, 16)));
  }
  return out;
}

// ---------------------------------------------------------------------------
// The links' codec.

// What deflate_raw makes reads back whole, for text like a replay's, for
// bytes that do not repeat, and across the 32 KiB window.
TEST(Flate, DeflateThenInflateGivesTheSameBytes) {
  std::string random_bytes;
  uint32_t x = 7;
  for (int k = 0; k < 70000; ++k) {
    x = x * 1103515245U + 12345U;
    random_bytes.push_back(static_cast<char>(x >> 24));
  }
  std::string script;
  for (int k = 0; k < 3000; ++k) script += "hold alt+rshift " + std::to_string(k % 7 + 1) + "\n";
  const struct {
    const char* name;
    std::string data;
  } kCases[] = {{"empty", ""},
                {"one_byte", "k"},
                {"script", script},
                {"random", random_bytes},
                {"long_runs", std::string(100000, 'k') + std::string(40000, 'v')}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> packed = pc::deflate_raw(c.data);
    std::string back, error;
    ASSERT_TRUE(pc::inflate_raw(packed, pc::kMaxReplay, back, error)) << error;
    EXPECT_EQ(back, c.data);
  }
  // Repeats are found: a replay's holds shrink to a small part.
  EXPECT_LT(pc::deflate_raw(script).size() * 8, script.size());
}

// Streams made by another compressor: fixed codes, a stored block, and
// dynamic codes, as a browser's deflate-raw makes them.
TEST(Flate, InflateReadsEveryKindOfBlock) {
  std::string dynamic_text;
  for (int n = 1; n < 40; ++n) {
    for (const char* f : {"none", "alt", "rshift"})
      dynamic_text += "hold " + std::string(f) + " " + std::to_string(n) + "\n";
  }
  std::string fixed_text;
  for (int k = 0; k < 20; ++k) fixed_text += "hold none 12\nhold alt 3\n";
  fixed_text += "key space\n";
  const struct {
    const char* name;
    const char* hex;
    std::string text;
  } kCases[] = {
      {"fixed", "cbc8cf4951c8cbcf4b553034e2ca007112734a148c21cc51f1212f9e9d5aa9505c90989cca0500",
       fixed_text},
      {"stored", "010a00f5ff6b65792073706163650a", "key space\n"},
      {"dynamic",
       "5dd44b4a43410044d1b9abc8125255ef97e5081a9e101250f78f1fd0bef566dd704775e8de1fb797d3fd717f3d"
       "e969ff393fdf3eff8eef1ffbdbf5fff61b7944aec88832a2541444d388a68a2644f388e68a6644cb88968a1644"
       "eb88d68a5644db88b68a364497115d2aba20d2196b9e7bce333bae7e989dbb0bc3ab9717a717b6578f2fae2fcc"
       "afde5f041004d404a28180a056101904073584282150a82d440c4143cd217a181e6e0fd3c3f0707bb8de011fc2"
       "e125d0c3f0707b981e8687dbc3f4303cdc1ea687e1e1f6303d0c0fb787e96178b83d4c0fc3c3ed617a041e698f"
       "d023f0487b841e8147da23f535f16f3a7c4ef4083cd21ea147e091f6083d028fb447e81178a43d428fc023ed11"
       "7a041e698fefeb17",
       dynamic_text},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string out, error;
    ASSERT_TRUE(pc::inflate_raw(hex_bytes(c.hex), pc::kMaxReplay, out, error)) << error;
    EXPECT_EQ(out, c.text);
  }
}

// Base64url both ways; the standard alphabet and padding read too.
TEST(Flate, Base64UrlBothWays) {
  std::vector<uint8_t> all;
  for (int k = 0; k < 256; ++k) all.push_back(static_cast<uint8_t>(k));
  for (std::size_t n = 0; n <= 4; ++n) {
    const std::vector<uint8_t> part(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n));
    std::vector<uint8_t> back;
    ASSERT_TRUE(pc::from_base64url(pc::base64url(part), back));
    EXPECT_EQ(back, part);
  }
  const std::string text = pc::base64url(all);
  EXPECT_EQ(text.find_first_of("+/="), std::string::npos);
  std::vector<uint8_t> back;
  ASSERT_TRUE(pc::from_base64url(text, back));
  EXPECT_EQ(back, all);
  ASSERT_TRUE(pc::from_base64url("+/8=", back));
  EXPECT_EQ(back, (std::vector<uint8_t>{0xFB, 0xFF}));
  for (const char* bad : {"a", "ab$d", "ab d", "abcde"})
    EXPECT_FALSE(pc::from_base64url(bad, back)) << bad;
}

// ---------------------------------------------------------------------------
// The folder of kept games.

class KeptFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) /
           ("velnox_kept_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  bool keep(pc::KeptGames& kept, float score, std::string& error) {
    pc::PlayedGame game;
    game.score = score;
    game.speed = 2;
    game.difficulty = 1;
    return kept.keep("intro skip\nrecord 5000 QEV\nkey space\n", game, "2026-12-25 10:00", error);
  }
  std::vector<std::string> game_files() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_)) {
      const std::string name = e.path().filename().string();
      if (name.rfind("game-", 0) == 0) out.push_back(name);
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  fs::path dir_;
};

// Of 45 games kept one after another, the 20 best and the 20 most recent
// stay, no more than 40, in the order they were kept.
TEST_F(KeptFolder, KeepsTheTwentyBestAndTheTwentyMostRecent) {
  pc::KeptGames kept(dir_.string());
  std::vector<float> scores;
  for (int k = 0; k < 45; ++k) {
    // High scores early, low ones in the middle, a mix at the end.
    const float score =
        static_cast<float>(k < 15 ? 10000 + k * 100 : (k < 30 ? k * 10 : (k % 2) * 20000 + k));
    scores.push_back(score);
    std::string error;
    ASSERT_TRUE(keep(kept, score, error)) << error;
  }
  std::vector<pc::KeptGame> games;
  std::string error;
  ASSERT_TRUE(kept.list(games, error)) << error;
  EXPECT_EQ(game_files().size(), games.size());
  // The expected: ranks by score (earlier first among equals), and the last 20.
  std::vector<int> order(45);
  for (int k = 0; k < 45; ++k) order[k] = k;
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return scores[a] > scores[b]; });
  std::vector<bool> stays(45, false);
  for (int k = 0; k < 20; ++k) stays[order[k]] = true;
  for (int k = 25; k < 45; ++k) stays[k] = true;
  std::vector<float> expected;
  for (int k = 0; k < 45; ++k) {
    if (stays[k]) expected.push_back(scores[k]);
  }
  std::vector<float> got;
  for (const pc::KeptGame& g : games) got.push_back(g.score);
  EXPECT_EQ(got, expected);
  EXPECT_LE(games.size(), pc::kKeptBest + pc::kKeptRecent);
}

// An index cut at any byte, deleted, or missing a game is made again from
// the games' own files: the same games, with their notes.
TEST_F(KeptFolder, IndexCutOrDeletedIsRebuiltFromTheGames) {
  pc::KeptGames kept(dir_.string());
  for (const float score : {300.0f, 12000.0f, 50.0f, 700.0f}) {
    std::string error;
    ASSERT_TRUE(keep(kept, score, error)) << error;
  }
  std::vector<pc::KeptGame> before;
  std::string error;
  ASSERT_TRUE(kept.list(before, error));
  ASSERT_EQ(before.size(), 4u);
  const auto same = [&]() {
    std::vector<pc::KeptGame> now;
    std::string why;
    if (!kept.list(now, why) || now.size() != before.size()) return false;
    for (std::size_t k = 0; k < now.size(); ++k) {
      if (now[k].file != before[k].file || now[k].score != before[k].score ||
          now[k].date != before[k].date) {
        return false;
      }
    }
    return true;
  };
  const fs::path index = dir_ / "index.tsv";
  const std::string whole = read_text(index);
  for (std::size_t cut = 0; cut < whole.size(); ++cut) {
    write_text(index, whole.substr(0, cut));
    EXPECT_TRUE(same()) << "cut at " << cut;
  }
  fs::remove(index);
  EXPECT_TRUE(same());
  // A game the index does not list (a run stopped before the index).
  const std::size_t last_line = whole.rfind('\n', whole.size() - 2);
  write_text(index, whole.substr(0, last_line + 1));
  EXPECT_TRUE(same());
  // The next game kept writes a whole index again.
  ASSERT_TRUE(keep(kept, 1.0f, error)) << error;
  const std::string rewritten = read_text(index);
  EXPECT_EQ(std::count(rewritten.begin(), rewritten.end(), '\n'), 6);
}

TEST_F(KeptFolder, AFolderThatCannotBeMadeSaysWhy) {
  fs::create_directories(dir_);
  write_text(dir_ / "file", "x");
  pc::KeptGames kept((dir_ / "file" / "velnox").string());
  std::string error;
  EXPECT_FALSE(keep(kept, 100.0f, error));
  EXPECT_NE(error.find("Not a directory"), std::string::npos) << error;
}

// ---------------------------------------------------------------------------
// The built program.

// Games played by a script: the loading's key and the values screen's, then
// for each game its menus, the frames' flags and clock readings at random
// (seeded), and the key after its end. The first game starts under a record
// of 0, so it asks for a name, which is typed.
std::string games_script(int games, uint32_t seed, bool intro_played = false) {
  uint32_t x = seed;
  const auto next = [&x]() {
    x = x * 1103515245U + 12345U;
    return (x >> 16) & 0x7FFFU;
  };
  const char* const kFlags[] = {"alt", "none", "rshift", "lshift", "alt+rshift", "alt+lshift"};
  std::string s =
      intro_played
          ? "intro play\nrecord 0 QEV\nkey space\nkey space\nkey space\nkey space\nkey space\n"
          : "intro skip\nrecord 0 QEV\nkey space\nkey space\n";
  std::string times, holds;
  for (int g = 0; g < games; ++g) {
    s += "key " + std::to_string(1 + g % 3) + "\nkey space\nkey " + std::to_string(1 + g % 2) +
         "\nkey space\nkey space\n";
    if (g == 0) s += "line ABC\n";
    s += "key space\n";
  }
  for (int k = 0; k < 400 * games; ++k)
    times += "time " + std::to_string(1000000000 + 7 * k + next() % 5) + "\n";
  for (int k = 0; k < 2500 * games; ++k) {
    const uint32_t flags = next() % 6;
    const uint32_t reads = 1 + next() % 6;
    holds += "hold " + std::string(kFlags[flags]) + " " + std::to_string(reads) + "\n";
  }
  return s + times + holds;
}

// The lines of a trace without their first column (the game of the run),
// for the game `game` (0: every line but the header).
std::vector<std::string> frames_of(const std::string& trace, int game) {
  std::vector<std::string> out;
  std::istringstream in(trace);
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    const std::size_t tab = line.find('\t');
    if (game == 0 || line.substr(0, tab) == std::to_string(game))
      out.push_back(line.substr(tab + 1));
  }
  return out;
}

// The score column of a trace line without its first column.
std::string score_of(const std::string& frame) {
  std::istringstream in(frame);
  std::string column;
  for (int k = 0; k < 19 && std::getline(in, column, '\t'); ++k) {
  }
  return column;
}

std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

class KeptProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) /
           ("velnox_keptprog_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // The built pictures beside the runs, as the program finds them when
    // run from its build folder: the shots then hit what they aim at.
    fs::copy_file(VELNOX_TEST_BMP, dir_ / "VELNOX.BMP");
  }
  void TearDown() override { fs::remove_all(dir_); }

  ProgramOutcome run(const std::string& args) { return velnox_test::run_built_program(dir_, args); }
  // Plays `games` games with --keep kept, a trace of them and shots.
  void play(int games, bool intro_played = false) {
    write_text(dir_ / "games.txt", games_script(games, 13, intro_played));
    const ProgramOutcome played =
        run("--headless --script games.txt --keep kept --trace run.tsv --shots run");
    ASSERT_EQ(played.status, 0) << played.err;
  }
  std::vector<fs::path> kept_files() const {
    std::vector<fs::path> out;
    if (!fs::is_directory(dir_ / "kept")) return out;
    for (const auto& e : fs::directory_iterator(dir_ / "kept")) {
      if (e.path().filename().string().rfind("game-", 0) == 0) out.push_back(e.path());
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  fs::path dir_;
};

// Each game of a run is kept, and its replay plays that game alone to the
// same frames, screens and score, as a replay and as a plain script; with
// the opening show played or skipped in the run.
class KeptReplays : public KeptProgram, public ::testing::WithParamInterface<bool> {};

TEST_P(KeptReplays, EachKeptGameReplaysToTheFramesScreensAndScoreOfTheGamePlayed) {
  play(3, GetParam());
  const std::string run_trace = read_text(dir_ / "run.tsv");
  std::vector<std::string> run_shots;
  for (const auto& e : fs::directory_iterator(dir_ / "run"))
    run_shots.push_back(read_text(e.path()));
  const std::vector<fs::path> files = kept_files();
  ASSERT_EQ(files.size(), 3u);
  for (int g = 1; g <= 3; ++g) {
    SCOPED_TRACE("game " + std::to_string(g));
    const std::vector<std::string> played = frames_of(run_trace, g);
    ASSERT_GT(played.size(), 100u);
    const std::string file = files[static_cast<std::size_t>(g - 1)].string();
    fs::remove_all(dir_ / "shots");
    const ProgramOutcome replay =
        run("--headless --replay '" + file + "' --trace g.tsv --shots shots");
    ASSERT_EQ(replay.status, 0) << replay.err;
    EXPECT_EQ(frames_of(read_text(dir_ / "g.tsv"), 0), played);
    EXPECT_EQ(first_line(replay.out), "score " + score_of(played.back()));
    // Every screen the replay shows at a key read, the run showed too.
    int shots = 0;
    for (const auto& e : fs::directory_iterator(dir_ / "shots")) {
      ++shots;
      EXPECT_NE(std::find(run_shots.begin(), run_shots.end(), read_text(e.path())), run_shots.end())
          << e.path().filename();
    }
    EXPECT_GE(shots, 8);
    const ProgramOutcome script = run("--headless --script '" + file + "' --trace s.tsv");
    ASSERT_EQ(script.status, 0) << script.err;
    EXPECT_EQ(read_text(dir_ / "s.tsv"), read_text(dir_ / "g.tsv"));
  }
  // The first game asked for the name, which its replay types again.
  EXPECT_NE(read_text(files[0]).find("\n# name ABC\n"), std::string::npos);
  const ProgramOutcome first = run("--headless --replay '" + files[0].string() + "'");
  EXPECT_NE(first.out.find("\nname ABC\n"), std::string::npos) << first.out;
}

INSTANTIATE_TEST_SUITE_P(Table, KeptReplays, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           return std::string(p.param ? "intro_played" : "intro_skipped");
                         });

// --games ranks the kept games by the scores their replays reach, whatever
// the files and the index say.
TEST_F(KeptProgram, GamesListsBestFirstWithTheScoresTheReplaysReach) {
  play(3);
  const ProgramOutcome listed = run("--games --keep kept");
  ASSERT_EQ(listed.status, 0) << listed.err;
  std::istringstream in(listed.out);
  std::string header;
  std::getline(in, header);
  EXPECT_EQ(header, "rank    score  enemies  speed   difficulty  name  date");
  std::vector<double> scores;
  std::string line;
  int rank = 0;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    int r = 0;
    double score = 0;
    words >> r >> score;
    EXPECT_EQ(r, ++rank);
    scores.push_back(score);
  }
  ASSERT_EQ(scores.size(), 3u);
  EXPECT_TRUE(std::is_sorted(scores.rbegin(), scores.rend()));
  EXPECT_NE(listed.out.find(" ABC "), std::string::npos);
  // Forged notes: every game's file and the index claim a huge score.
  for (const fs::path& f : kept_files()) {
    std::string text = read_text(f);
    const std::size_t at = text.find("# score ");
    text.replace(at, text.find('\n', at) - at, "# score 9999999");
    write_text(f, text);
  }
  std::string index = read_text(dir_ / "kept" / "index.tsv");
  for (std::size_t at = index.find("\t"); at != std::string::npos;
       at = index.find("\t", index.find('\n', at))) {
    index.replace(at + 1, index.find('\t', at + 1) - at - 1, "9999999");
  }
  write_text(dir_ / "kept" / "index.tsv", index);
  const ProgramOutcome forged = run("--games --keep kept");
  EXPECT_EQ(forged.out, listed.out);
  // A rank plays the game of that rank.
  const ProgramOutcome best = run("--headless --replay 1 --keep kept");
  ASSERT_EQ(best.status, 0) << best.err;
  char want[32];
  std::snprintf(want, sizeof want, "score %.0f", scores[0]);
  EXPECT_EQ(first_line(best.out), want);
  EXPECT_EQ(run("--headless --replay 4 --keep kept").status, 2);
}

// --link gives the page's address with the replay in its fragment; the
// link, or its bare fragment, plays to the same score.
TEST_F(KeptProgram, LinkRoundTripReachesTheSameScore) {
  play(3);
  const ProgramOutcome direct = run("--headless --replay 2 --keep kept");
  ASSERT_EQ(direct.status, 0) << direct.err;
  const ProgramOutcome link = run("--link 2 --keep kept --page 'https://example.test/velnox/'");
  ASSERT_EQ(link.status, 0) << link.err;
  const std::string url = first_line(link.out);
  ASSERT_EQ(url.rfind("https://example.test/velnox/#r=", 0), 0u) << url;
  EXPECT_LT(url.size(), 4096u);
  const std::string fragment = url.substr(url.find('#'));
  for (const std::string& given : {url, fragment, fragment.substr(1)}) {
    const ProgramOutcome back = run("--headless --replay '" + given + "'");
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(back.out, direct.out);
  }
  // The link shows the same screens as the kept file, shot for shot.
  ASSERT_EQ(run("--headless --replay 2 --keep kept --shots a").status, 0);
  ASSERT_EQ(run("--headless --replay '" + url + "' --shots b").status, 0);
  int shots = 0;
  for (const auto& e : fs::directory_iterator(dir_ / "a")) {
    ++shots;
    EXPECT_EQ(read_text(dir_ / "b" / e.path().filename()), read_text(e.path()))
        << e.path().filename();
  }
  EXPECT_GE(shots, 8);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "b"), fs::directory_iterator()), shots);
  const ProgramOutcome plain = run("--link 1 --keep kept");
  EXPECT_EQ(plain.out.rfind(std::string(pc::kDefaultPage) + "#r=", 0), 0u) << plain.out;
}

// Broken or forged replays: a message on standard error, status 2, nothing
// on standard output and nothing kept.
struct BrokenReplay {
  const char* name;
  std::function<std::string(const fs::path& dir)> argument;  // makes what it needs in dir
  const char* message;                                       // a part of the message
};

std::string link_of(const std::string& script) {
  return "'#r=" + pc::base64url(pc::deflate_raw(script)) + "'";
}

std::string file_of(const fs::path& dir, const std::string& text) {
  write_text(dir / "bad.txt", text);
  return "bad.txt";
}

class BrokenReplays : public KeptProgram, public ::testing::WithParamInterface<BrokenReplay> {};

TEST_P(BrokenReplays, SayWhyAndEndWithStatusTwo) {
  play(1);
  const std::vector<fs::path> before = kept_files();
  const std::string argument = GetParam().argument(dir_);
  for (const char* mode : {"--headless ", ""}) {
    SCOPED_TRACE(mode);
    const ProgramOutcome r = run(std::string(mode) + "--keep kept --replay " + argument);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  EXPECT_EQ(kept_files(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BrokenReplays,
    ::testing::Values(
        BrokenReplay{"link_not_base64", [](const fs::path&) { return std::string("'#r=ab$%cd'"); },
                     "not base64url"},
        BrokenReplay{"link_empty", [](const fs::path&) { return std::string("'#r='"); },
                     "not base64url"},
        BrokenReplay{"link_without_replay",
                     [](const fs::path&) { return std::string("http://localhost:8080/"); },
                     "no #r="},
        BrokenReplay{"link_not_deflate",
                     [](const fs::path&) {
                       return "'#r=" + pc::base64url({0xFF, 0xFF, 0xFF}) + "'";
                     },
                     "not a deflate stream"},
        BrokenReplay{"link_cut_short",
                     [](const fs::path&) {
                       std::vector<uint8_t> packed = pc::deflate_raw(games_script(1, 3));
                       packed.resize(packed.size() / 2);
                       return "'#r=" + pc::base64url(packed) + "'";
                     },
                     "ends early"},
        BrokenReplay{"link_past_one_mebibyte",
                     [](const fs::path&) { return link_of(std::string(pc::kMaxReplay + 1, '\n')); },
                     "more than 1048576 bytes"},
        BrokenReplay{"link_script_does_not_parse",
                     [](const fs::path&) { return link_of("intro skip\njump 3\n"); },
                     "line 2: unknown item"},
        BrokenReplay{"link_never_ends_its_game",
                     [](const fs::path&) {
                       return link_of("intro skip\nkey space\nkey space\nkey 1\nkey space\n");
                     },
                     "ends before its game does"},
        BrokenReplay{"file_missing", [](const fs::path&) { return std::string("nothing.txt"); },
                     "nothing.txt: cannot read the replay (No such file or directory)"},
        BrokenReplay{"file_is_a_folder",
                     [](const fs::path& dir) {
                       fs::create_directories(dir / "folder");
                       return std::string("folder");
                     },
                     "folder: cannot read the replay (not a regular file)"},
        BrokenReplay{"file_binary",
                     [](const fs::path& dir) {
                       return file_of(dir, std::string("\x7f"
                                                       "ELF\x01\x00\x02",
                                                       7));
                     },
                     "not a replay: line 1"},
        BrokenReplay{
            "file_past_one_mebibyte",
            [](const fs::path& dir) { return file_of(dir, std::string(pc::kMaxReplay + 1, '\n')); },
            "longer than 1 MiB"},
        BrokenReplay{"file_never_ends_its_game",
                     [](const fs::path& dir) { return file_of(dir, "intro skip\nkey space\n"); },
                     "ends before its game does"},
        BrokenReplay{"rank_not_kept", [](const fs::path&) { return std::string("7"); },
                     "there is no kept game 7"}),
    [](const ::testing::TestParamInfo<BrokenReplay>& p) { return std::string(p.param.name); });

// A folder that cannot be written, or a full disk: one message, and every
// game of the script is still played to its end.
struct KeepFailure {
  const char* name;
  const char* keep;           // --keep's folder
  long long file_size_limit;  // -1: none
  const char* reason;
};

class KeepFailures : public KeptProgram, public ::testing::WithParamInterface<KeepFailure> {};

TEST_P(KeepFailures, SayItOnceAndPlayOn) {
  write_text(dir_ / "file", "x");
  write_text(dir_ / "games.txt", games_script(3, 13));
  velnox_test::Launch launch;
  launch.args = {"--headless", "--script", "games.txt", "--keep", GetParam().keep};
  launch.file_size_limit = GetParam().file_size_limit;
  const velnox_test::Finished done =
      velnox_test::finish_built_program(velnox_test::start_built_program(dir_, launch), dir_, 120);
  ASSERT_TRUE(done.in_time);
  EXPECT_EQ(done.outcome.status, 0) << done.outcome.err;
  const std::string& err = done.outcome.err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
  EXPECT_NE(err.find(GetParam().reason), std::string::npos) << err;
  EXPECT_NE(err.find("games are not kept in this run\n"), std::string::npos) << err;
  // All three games were played: the script ran out of keys at the end.
  EXPECT_NE(err.find("the script has no more keys; ending"), std::string::npos) << err;
  // Nothing half written is left.
  if (fs::is_directory(dir_ / "kept")) {
    for (const auto& e : fs::directory_iterator(dir_ / "kept")) ADD_FAILURE() << e.path();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, KeepFailures,
    ::testing::Values(KeepFailure{"folder_under_a_file", "file/kept", -1, "Not a directory"},
                      KeepFailure{"full_disk", "kept", 600, "File too large"}),
    [](const ::testing::TestParamInfo<KeepFailure>& p) { return std::string(p.param.name); });

// A run that ends on a game's last screens (the window closed at the name's
// prompt, or Ctrl-C at "Aperte qualquer tecla") still keeps that game, its
// replay ended as the player would have: the name typed so far.
TEST_F(KeptProgram, GameEndedAtItsLastScreensIsKept) {
  const std::string whole = games_script(1, 13);
  write_text(dir_ / "whole.txt", whole);
  ASSERT_EQ(run("--headless --script whole.txt --keep whole").status, 0);
  const ProgramOutcome reference = run("--headless --replay 1 --keep whole");
  ASSERT_EQ(reference.status, 0) << reference.err;
  const std::string typed = "line ABC\nkey space\n";
  const std::size_t at = whole.find(typed);
  ASSERT_NE(at, std::string::npos);
  const struct {
    const char* name;
    const char* ending;
    const char* name_line;
  } kEndings[] = {{"at_the_prompt", "key A\nkey B\n", "name AB"},
                  {"ctrl_c_at_the_last_screen", "line ABC\nkey ctrl-c\n", "name ABC"}};
  for (const auto& e : kEndings) {
    SCOPED_TRACE(e.name);
    fs::remove_all(dir_ / "kept");
    std::string cut = whole;
    cut.replace(at, typed.size(), e.ending);
    write_text(dir_ / "cut.txt", cut);
    const ProgramOutcome played = run("--headless --script cut.txt --keep kept");
    ASSERT_EQ(played.status, 0) << played.err;
    ASSERT_EQ(kept_files().size(), 1u);
    const ProgramOutcome replay = run("--headless --replay 1 --keep kept");
    ASSERT_EQ(replay.status, 0) << replay.err;
    EXPECT_EQ(first_line(replay.out), first_line(reference.out));
    EXPECT_NE(replay.out.find(std::string("\n") + e.name_line + "\n"), std::string::npos)
        << replay.out;
  }
}

// Without a window nothing is kept unless --keep asks, wherever the data
// folder is.
TEST_F(KeptProgram, HeadlessKeepsNothingWithoutKeep) {
  write_text(dir_ / "games.txt", games_script(1, 13));
  velnox_test::Launch launch;
  launch.args = {"--headless", "--script", "games.txt"};
  launch.env = {{"XDG_DATA_HOME", (dir_ / "data").string()}, {"HOME", (dir_ / "home").string()}};
  const velnox_test::Finished done =
      velnox_test::finish_built_program(velnox_test::start_built_program(dir_, launch), dir_, 120);
  EXPECT_EQ(done.outcome.status, 0);
  EXPECT_FALSE(fs::exists(dir_ / "data"));
  EXPECT_FALSE(fs::exists(dir_ / "home"));
  // And --games reads the data folder.
  launch.args = {"--games"};
  const velnox_test::Finished listed =
      velnox_test::finish_built_program(velnox_test::start_built_program(dir_, launch), dir_, 60);
  EXPECT_EQ(listed.outcome.status, 0);
  EXPECT_EQ(listed.outcome.out, "no games kept in " + (dir_ / "data" / "velnox").string() + "\n");
}

}  // namespace

namespace {

// A replay watched in the window (SDL's dummy drivers): the same frames as
// the headless host's, played in real time once the game's first frame is
// reached (a Rapido game of five waves nobody plays: at least half of its
// frames' 10 ms each), and a stop request ends it with status 0 while its
// last screen is shown.
TEST_F(KeptProgram, WindowReplayPlaysTheSameFramesInRealTime) {
  const std::string rapido = "nobody.txt";
  write_text(dir_ / rapido,
             "intro skip\nrecord 5000 QEV\nkey space\nkey space\nkey 3\nkey space\n"
             "key 1\nkey space\nkey space\ntime 1000000000\nkey space\n");
  const ProgramOutcome headless = run("--headless --replay '" + rapido + "' --trace h.tsv");
  ASSERT_EQ(headless.status, 0) << headless.err;
  const std::string expected = read_text(dir_ / "h.tsv");
  const auto lines = [](const std::string& text) {
    return std::count(text.begin(), text.end(), '\n');
  };

  velnox_test::Launch launch;
  launch.args = {"--replay", rapido, "--trace", "w.tsv", "--mute"};
  launch.env = {{"SDL_VIDEODRIVER", "dummy"},
                {"SDL_AUDIODRIVER", "dummy"},
                {"XDG_DATA_HOME", (dir_ / "data").string()}};
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = velnox_test::start_built_program(dir_, launch);
  // The trace is written beside its name, a frame a line, until the end.
  velnox_test::eventually(
      [&] {
        return lines(read_text(velnox_test::being_written(dir_ / "w.tsv"))) >= lines(expected);
      },
      std::chrono::seconds(120));
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ::kill(pid, SIGTERM);
  const velnox_test::Finished done = velnox_test::finish_built_program(pid, dir_, 60);
  ASSERT_TRUE(done.in_time);
  EXPECT_EQ(done.outcome.status, 0) << done.outcome.err;
  EXPECT_EQ(read_text(dir_ / "w.tsv"), expected);
  const double frames = static_cast<double>(lines(expected) - 1);
  EXPECT_GE(seconds, frames * 0.010 / 2) << frames << " frames";
  // A replay watched keeps nothing.
  EXPECT_FALSE(fs::exists(dir_ / "data"));
}

}  // namespace
