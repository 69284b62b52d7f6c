// The command line. Every option may be written "--name VALUE" or
// "--name=VALUE"; `args` are the words after the program's name.
#include <algorithm>
#include <charconv>
#include <string_view>

#include "app/options.h"

#include "hosts/shared/outputs.h"

namespace pc {
namespace {

// Turns the argument words into Options in one pass and then checks the result as a whole. The
// loop in parse_options splits a word at '=', looks the name up in two tables of member pointers,
// and writes through the match or parses a number itself. Rules that join several options wait for
// the end of the loop, so --headless may follow the options that need it. Errors leave through
// fail with status 2, help and version leave with status 0, and an unset exit_status lets the
// program go on.
constexpr const char* kUsage =
    "usage: velnox [options]\n"
    "Plays VELNOX in a window, with the PC speaker's sound.\n"
    "\n"
    "Window:\n"
    "  --scale N         window size: N times 320 x 240, or 320 x 200 with\n"
    "                    --square-pixels (N from 1 to 16)\n"
    "  --fullscreen      fill the screen\n"
    "  --square-pixels   square pixels instead of the tall pixels of 4:3\n"
    "  --mute            no sound\n"
    "  --volume N        the sound's volume, 0 (silent) to 100 (default 70)\n"
    "  --settings FILE   the settings file instead of\n"
    "                    $XDG_CONFIG_HOME/velnox/settings (headless: none without it)\n"
    "\n"
    "Without a window (for tests and recordings):\n"
    "  --headless        no window and no sound device; time is virtual\n"
    "  --script FILE     input: key K, line TEXT, hold FLAGS N, time SECONDS,\n"
    "                    intro skip|play; read as the run goes (a pipe too)\n"
    "  --shots DIR       the screen as DIR/001.png, 002.png, ... at every key\n"
    "                    read and at the end\n"
    "  --sound-log FILE  a line per speaker change: milliseconds, then Hz or off\n"
    "  --wav FILE        the speaker's sound as a WAV file\n"
    "  --clock SECONDS   where the clock starts (seconds since 1970)\n"
    "\n"
    "With or without a window:\n"
    "  --record FILE     every input the game takes, as a script that\n"
    "                    --headless --script FILE plays again\n"
    "  --trace FILE      the game's state after every frame, a line of\n"
    "                    tab-separated columns per frame\n"
    "  --skip-intro      from the first key straight to the characters and\n"
    "                    their values, without the opening show\n"
    "  An output FILE of - is standard output; each option is given once.\n"
    "\n"
    "Kept games and replays:\n"
    "  --games           the kept games, best first\n"
    "  --replay N|FILE|LINK\n"
    "                    plays kept game N (its rank), a replay file or a\n"
    "                    page's link again in the window; with --headless,\n"
    "                    prints the score it reaches (status 2 when broken)\n"
    "  --link N          the page's link that plays kept game N\n"
    "  --page URL        the page's address in a link (default\n"
    "                    http://localhost:8080/)\n"
    "  --keep DIR        keep finished games in DIR instead of\n"
    "                    $XDG_DATA_HOME/velnox; without a window nothing is\n"
    "                    kept unless it is given\n"
    "\n"
    "  -h, --help        this text\n"
    "  --version         the version\n";

// Starts from a fresh result, so the options parsed so far are dropped. The message has no final
// newline because run adds one when it prints it.
ParseResult fail(std::string message) {
  ParseResult r;
  r.exit_status = 2;
  // Words from the command line are shown with their control bytes quoted.
  r.message = "velnox: " + shown(message) + "\nTry 'velnox --help'.";
  return r;
}

// Accepts the text only when from_chars consumes it to the last character: "16" passes, while
// "16x" stores 16 and still returns false. A number too large for T fails through ec. A minus sign
// is accepted, so callers check the range themselves.
template <typename T>
bool whole_number(const std::string& text, T& value) {
  if (text.empty() || text[0] == '+') return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc{} && end == text.data() + text.size();
}

// The options that take a file or a folder, and the plain switches.
struct FileOption {
  const char* name;
  std::string Options::*member;
  bool needs_headless;
};
// A row here is enough for the lookup, the refusal of a second use and the refusal of an empty
// value. The last column marks options that need --headless; with --replay that decision is left
// to check_kept_options.
constexpr FileOption kFileOptions[] = {
    {"--script", &Options::script, true},       {"--shots", &Options::shots, true},
    {"--sound-log", &Options::sound_log, true}, {"--wav", &Options::wav, true},
    {"--record", &Options::record, false},      {"--trace", &Options::trace, false},
    {"--settings", &Options::settings, false},  {"--keep", &Options::keep, false},
    {"--replay", &Options::replay, false},      {"--link", &Options::link, false},
    {"--page", &Options::page, false},
};

struct SwitchOption {
  const char* name;
  bool Options::*member;
};
// Switches are not passed to once: a repeated one just sets the same field to true again.
constexpr SwitchOption kSwitches[] = {
    {"--headless", &Options::headless},           {"--fullscreen", &Options::fullscreen},
    {"--square-pixels", &Options::square_pixels}, {"--mute", &Options::mute},
    {"--skip-intro", &Options::skip_intro},       {"--games", &Options::games},
};

// The kept games' options: one of --games, --replay and --link at a time,
// and none with the options of a played run that they would ignore.
ParseResult check_kept_options(ParseResult r) {
  const Options& o = r.options;
  struct Action {
    const char* name;
    bool given;
  };
  const Action kActions[] = {
      {"--games", o.games}, {"--replay", !o.replay.empty()}, {"--link", !o.link.empty()}};
  const Action* action = nullptr;
  // Conflicts are found in table order, not in the order typed: --link 2 --replay 3 is answered
  // with "--link cannot be used with --replay".
  for (const Action& a : kActions) {
    if (!a.given) continue;
    if (action != nullptr)
      return fail(std::string(a.name) + " cannot be used with " + action->name);
    action = &a;
  }
  // This stands before the return for plain runs, which would otherwise let a lone --page through.
  if (!o.page.empty() && o.link.empty()) return fail("--page needs --link");
  if (action == nullptr) return r;
  // A std::string, so that the comparison with "--replay" below compares text and not pointers.
  const std::string name = action->name;
  // What a replay plays is the replay's: these would play something else.
  struct Refused {
    const char* name;
    bool given;
  };
  const Refused kPlayed[] = {{"--script", !o.script.empty()},
                             {"--record", !o.record.empty()},
                             {"--skip-intro", o.skip_intro},
                             {"--clock", o.clock_set}};
  for (const Refused& p : kPlayed) {
    if (p.given) return fail(std::string(p.name) + " cannot be used with " + name);
  }
  // --games and --link only print, so they refuse even --headless and --trace. A replay may be
  // traced with or without a window.
  if (name != "--replay") {
    const Refused kRun[] = {{"--headless", o.headless},
                            {"--shots", !o.shots.empty()},
                            {"--sound-log", !o.sound_log.empty()},
                            {"--wav", !o.wav.empty()},
                            {"--trace", !o.trace.empty()}};
    for (const Refused& p : kRun) {
      if (p.given) return fail(std::string(p.name) + " cannot be used with " + name);
    }
  } else if (!o.headless) {
    // The --headless test in parse_options steps aside for --replay, so it is made here: --replay
    // 1 --wav a.wav is refused, and passes once --headless is added.
    const Refused kHeadless[] = {{"--shots", !o.shots.empty()},
                                 {"--sound-log", !o.sound_log.empty()},
                                 {"--wav", !o.wav.empty()}};
    for (const Refused& p : kHeadless) {
      if (p.given) return fail(std::string(p.name) + " needs --headless");
    }
  }
  return r;
}

}  // namespace

ParseResult parse_options(const std::vector<std::string>& args) {
  ParseResult r;
  Options& o = r.options;
  // Options that mean something only without a window, by the first one seen.
  std::string headless_only;
  // Options that take a value, once each: a second would silently replace
  // the first.
  std::vector<std::string> valued;
  // False for a name already seen. Names come here after the split at '=', so --scale=2 and
  // --scale 3 count as the same option.
  const auto once = [&valued](const std::string& option) {
    if (std::find(valued.begin(), valued.end(), option) != valued.end()) return false;
    valued.push_back(option);
    return true;
  };

  for (std::size_t k = 0; k < args.size(); ++k) {
    std::string name = args[k];
    std::string value;
    bool inline_value = false;
    if (name.rfind("--", 0) == 0) {
      // The first '=' splits, so --script=a=b.txt gives the value a=b.txt. inline_value tells
      // "--script=", an empty value, from "--script", whose value is the next word.
      const std::size_t eq = name.find('=');
      if (eq != std::string::npos) {
        value = name.substr(eq + 1);
        name.resize(eq);
        inline_value = true;
      }
    }
    // Takes the option's value: after '=' or the next word.
    auto take = [&](std::string& out) {
      if (inline_value) {
        out = value;
      } else if (k + 1 < args.size()) {
        // Advances the loop's own index, so the value is not parsed as an option next. A leading
        // dash is no obstacle: "-" can name standard output, and --clock -5 reaches the range
        // check.
        out = args[++k];
      } else {
        return false;
      }
      return true;
    };
    auto flag = [&](bool& out) {
      // Makes --mute=no an error instead of turning the sound off.
      if (inline_value) return false;
      out = true;
      return true;
    };

    if (name == "--help" || name == "-h") {
      // Help ends the parse where it stands: mistakes after it go unreported, while one before it
      // has already returned status 2.
      r = ParseResult{};
      r.exit_status = 0;
      r.message = kUsage;
      return r;
    }
    if (name == "--version") {
      r = ParseResult{};
      r.exit_status = 0;
      r.message = "velnox " VELNOX_VERSION "\n";
      return r;
    }

    // The tables share no name, so at most one of these two is set; both stay null for the numeric
    // options and unknown words.
    std::string* text = nullptr;
    bool* on = nullptr;
    bool needs_headless = false;
    for (const FileOption& f : kFileOptions) {
      if (name == f.name) text = &(o.*f.member), needs_headless = f.needs_headless;
    }
    for (const SwitchOption& f : kSwitches) {
      if (name == f.name) on = &(o.*f.member);
    }
    const bool takes_value = text != nullptr || name == "--clock" || name == "--scale";
    // Tested before the value is read, so --scale 2 --scale reports the repeat and not a missing
    // value.
    if (takes_value && !once(name)) return fail(name + " is given more than once");
    if (text != nullptr || on != nullptr) {
      // A file option or a switch: its value is taken below.
    } else if (name == "--clock") {
      std::string v;
      if (!take(v)) return fail("--clock needs a value (seconds since 1970)");
      if (!whole_number(v, o.clock) || o.clock < 0) {
        return fail("--clock needs whole seconds since 1970, not '" + v + "'");
      }
      // Zero is a valid start and also the field's default, so this flag is what tells --clock 0
      // from no --clock.
      o.clock_set = true;
      if (headless_only.empty()) headless_only = name;
      continue;
    } else if (name == "--scale") {
      std::string v;
      if (!take(v)) return fail("--scale needs a value (1 to 16)");
      // Zero is refused because in Options it means that no size was chosen.
      if (!whole_number(v, o.scale) || o.scale < 1 || o.scale > 16) {
        return fail("--scale needs a whole number from 1 to 16, not '" + v + "'");
      }
      continue;
    } else if (name == "--volume") {
      std::string v;
      if (!take(v)) return fail("--volume needs a value (0 to 100)");
      // -1 marks a volume not given, so negative numbers are refused; 0 stays valid as silence.
      if (!whole_number(v, o.volume) || o.volume < 0 || o.volume > 100) {
        return fail("--volume needs a whole number from 0 to 100, not '" + v + "'");
      }
      continue;
    } else if (name.rfind("-", 0) == 0) {
      return fail("unknown option '" + name + "'");
    } else {
      return fail("unexpected argument '" + name + "'");
    }

    if (text != nullptr) {
      if (!take(*text)) return fail(name + " needs a value");
      // An empty string stands for an option not given in later tests, so --trace= would otherwise
      // be silently ignored.
      if (text->empty()) return fail(name + " needs a non-empty value");
    } else if (!flag(*on)) {
      return fail(name + " takes no value");
    }
    // Keeps the first such option for the message: --wav a.wav --clock 5 without --headless names
    // --wav.
    if (needs_headless && headless_only.empty()) headless_only = name;
  }

  // With --replay the check is left to check_kept_options, so --replay 1 --script f is told that
  // the two cannot be combined, not that --script needs --headless.
  if (!o.headless && !headless_only.empty() && o.replay.empty()) {
    return fail(headless_only + " needs --headless");
  }
  return check_kept_options(r);
}

}  // namespace pc
