// The folders where the program keeps a player's files between runs: its
// settings (config_dir) and what it keeps of games (data_dir). Each system
// has its own place (user_dirs_posix.cpp, user_dirs_windows.cpp); the
// folders are not made here.
#pragma once

#include <string>

namespace pc {

// $XDG_CONFIG_HOME/velnox (by default ~/.config/velnox); on Windows
// %APPDATA%\velnox. Empty when the system names no such place.
std::string config_dir();

// $XDG_DATA_HOME/velnox (by default ~/.local/share/velnox); on Windows
// %APPDATA%\velnox as well. Empty when the system names no such place.
std::string data_dir();

}  // namespace pc
