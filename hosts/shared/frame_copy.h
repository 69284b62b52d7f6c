// The picture a host presents, copied from the shown screen at the game's
// frame ends (its delays and key reads), so that what is presented is never
// a frame half drawn, as the screen stands at a read of the flags or the
// clock in the middle of a frame. Each copy looks again only at the rows the
// graphics layer stamped since the last one (all of them for the text screen
// or a switch of screens) and keeps the band of rows that really changed
// until the presenter takes it.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

namespace pc {

class FrameCopy {
 public:
  // Copies the shown screen if it changed since the last copy; true when
  // some pixel did.
  bool capture();
  // Starts over, as for a new run: the next copy takes the whole screen. The
  // buffers are kept.
  void restart();
  // Whether a change waits to be taken.
  bool pending() const { return top_ <= bottom_; }
  // The rows changed since the last take, top and bottom (false and nothing
  // taken when none did); the next take counts from here.
  bool take(int& top, int& bottom);

  const uint8_t* pixels() const { return pixels_.data(); }
  int width() const { return width_; }
  int height() const { return height_; }
  bool graphics() const { return graphics_; }

 private:
  std::vector<uint8_t> pixels_;
  std::vector<uint8_t> text_;  // the text screen's picture, drawn at a copy
  int width_ = 0, height_ = 0;
  bool graphics_ = false;
  uint64_t version_ = std::numeric_limits<uint64_t>::max();  // shown_version at the copy
  int top_ = std::numeric_limits<int>::max(), bottom_ = -1;
};

}  // namespace pc
