// The program's command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pc {

struct Options {
  bool headless = false;
  std::string script;     // --script FILE: headless input
  std::string shots;      // --shots DIR: a PNG at every key read and at the end
  std::string sound_log;  // --sound-log FILE: one line per speaker change
  std::string wav;        // --wav FILE: the speaker rendered to a WAV (headless)
  std::string record;     // --record FILE: every input taken, as a script
  std::string trace;      // --trace FILE: the game's state after every frame
  long long clock = 0;    // --clock SECONDS: where the headless clock starts
  bool clock_set = false;
  int scale = 0;               // --scale N (SDL); 0 picks a comfortable size
  bool fullscreen = false;     // --fullscreen (SDL)
  bool square_pixels = false;  // --square-pixels (SDL)
  bool mute = false;           // --mute (SDL)
  int volume = -1;             // --volume N (SDL), 0..100; -1: the settings' or the default
  std::string settings;        // --settings FILE: the settings file instead of the usual one
  bool skip_intro = false;     // --skip-intro
  std::string keep;            // --keep DIR: where finished games are kept
  bool games = false;          // --games: print the kept games
  std::string replay;          // --replay N|FILE|LINK: play a kept or shared game
  std::string link;            // --link N: print a kept game's link
  std::string page;            // --page URL: the page's address in a link
};

struct ParseResult {
  Options options;
  std::optional<int> exit_status;  // set when the program must end at once
  std::string message;             // for --help, --version or an error
};

ParseResult parse_options(const std::vector<std::string>& args);

}  // namespace pc
