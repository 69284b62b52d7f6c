// The presented picture's copy of the shown screen, by changed rows.
#include "hosts/shared/frame_copy.h"

#include <algorithm>
#include <cstring>

#include "hosts/shared/shown_screen.h"
#include "platform/gfx/gfx.h"

namespace pc {

bool FrameCopy::capture() {
  const uint64_t version = shown_version();
  if (version == version_) return false;
  const ShownScreen shown = shown_screen(text_);
  const auto w = static_cast<std::size_t>(shown.width);
  const bool whole = shown.graphics != graphics_ || shown.width != width_ ||
                     shown.height != height_ || version_ == std::numeric_limits<uint64_t>::max();
  // The graphics layer's version at the last copy: rows stamped after it are
  // the only ones a drawing may have changed.
  const uint64_t* stamps = shown.graphics && !whole ? gfx::row_versions() : nullptr;
  const uint64_t since = version_ >> 1;
  if (whole) {
    pixels_.assign(w * static_cast<std::size_t>(shown.height), 0);
    width_ = shown.width;
    height_ = shown.height;
    graphics_ = shown.graphics;
  }
  version_ = version;
  bool changed = false;
  for (int y = 0; y < shown.height; ++y) {
    if (stamps != nullptr && stamps[y] <= since) continue;
    const uint8_t* from = shown.pixels + w * static_cast<std::size_t>(y);
    uint8_t* to = pixels_.data() + w * static_cast<std::size_t>(y);
    if (!whole && std::memcmp(from, to, w) == 0) continue;
    std::memcpy(to, from, w);
    top_ = std::min(top_, y);
    bottom_ = std::max(bottom_, y);
    changed = true;
  }
  return changed;
}

void FrameCopy::restart() {
  version_ = std::numeric_limits<uint64_t>::max();
  top_ = std::numeric_limits<int>::max();
  bottom_ = -1;
}

bool FrameCopy::take(int& top, int& bottom) {
  if (!pending()) return false;
  top = top_;
  bottom = bottom_;
  top_ = std::numeric_limits<int>::max();
  bottom_ = -1;
  return true;
}

}  // namespace pc
