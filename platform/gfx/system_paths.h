// What the graphics layer and the PC services ask of the system about paths:
// the folder the program lies in and how lists of folders are written.
#pragma once

#include <string>

namespace gfx {

// The folder the running program's file lies in; empty when the system does
// not say.
std::string program_folder();

// The character between the folders of a list such as $VELNOX_FONT_PATH:
// ':' as in $PATH on POSIX systems, ';' on Windows, where ':' follows a drive
// letter.
extern const char kFolderListSeparator;

}  // namespace gfx
