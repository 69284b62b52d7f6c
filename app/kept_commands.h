// The front end's commands on kept games and replays: --games, --link N and
// --replay, each ending the program with its status.
#pragma once

#include <string>

#include "app/options.h"

namespace pc {

// The folder the kept games are in: --keep's, or the window's.
std::string kept_folder(const Options& options);

// --games: the kept games, best first, on standard output.
int print_games(const Options& options);
// --link N: the page's address with kept game N's replay in the fragment.
int print_link(const Options& options);
// --replay with --headless: the game it reaches, on standard output (on
// standard error when an output is standard output).
int replay_headless(const Options& options, bool output_on_stdout);
// --replay in the window, up to its game's first frame in virtual time.
int replay_in_window(const Options& options);

// The replay's script that --replay names (a rank, a link or a file);
// false with the message said on standard error.
bool replay_text(const Options& options, std::string& text);

}  // namespace pc
