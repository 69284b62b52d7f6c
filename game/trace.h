// The frame trace: the game's state after a frame as a line of tab-separated
// columns, for analysing a run and for comparing two runs.
#pragma once

#include <string>

namespace velnox {

// The columns' names, tab-separated, ending in a newline: game, wave and
// frame (flow.h), then xa xn xu yu yn pu xp yp vd xv yv bo xb yb nd die score
// rec sp fg cd t1 vl.
std::string trace_header();

// The same columns for the state as it stands, ending in a newline. Integers
// in decimal; floats with nine significant digits, which read back to the
// same float.
std::string trace_line();

}  // namespace velnox
