// The PC services the game uses beside graphics: console, keyboard, timer,
// speaker, clock, random numbers, the sprite file read and program exit.
// One thread; every call blocks until done. Namespaced so that nothing here
// shadows the C library.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc {

// Console output, unbuffered. "\n" starts a new line; ESC [ row ; col f (or H)
// moves the cursor (1-based). In text mode it goes to the 80 x 25 text screen,
// in graphics mode onto the graphics screen in a 40 x 25 grid, colour 3.
void printf(const char* text);

// One line typed on the console, echoed at the cursor, ended by Enter.
// Keeps at most size - 1 printable 7-bit characters and a zero byte.
char* gets(char* buf, std::size_t size);

// One key code from the keyboard buffer, waiting while it is empty. Extended
// keys give 0 and then their scan code. Ctrl-C is just code 3.
int getch();

// The BIOS keyboard flag byte: bit 0 right SHIFT, bit 1 left SHIFT,
// bit 2 CTRL, bit 3 ALT, as held at the moment of the read.
uint8_t keyflags();

void delay(unsigned ms);
void sound(unsigned hz);
void nosound();

// Seconds since 1970.
int64_t time();
void srand(unsigned seed);
int rand();  // 0..32767

// The sprite file: access 1 is read-only, text mode (bytes 13 dropped,
// byte 26 ends the data). A name without a folder that is not in the
// current folder is looked for in the game's data folders. open gives -1
// when the file cannot be opened.
int open(const char* path, int access);
int read(int handle, void* buf, unsigned count);
int close(int handle);

// Ends the program from any depth with this status: throws ExitRequest,
// which the program's entry (and tests) catch.
struct ExitRequest {
  int status;
};
[[noreturn]] void exit(int status);

}  // namespace pc
