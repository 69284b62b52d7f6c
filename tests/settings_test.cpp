// The settings file: its lines good and bad, files that are no settings
// file, the key bindings' checks, writing back (comments and unknown lines
// kept, atomically, only the settings the player changed), and the options
// over the file.
#include "app/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/window_settings.h"
#include "hosts/shared/bindings.h"
#include "hosts/shared/key_names.h"
#include "tests/support/files.h"
#include "tests/support/program.h"

namespace {

namespace fs = std::filesystem;
using pc::Action;

// One row of the table below. `want` begins as a default Settings, so `{}` there means that the
// text sets nothing, and `bad` holds line numbers counted from 1, in the order the problems are
// reported. The name becomes part of the test's name, so it may hold only letters, digits and
// underscores and must differ from the other rows' names.
struct FileCase {
  const char* name;
  const char* text;
  pc::Settings want;     // what the text sets
  std::vector<int> bad;  // the lines said to be bad
};

// Builds an expected result from a default Settings: what f leaves alone stays at its default, so
// a line of text that sets more than the row says makes the comparison fail.
pc::Settings with(std::function<void(pc::Settings&)> f) {
  pc::Settings s;
  f(s);
  return s;
}

// Sets the four actions in turn over the default keys, left first and pause last. A refused key is
// reported by EXPECT, as ASSERT cannot be used in a function that returns a value, and the keys
// set so far are still returned.
pc::Bindings bound(const char* left, const char* right, const char* fire, const char* pause) {
  pc::Bindings b;
  std::string error;
  const std::pair<Action, const char*> keys[] = {{Action::kLeft, left},
                                                 {Action::kRight, right},
                                                 {Action::kFire, fire},
                                                 {Action::kPause, pause}};
  for (const auto& [action, value] : keys) EXPECT_TRUE(b.set(action, value, error)) << error;
  return b;
}

class SettingsText : public ::testing::TestWithParam<FileCase> {};

// Compares field by field, so that a failure names the setting that went wrong, then turns each
// problem text back into its line number to compare with the row's list.
TEST_P(SettingsText, SetsWhatIsGoodAndNamesTheBadLines) {
  const FileCase& c = GetParam();
  std::vector<std::string> problems;
  const pc::Settings got = pc::parse_settings(c.text, problems);
  EXPECT_EQ(got.scale, c.want.scale);
  EXPECT_EQ(got.fullscreen, c.want.fullscreen);
  EXPECT_EQ(got.square_pixels, c.want.square_pixels);
  EXPECT_EQ(got.mute, c.want.mute);
  EXPECT_EQ(got.volume, c.want.volume);
  EXPECT_TRUE(got.bindings == c.want.bindings);
  std::vector<int> bad;
  for (const std::string& p : problems) {
    ASSERT_EQ(p.rfind("line ", 0), 0U) << p;
    bad.push_back(std::stoi(p.substr(5)));
    // Problems quote what the file says, so an escape sequence in it could reach the terminal.
    // Bytes above 126 fail too, whether char is signed (they are negative, or 127) or not.
    for (const char ch : p) EXPECT_TRUE(ch >= 32 && ch < 127) << "a control byte in: " << p;
  }
  EXPECT_EQ(bad, c.bad);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SettingsText,
    ::testing::Values(
        FileCase{"Empty", "", {}, {}},
        FileCase{"CommentsAndBlankLines", "# mine\n\n   # indented\n\t\n", {}, {}},
        FileCase{"Everything",
                 "scale = 3\nfullscreen = yes\nsquare-pixels = on\nmute = false\nvolume = 45\n"
                 "key-left = a\nkey-right = d\nkey-fire = space lctrl\nkey-pause = tab\n",
                 with([](pc::Settings& s) {
                   s.scale = 3, s.fullscreen = true, s.square_pixels = true, s.mute = false,
                   s.volume = 45, s.bindings = bound("a", "d", "space lctrl", "tab");
                 }),
                 {}},
        FileCase{"BlanksAndCarriageReturns",
                 "  volume=0 \r\n\tmute   =   1\r\n",
                 with([](pc::Settings& s) { s.volume = 0, s.mute = true; }),
                 {}},
        FileCase{"LastOfTwoLinesWins",
                 "volume = 10\nvolume = 20\n",
                 with([](pc::Settings& s) { s.volume = 20; }),
                 {}},
        FileCase{
            "KeyNamesInAnyCase",
            "key-fire = RAlt Z\n",
            with([](pc::Settings& s) { s.bindings = bound("lshift", "rshift", "ralt z", "p"); }),
            {}},
        FileCase{"BadValuesKeepTheDefaultAndTheRestStands",
                 "scale = 0\nvolume = loud\nvolume = 101\nfullscreen = maybe\nmute = yes\n",
                 with([](pc::Settings& s) { s.mute = true; }),
                 {1, 2, 3, 4}},
        FileCase{"UnknownSettingAndLineWithoutEquals",
                 "colour = green\njust words\nscale = 2\n",
                 with([](pc::Settings& s) { s.scale = 2; }),
                 {1, 2}},
        FileCase{"UnknownKeyNameKeepsAllDefaultKeys", "key-left = a\nkey-fire = thumb\n", {}, {2}},
        FileCase{"OneKeyForTwoActionsKeepsAllDefaultKeys", "key-left = a\nkey-fire = a\n", {}, {2}},
        FileCase{"ADefaultKeyTakenTwiceKeepsAllDefaultKeys", "key-fire = lshift\n", {}, {1}},
        FileCase{"TheWindowsOwnKeyIsRefused", "key-fire = f11\n", {}, {1}},
        FileCase{"ThePauseKeyMovesNothing", "key-left = pause\n", {}, {1}},
        FileCase{"NoKeyAtAll", "key-pause =\n", {}, {1}},
        FileCase{"ControlBytesAreShownSafely", "\x1b[31m = 1\nvolume = \x07\n", {}, {1, 2}}),
    [](const ::testing::TestParamInfo<FileCase>& p) { return std::string(p.param.name); });

TEST(Bindings, DefaultsAreTheShiftAndAltKeysAndPInPlay) {
  const pc::Bindings b;
  EXPECT_EQ(b.value(Action::kLeft), "lshift");
  EXPECT_EQ(b.value(Action::kRight), "rshift");
  EXPECT_EQ(b.value(Action::kFire), "lalt ralt");
  EXPECT_EQ(b.value(Action::kPause), "p");
  std::string error;
  EXPECT_TRUE(b.check(error)) << error;
  // The lookup goes from a key's usage code to its action. Either Alt key fires, and the Pause key
  // belongs to no action, which is why the table above refuses it as a binding.
  EXPECT_EQ(b.action_of(pc::kUsageRightAlt), Action::kFire);
  EXPECT_EQ(b.action_of(pc::kUsagePause), std::nullopt);
  // Every key's name is found again, and names its own key.
  for (const pc::NamedKeyCode& k : pc::named_key_codes()) {
    // Addresses are compared, not contents, so both lookups must return the table's own entry. Two
    // entries with one name or one usage code would fail here, since a lookup can return only one
    // of them.
    ASSERT_EQ(pc::key_code_by_name(k.name), &k) << k.name;
    ASSERT_EQ(pc::key_code_by_usage(k.usage), &k) << k.name;
  }
}

// XDG_CONFIG_HOME counts only when it holds an absolute path; unset, empty and relative values all
// fall back to HOME, and with neither variable the path is empty. The environment belongs to the
// whole test process, so both variables are put back at the end.
TEST(SettingsPath, XdgConfigHomeOrElseTheHomesConfigFolder) {
  struct Case {
    const char* what;
    const char* xdg;  // null: unset
    const char* home;
    const char* want;
  };
  const Case cases[] = {
      {"set", "/x/conf", "/home/p", "/x/conf/velnox/settings"},
      {"unset", nullptr, "/home/p", "/home/p/.config/velnox/settings"},
      {"empty", "", "/home/p", "/home/p/.config/velnox/settings"},
      {"relative", "conf", "/home/p", "/home/p/.config/velnox/settings"},
      {"nothing", nullptr, nullptr, ""},
  };
  const char* saved_xdg = std::getenv("XDG_CONFIG_HOME");
  const char* saved_home = std::getenv("HOME");
  // Copied before the loop, because setenv and unsetenv may change or free the text that getenv
  // pointed to.
  const std::string xdg_before = saved_xdg ? saved_xdg : "",
                    home_before = saved_home ? saved_home : "";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The last argument 1 makes setenv replace a value already there; with 0 the first case's
    // value would stay for the later ones.
    c.xdg ? ::setenv("XDG_CONFIG_HOME", c.xdg, 1) : ::unsetenv("XDG_CONFIG_HOME");
    c.home ? ::setenv("HOME", c.home, 1) : ::unsetenv("HOME");
    // EXPECT and not ASSERT: a failed ASSERT would return at once and leave the changed
    // environment to the tests that follow.
    EXPECT_EQ(pc::default_settings_path(), c.want);
  }
  // Here the old pointers are only tested for null, not read. They tell a variable that was unset
  // from one that was set but empty, which the copies cannot.
  saved_xdg ? ::setenv("XDG_CONFIG_HOME", xdg_before.c_str(), 1) : ::unsetenv("XDG_CONFIG_HOME");
  saved_home ? ::setenv("HOME", home_before.c_str(), 1) : ::unsetenv("HOME");
}

// Gives each test a scratch folder of its own with the settings folder in it but no settings file,
// so a test that wants one writes it first.
class SettingsFiles : public ::testing::Test {
 protected:
  velnox_test::Scratch scratch;
  // Must stay declared after scratch: members are initialised in the order of declaration, and
  // this one asks scratch for its folder.
  fs::path path = scratch.work() / "velnox" / "settings";

  void SetUp() override { fs::create_directories(path.parent_path()); }
};

// Files that are no settings file are refused as the script is, said in
// one line, and never written over.
TEST_F(SettingsFiles, SpecialAndHugeFilesAreRefusedAndNeverWritten) {
  // A plain open for reading waits on a FIFO until something opens it for writing, so a load that
  // did not look at the kind of file first would hang here.
  const fs::path fifo = scratch.work() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path huge = scratch.work() / "huge";
  // One byte over the limit and nothing but '#': as text it would be one harmless comment line, so
  // the size is the only ground for refusing it.
  velnox_test::write_text(huge, std::string(pc::kMaxSettingsBytes + 1, '#'));
  struct Case {
    const char* what;
    std::string path;
  };
  // Each is wrong in its own way: /dev/zero, for one, never comes to an end, so reading until the
  // end of the file would not finish.
  const Case cases[] = {{"a FIFO", fifo.string()},
                        {"a folder", scratch.work().string()},
                        {"/dev/zero", "/dev/zero"},
                        {"a huge file", huge.string()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pc::SettingsFile file;
    std::string warning;
    file.load(c.path, warning);
    EXPECT_EQ(warning.rfind("velnox: ", 0), 0U) << warning;
    EXPECT_NE(warning.find("using the defaults"), std::string::npos) << warning;
    EXPECT_EQ(warning.find('\n'), std::string::npos);
    std::string error;
    // The refusal outlasts the load: the same object then declines to store to that path and gives
    // a reason, even though the change itself is a good one.
    EXPECT_FALSE(file.store({{"volume", "10"}}, error));
    EXPECT_FALSE(error.empty());
  }
  // The kind is checked as well as the size, since writing by renaming a new file into place would
  // turn the FIFO into a regular file.
  EXPECT_EQ(fs::file_size(huge), pc::kMaxSettingsBytes + 1);
  EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST_F(SettingsFiles, BadLinesAreSaidInOneLineNamingTheFileAndTheLine) {
  velnox_test::write_text(path, "scale = 2\nvolume = loud\nfoo = 1\n");
  pc::SettingsFile file;
  std::string warning;
  const pc::Settings s = file.load(path.string(), warning);
  EXPECT_EQ(s.scale, 2);
  EXPECT_NE(warning.find(path.string() + " line 2: volume"), std::string::npos) << warning;
  EXPECT_NE(warning.find("1 more"), std::string::npos) << warning;
  EXPECT_EQ(warning.find('\n'), std::string::npos);
  EXPECT_EQ(velnox_test::read_text(path), "scale = 2\nvolume = loud\nfoo = 1\n") << "not rewritten";
}

// Writing back changes the lines of the changed settings only, adds the
// missing ones, keeps comments and unknown lines, and leaves no file beside.
TEST_F(SettingsFiles, WritingBackKeepsCommentsAndUnknownLines) {
  // Volume stands here twice on purpose. The last line wins on reading, so rewriting only the
  // first would leave 30 in force; both must become 60. Fullscreen is absent and has to be added
  // at the end.
  const std::string before =
      "# my settings\n"
      "scale = 4\n"
      "volume = 20   \n"
      "colour = green\n"
      "\n"
      "  # the keys\n"
      "key-fire = z\n"
      "volume = 30\n";
  velnox_test::write_text(path, before);
  pc::SettingsFile file;
  std::string warning;
  file.load(path.string(), warning);
  EXPECT_NE(warning.find("colour"), std::string::npos);
  std::string error;
  ASSERT_TRUE(file.store({{"volume", "60"}, {"fullscreen", "yes"}}, error)) << error;
  EXPECT_EQ(velnox_test::read_text(path),
            "# my settings\n"
            "scale = 4\n"
            "volume = 60\n"
            "colour = green\n"
            "\n"
            "  # the keys\n"
            "key-fire = z\n"
            "volume = 60\n"
            "fullscreen = yes\n");
  // A second store with no load between. The line added by the first is changed in place; had
  // another been added, "fullscreen = yes" would stand between the two lines looked for.
  ASSERT_TRUE(file.store({{"fullscreen", "no"}}, error)) << error;
  EXPECT_NE(velnox_test::read_text(path).find("volume = 60\nfullscreen = no\n"), std::string::npos);
  // A temporary file left from the atomic write would show up as a second name in the folder.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(path.parent_path())) {
    names.push_back(e.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"settings"}) << "nothing left beside it";
}

TEST_F(SettingsFiles, MissingFileAndFolderAreMadeWhenASettingChanges) {
  // SetUp has made the folder, so it is taken away again: the store must create the folder as well
  // as the file. A missing file is no problem to warn of; it just sets nothing.
  fs::remove_all(path.parent_path());
  pc::SettingsFile file;
  std::string warning;
  const pc::Settings s = file.load(path.string(), warning);
  EXPECT_EQ(warning, "");
  EXPECT_FALSE(s.volume);
  EXPECT_FALSE(fs::exists(path)) << "nothing written before a change";
  std::string error;
  ASSERT_TRUE(file.store({{"volume", "50"}}, error)) << error;
  EXPECT_EQ(velnox_test::read_text(path), "volume = 50\n");
}

// (A folder under a plain file: one that cannot be made even by root.)
TEST_F(SettingsFiles, AnUnwritableFolderIsSaidOnceAndPlayGoesOn) {
  const fs::path blocked = scratch.work() / "plain";
  velnox_test::write_text(blocked, "");
  pc::SettingsFile file;
  std::string warning;
  file.load((blocked / "velnox" / "settings").string(), warning);
  // A path that cannot exist loads like a missing file, without a word; the trouble shows only
  // when something is to be written.
  EXPECT_EQ(warning, "");
  pc::WindowConfig start;
  pc::SettingsKeeper keeper(file, start);
  pc::WindowConfig now = start;
  ::testing::internal::CaptureStderr();
  // The volume differs on each round, so each call has a change to store and fails anew. Three
  // failures must still give one line in all.
  for (int k = 0; k < 3; ++k) {
    now.volume -= 10;
    keeper.changed(now);
  }
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find("playing on"), std::string::npos) << said;
}

// The options given for a run override the file; the keeper writes only
// what the player changed in the window, never the options of the run.
TEST_F(SettingsFiles, OptionsOverrideTheFileAndOnlyChangesAreKept) {
  velnox_test::write_text(path, "scale = 2\nvolume = 40\nkey-fire = z\n");
  pc::SettingsFile file;
  std::string warning;
  const pc::Settings settings = file.load(path.string(), warning);
  pc::Options options;
  options.scale = 5;
  options.mute = true;
  // An option of the run comes first, then the file, then the built-in default: scale is 5 over
  // the file's 2, while volume stays at the file's 40 until an option sets it to 90.
  pc::WindowConfig w = pc::window_config(options, settings);
  EXPECT_EQ(w.scale, 5);
  EXPECT_TRUE(w.mute);
  EXPECT_EQ(w.volume, 40);
  EXPECT_EQ(w.bindings.value(Action::kFire), "z");
  options.volume = 90;
  EXPECT_EQ(pc::window_config(options, settings).volume, 90);
  EXPECT_EQ(pc::window_config(pc::Options{}, pc::Settings{}).volume, pc::kDefaultVolume);

  // The keeper starts from the merged configuration, so scale 5 and mute, which came from the
  // options, are no changes to it. Started from the file's values, it would take them for the
  // player's and write them.
  pc::SettingsKeeper keeper(file, w);
  keeper.changed(w);
  EXPECT_EQ(velnox_test::read_text(path), "scale = 2\nvolume = 40\nkey-fire = z\n");
  // Only this differs from the start, so only this line is added; the file's scale stays 2
  // although the window runs at 5.
  w.fullscreen = true;
  keeper.changed(w);
  EXPECT_EQ(velnox_test::read_text(path),
            "scale = 2\nvolume = 40\nkey-fire = z\nfullscreen = yes\n");
}

// The headless host reads no settings file unless asked, so that scripts
// run as ever; asked, it says what is wrong with it in one line, and its
// volume leaves the WAV as it is.
TEST(HeadlessSettings, ReadOnlyWithTheOptionAndTheWavIsTheSame) {
  velnox_test::Scratch scratch;
  const fs::path dir = scratch.work();
  fs::create_directories(dir / "config" / "velnox");
  // A bad file at the default place serves as a tripwire: if the plain run read it, the complaint
  // would appear on stderr.
  velnox_test::write_text(dir / "config" / "velnox" / "settings", "volume = loud\n");
  velnox_test::write_text(dir / "quiet.conf", "volume = 10\nmute = yes\n");
  velnox_test::write_text(dir / "bad.conf", "# mine\nvolume = loud\n");
  velnox_test::write_text(dir / "script.txt", "key space\n");
  // Each run gets the environment that points at the tripwire file, and the extra arguments go
  // after the common ones.
  auto run = [&](std::vector<std::string> args) {
    velnox_test::Launch launch;
    launch.args = {"--headless", "--script", "script.txt"};
    launch.args.insert(launch.args.end(), args.begin(), args.end());
    launch.env = {{"XDG_CONFIG_HOME", (dir / "config").string()}};
    return velnox_test::finish_built_program(velnox_test::start_built_program(dir, launch), dir, 60)
        .outcome;
  };
  const velnox_test::ProgramOutcome plain = run({"--wav", "plain.wav"});
  EXPECT_EQ(plain.err.find("settings"), std::string::npos) << plain.err;
  EXPECT_EQ(plain.err.find("volume"), std::string::npos) << plain.err;
  const velnox_test::ProgramOutcome quiet = run({"--settings", "quiet.conf", "--wav", "quiet.wav"});
  // Compared with the plain run's status and not with a fixed number: what matters is that the
  // settings file changes nothing.
  EXPECT_EQ(quiet.status, plain.status);
  // A plain WAV header takes 44 bytes, so more than that means there is sound in the file, and the
  // comparison below is not one of two empty recordings.
  EXPECT_GT(velnox_test::read_bytes(dir / "plain.wav").size(), 44U);
  EXPECT_EQ(velnox_test::read_bytes(dir / "quiet.wav"), velnox_test::read_bytes(dir / "plain.wav"));
  const velnox_test::ProgramOutcome bad = run({"--settings", "bad.conf"});
  EXPECT_NE(bad.err.find("velnox: bad.conf line 2: volume needs a whole number"), std::string::npos)
      << bad.err;
  EXPECT_EQ(velnox_test::read_text(dir / "bad.conf"), "# mine\nvolume = loud\n");
}

}  // namespace
