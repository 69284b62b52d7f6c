// What the script reader asks of the system: the script file opened, read in
// blocks and closed (script_posix.cpp, script_windows.cpp).
#pragma once

#include <cstddef>
#include <string>

namespace pc::os {

// The script's descriptor; -1 when it cannot be read (a folder is not a
// script), with `interrupted` set when a stop request ended the wait for a
// FIFO's writer.
int open_script(const std::string& path, bool& interrupted);

// Up to `size` bytes; 0 at the end, -1 on a failure, with `interrupted` set
// when a stop request cut the read short.
long read_script(int fd, char* data, std::size_t size, bool& interrupted);

void close_script(int fd);

}  // namespace pc::os
