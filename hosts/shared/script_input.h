// Scripted input as a host takes it: keys (lines already turned into their
// keys), runs of keyboard flag reads, and clock readings. The program's
// script reader makes it from a --script file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/pc/keys.h"

namespace pc {

struct HoldItem {
  uint8_t flags;
  int64_t reads;
};

// Keys and lines form one stream, holds another, times a third.
struct Script {
  std::vector<KeyPress> keys;
  std::vector<HoldItem> holds;
  std::vector<int64_t> times;
  std::optional<bool> skip_intro;  // an intro item: skip (or play) the opening show
  // A record item: the record and its holder the run starts with.
  struct Record {
    float score;
    std::string name;  // at most 3 characters
  };
  std::optional<Record> record;
  // Carry items: values of the game's variables as the game before left
  // them, by name.
  struct Carried {
    std::string name;
    float value;
  };
  std::vector<Carried> carried;
};

}  // namespace pc
