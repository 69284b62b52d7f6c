// The command line.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/options.h"

namespace {

// Takes the list by value so that a test can pass a braced list directly. The list holds only what
// follows the program name, so its first element is already an option.
pc::ParseResult parse(std::vector<std::string> args) { return pc::parse_options(args); }

// `exit_status` is tested for presence, not for its number: empty means the run goes on, while a
// set value, 0 included, means the program ends with it.
TEST(Options, NoArgumentsPlaysInAWindow) {
  const pc::ParseResult r = parse({});
  EXPECT_FALSE(r.exit_status);
  EXPECT_FALSE(r.options.headless);
  // 0 lies outside the 1 to 16 that `--scale` accepts, so it can only mean that no scale was
  // given.
  EXPECT_EQ(r.options.scale, 0);
}

// Mixes the two spellings on one line, `--script s.txt` and `--shots=out`, since either must fill
// the same kind of field. The options that need `--headless` are accepted here because it is
// present.
TEST(Options, HeadlessRunWithEverything) {
  const pc::ParseResult r =
      parse({"--headless", "--script", "s.txt", "--shots=out", "--sound-log", "snd.log", "--wav",
             "a.wav", "--clock", "86400", "--record", "rec.txt", "--trace=t.tsv"});
  // ASSERT stops the test on a refused line, so the fields below are not compared after a failed
  // parse, and the parser's message shows the reason.
  ASSERT_FALSE(r.exit_status) << r.message;
  const pc::Options& o = r.options;
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.script, "s.txt");
  EXPECT_EQ(o.shots, "out");
  EXPECT_EQ(o.sound_log, "snd.log");
  EXPECT_EQ(o.wav, "a.wav");
  // 86400 seconds is a full day; it is kept as given, not wrapped to 0.
  EXPECT_EQ(o.clock, 86400);
  // A separate flag tells a given clock from an absent one; WindowOptions checks that it stays
  // false without `--clock`.
  EXPECT_TRUE(o.clock_set);
  EXPECT_EQ(o.record, "rec.txt");
  EXPECT_EQ(o.trace, "t.tsv");
}

TEST(Options, WindowOptions) {
  const pc::ParseResult r = parse({"--scale", "3", "--fullscreen", "--square-pixels", "--mute"});
  ASSERT_FALSE(r.exit_status) << r.message;
  EXPECT_EQ(r.options.scale, 3);
  EXPECT_TRUE(r.options.fullscreen);
  EXPECT_TRUE(r.options.square_pixels);
  EXPECT_TRUE(r.options.mute);
  EXPECT_FALSE(r.options.clock_set);
  // Harmless without a window.
  EXPECT_FALSE(parse({"--headless", "--mute", "--scale=2"}).exit_status);
}

TEST(Options, VolumeAndSettingsFile) {
  // -1 is outside the accepted 0 to 100, so it marks a volume that was not given. The next check
  // needs that difference: 0 is a real request for silence and must not read as absent.
  EXPECT_EQ(parse({}).options.volume, -1) << "the settings' or the default";
  EXPECT_EQ(parse({"--volume", "0"}).options.volume, 0);
  // The upper bound is inclusive; the table below refuses 101.
  EXPECT_EQ(parse({"--volume=100"}).options.volume, 100);
  const pc::ParseResult r = parse({"--headless", "--settings", "my.conf"});
  ASSERT_FALSE(r.exit_status) << r.message;
  EXPECT_EQ(r.options.settings, "my.conf");
  EXPECT_EQ(parse({"--settings=s"}).options.settings, "s");
}

TEST(Options, SkipIntroInTheWindowAndHeadless) {
  EXPECT_FALSE(parse({}).options.skip_intro);
  EXPECT_TRUE(parse({"--skip-intro"}).options.skip_intro);
  const pc::ParseResult headless = parse({"--headless", "--skip-intro"});
  ASSERT_FALSE(headless.exit_status) << headless.message;
  EXPECT_TRUE(headless.options.skip_intro);
  // A switch that takes no value refuses one, even one that seems to agree with it, instead of
  // ignoring it.
  EXPECT_EQ(parse({"--skip-intro=yes"}).exit_status, 2);
}

// The accepted combinations, the counterpart of the "cannot be used with" and "needs" rows in the
// OptionErrors table. A change to the rules on combining options should be checked against both.
TEST(Options, KeptGamesAndReplays) {
  pc::ParseResult r = parse({"--games", "--keep", "k"});
  ASSERT_FALSE(r.exit_status) << r.message;
  EXPECT_TRUE(r.options.games);
  EXPECT_EQ(r.options.keep, "k");
  // `--page` is accepted only because `--link` is there; alone it is refused. The link number
  // stays text, "3".
  r = parse({"--link", "3", "--page", "https://example.test/"});
  ASSERT_FALSE(r.exit_status) << r.message;
  EXPECT_EQ(r.options.link, "3");
  EXPECT_EQ(r.options.page, "https://example.test/");
  // `--shots` is allowed in a replay only with `--headless`, and the value keeps its `#` and `=`
  // unchanged.
  r = parse({"--headless", "--replay", "#r=abc", "--shots", "d", "--trace", "t.tsv"});
  ASSERT_FALSE(r.exit_status) << r.message;
  EXPECT_EQ(r.options.replay, "#r=abc");
  // `--trace` with a replay needs no `--headless`, unlike `--shots`.
  r = parse({"--replay", "2", "--scale", "3", "--mute", "--trace", "t.tsv"});
  ASSERT_FALSE(r.exit_status) << r.message;
  r = parse({"--headless", "--script", "s.txt", "--keep", "k"});
  ASSERT_FALSE(r.exit_status) << r.message;
}

TEST(Options, HelpAndVersion) {
  pc::ParseResult r = parse({"--help"});
  // Must come before the dereference below, since reading an empty optional is undefined.
  ASSERT_TRUE(r.exit_status);
  EXPECT_EQ(*r.exit_status, 0);
  EXPECT_NE(r.message.find("--headless"), std::string::npos);
  EXPECT_NE(r.message.find("--script FILE"), std::string::npos);
  EXPECT_NE(r.message.find("--record FILE"), std::string::npos);
  EXPECT_NE(r.message.find("--trace FILE"), std::string::npos);
  EXPECT_NE(r.message.find("--volume N"), std::string::npos);
  EXPECT_NE(r.message.find("--settings FILE"), std::string::npos);
  // The placeholder is part of each text searched for, so renaming one in the help breaks this
  // test too.
  for (const char* kept :
       {"--games", "--replay N|FILE|LINK", "--link N", "--page URL", "--keep DIR"}) {
    EXPECT_NE(r.message.find(kept), std::string::npos) << kept;
  }
  r = parse({"--version"});
  ASSERT_TRUE(r.exit_status);
  EXPECT_EQ(*r.exit_status, 0);
  // The literals are joined at compile time, so VELNOX_VERSION must be a string literal. The match
  // is exact, line end included.
  EXPECT_EQ(r.message, "velnox " VELNOX_VERSION "\n");
  // --help wins over a later error.
  r = parse({"--help", "--bogus"});
  EXPECT_EQ(*r.exit_status, 0);
}

struct BadLine {
  const char* name;  // the row's test name
  std::vector<std::string> args;
  // A part of the message, not the whole, so a row may give just "from 1 to 16".
  const char* says;
};

class OptionErrors : public ::testing::TestWithParam<BadLine> {};

TEST_P(OptionErrors, EndWithStatusTwoAndSayWhy) {
  const pc::ParseResult r = parse(GetParam().args);
  ASSERT_TRUE(r.exit_status);
  EXPECT_EQ(*r.exit_status, 2);
  EXPECT_NE(r.message.find(GetParam().says), std::string::npos) << r.message;
  // Plain text on a terminal: no control byte but the line end before the hint.
  const std::size_t controls = static_cast<std::size_t>(std::count_if(
      r.message.begin(), r.message.end(), [](char c) { return (c >= 0 && c < 32) || c == 127; }));
  // Escaping is what keeps this at 1. In the row control_bytes_in_value the argument holds three
  // such bytes (10, 7 and 127); echoed raw they would make the count 4. The `c >= 0` test keeps
  // bytes above 127 from being counted where char is signed.
  EXPECT_EQ(controls, 1u) << r.message;
}

// Range rows sit just outside the bounds: 0 and 17 for the scale, -1 and 101 for the volume. In
// `--volume -1` the -1 is read as the value, not as an option. A repeat is refused even with an
// equal value or another spelling, as in `--record a --record=b`. The row names become test names,
// so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, OptionErrors,
    ::testing::Values(
        BadLine{"bogus_option", {"--bogus"}, "unknown option '--bogus'"},
        BadLine{"single_letter_option", {"-x"}, "unknown option '-x'"},
        BadLine{"stray_argument", {"game.dat"}, "unexpected argument 'game.dat'"},
        BadLine{"script_without_value", {"--headless", "--script"}, "--script needs a value"},
        BadLine{"script_with_empty_value",
                {"--headless", "--script="},
                "--script needs a non-empty value"},
        BadLine{"headless_with_value", {"--headless=yes"}, "--headless takes no value"},
        BadLine{"scale_without_value", {"--scale"}, "--scale needs a value"},
        BadLine{"scale_zero", {"--scale", "0"}, "from 1 to 16, not '0'"},
        BadLine{"scale_seventeen", {"--scale", "17"}, "from 1 to 16"},
        BadLine{"scale_with_letter", {"--scale", "2x"}, "from 1 to 16"},
        BadLine{"scale_with_plus_sign", {"--scale", "+2"}, "from 1 to 16"},
        BadLine{"volume_without_value", {"--volume"}, "--volume needs a value"},
        BadLine{"volume_over_a_hundred", {"--volume", "101"}, "from 0 to 100, not '101'"},
        BadLine{"volume_negative", {"--volume", "-1"}, "from 0 to 100"},
        BadLine{"settings_with_empty_value", {"--settings="}, "--settings needs a non-empty value"},
        BadLine{"clock_negative", {"--headless", "--clock", "-1"}, "--clock needs whole seconds"},
        BadLine{
            "clock_not_a_number", {"--headless", "--clock", "soon"}, "--clock needs whole seconds"},
        BadLine{"clock_without_value", {"--headless", "--clock"}, "--clock needs a value"},
        BadLine{"script_without_headless", {"--script", "s.txt"}, "--script needs --headless"},
        BadLine{"shots_without_headless", {"--shots", "d"}, "--shots needs --headless"},
        BadLine{"wav_without_headless", {"--wav", "a.wav"}, "--wav needs --headless"},
        BadLine{
            "sound_log_without_headless", {"--sound-log", "s.log"}, "--sound-log needs --headless"},
        BadLine{"clock_without_headless", {"--clock=5"}, "--clock needs --headless"},
        BadLine{"escape_sequence_in_option", {"--\x1b[31mred"}, "unknown option '--\\x1B[31mred'"},
        BadLine{"control_bytes_in_value", {"--scale", "2\n\x07\x7f"}, "not '2\\x0A\\x07\\x7F'"},
        BadLine{"control_bytes_in_argument", {"a\rb"}, "unexpected argument 'a\\x0Db'"},
        BadLine{"file_option_given_twice",
                {"--record", "a", "--record=b"},
                "--record is given more than once"},
        BadLine{"scale_given_twice",
                {"--scale", "2", "--scale", "2"},
                "--scale is given more than once"},
        BadLine{"games_and_replay",
                {"--games", "--replay", "1"},
                "--replay cannot be used with --games"},
        BadLine{"replay_and_link",
                {"--replay", "1", "--link", "2"},
                "--link cannot be used with --replay"},
        BadLine{"replay_with_script",
                {"--headless", "--replay", "r.txt", "--script", "s.txt"},
                "--script cannot be used with --replay"},
        BadLine{"replay_with_record",
                {"--replay", "r.txt", "--record", "x.txt"},
                "--record cannot be used with --replay"},
        BadLine{"replay_with_skip_intro",
                {"--replay", "r.txt", "--skip-intro"},
                "--skip-intro cannot be used with --replay"},
        BadLine{"replay_in_the_window_with_shots",
                {"--replay", "r.txt", "--shots", "d"},
                "--shots needs --headless"},
        BadLine{
            "games_headless", {"--games", "--headless"}, "--headless cannot be used with --games"},
        BadLine{"link_with_trace",
                {"--link", "1", "--trace", "t.tsv"},
                "--trace cannot be used with --link"},
        BadLine{"page_without_link", {"--page", "http://x/"}, "--page needs --link"},
        BadLine{"games_with_value", {"--games=all"}, "--games takes no value"}),
    [](const ::testing::TestParamInfo<BadLine>& p) { return std::string(p.param.name); });

}  // namespace
