// The frame trace's columns, one table for the header and the lines.
#include "game/trace.h"

#include <cstdio>

#include "game/flow.h"
#include "game/state.h"

namespace velnox {
namespace {

// Taking an int widens the int16_t and int8_t variables alike, so cd prints as a number and not as
// a character.
std::string whole(int value) { return std::to_string(value); }

// %.9g drops trailing zeros: 5000.0f gives "5000", while 0.1f gives "0.100000001". The longest
// results, such as "-1.17549435e-38", fit easily in the 32 bytes.
std::string exact(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
  return text;
}

// The lambdas capture nothing, so they convert to plain function pointers, and each reads its
// variable when called, not when the table is built.
struct Column {
  const char* name;
  std::string (*value)();
};

// Row order is column order in header and lines alike; moving a row makes new traces differ from
// those saved before.
const Column kColumns[] = {
    {"game", [] { return whole(game_number); }},
    {"wave", [] { return whole(wave_number); }},
    {"frame", [] { return whole(frame_number); }},
    {"xa", [] { return whole(xa); }},
    {"xn", [] { return whole(xn); }},
    {"xu", [] { return exact(xu); }},
    {"yu", [] { return whole(yu); }},
    {"yn", [] { return exact(yn); }},
    {"pu", [] { return whole(pu); }},
    {"xp", [] { return whole(xp); }},
    {"yp", [] { return exact(yp); }},
    {"vd", [] { return whole(vd); }},
    {"xv", [] { return whole(xv); }},
    {"yv", [] { return exact(yv); }},
    {"bo", [] { return whole(bo); }},
    {"xb", [] { return whole(xb); }},
    {"yb", [] { return exact(yb); }},
    {"nd", [] { return whole(nd); }},
    {"die", [] { return whole(die); }},
    {"score", [] { return exact(score); }},
    {"rec", [] { return exact(rec); }},
    {"sp", [] { return whole(sp); }},
    {"fg", [] { return whole(fg); }},
    {"cd", [] { return whole(cd); }},
    {"t1", [] { return whole(t1); }},
    {"vl", [] { return whole(vl); }},
};

template <typename Cell>
std::string joined(Cell cell) {
  std::string out;
  for (const Column& c : kColumns) {
    // An empty out marks the first column; this holds because no name or number is an empty
    // string.
    if (!out.empty()) out += '\t';
    out += cell(c);
  }
  out += '\n';
  return out;
}

}  // namespace

std::string trace_header() {
  return joined([](const Column& c) { return std::string(c.name); });
}

std::string trace_line() {
  return joined([](const Column& c) { return c.value(); });
}

}  // namespace velnox
