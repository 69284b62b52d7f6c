// The cosine and sine the game computes with, the same to the last bit on
// every system: the C libraries differ in the last bit of some results
// (Windows' against glibc's), and the game truncates positions from them,
// so one such bit can move the enemy by a pixel and change a whole game.
// Results are correctly rounded but for cases rarer than one in 2^50.
#pragma once

namespace pc {

double cos(double x);
double sin(double x);

}  // namespace pc
