// Which screen is shown, and its picture.
#include "hosts/shared/shown_screen.h"

#include "platform/gfx/gfx.h"

namespace pc {

bool graphics_shown() { return gfx::graphics_open(); }

uint64_t shown_version() {
  // The low bit tells the screens apart; each screen's own version above it.
  return graphics_shown() ? (gfx::screen_version() << 1) | 1U : text_version() << 1;
}

ShownScreen shown_screen(std::vector<uint8_t>& text) {
  if (graphics_shown()) {
    return {gfx::screen(), gfx::kWidth, gfx::kHeight, true,
            std::span<const uint8_t[3]>(gfx::kPalette)};
  }
  text.resize(static_cast<std::size_t>(kTextWidth) * kTextHeight);
  render_text_screen(text.data());
  return {text.data(), kTextWidth, kTextHeight, false, kTextPalette};
}

}  // namespace pc
