// Centred text and the key wait.
#include "screens/text.h"

#include "platform/gfx/gfx.h"
#include "platform/pc/pc.h"

namespace velnox {

namespace {
constexpr int kExtendedKey = 0;
constexpr int kCtrlC = 3;
}  // namespace

int16_t gprintf(const char* text, int16_t y, int16_t font, int16_t size) {
  gfx::settextstyle(font, 0, size);
  const auto w = static_cast<int16_t>(gfx::textwidth(text));
  // Centred on the last column, in 16-bit arithmetic; '/' truncates toward
  // zero, so a text wider than the screen starts at a small negative x.
  const auto room = static_cast<int16_t>(gfx::getmaxx() - w);
  const auto x = static_cast<int16_t>(room / 2);
  gfx::outtextxy(x, y, text);
  return w;
}

void Pause() {
  int key = pc::getch();
  if (key == kExtendedKey) key = pc::getch();
  if (key == kCtrlC) {
    gfx::closegraph();
    pc::exit(0);
  }
}

}  // namespace velnox
