// What the PC services' file reader asks of the system: opening a data file
// for reading and telling a regular file from anything else.
#pragma once

#include <cstdio>

namespace pc::os {

// Opens a regular file for reading in binary; anything else (a FIFO or pipe,
// a device, a folder) counts as no file, and is not waited for: the open
// does not block.
std::FILE* open_regular(const char* path);
// The same as a descriptor (of the C run time on Windows); -1 for no file.
int open_regular_fd(const char* path);

// Whether path names a regular file (followed through links).
bool is_regular(const char* path);

}  // namespace pc::os
