// What the window sends to the display, under SDL's dummy video driver and
// in virtual time (the presents are given their time): nothing when nothing
// changed, only the rows that changed, and the same pixels as a whole redraw,
// through the window's framebuffer and through a renderer's texture.
#include "hosts/sdl/window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "hosts/shared/shown_screen.h"
#include "platform/gfx/gfx.h"
#include "platform/pc/host_services.h"
#include "platform/pc/pc.h"

namespace {

// How the window is made: which path its pictures take, and its frame.
struct Path {
  const char* name;
  bool renderer;  // a renderer's texture (SDL's software one here), else the framebuffer
  pc::WindowConfig config;
};

pc::WindowConfig muted(int scale, bool square_pixels) {
  pc::WindowConfig config;
  config.scale = scale;
  config.square_pixels = square_pixels;
  config.mute = true;
  return config;
}

const Path kPaths[] = {
    {"Framebuffer", false, muted(2, false)},
    {"FramebufferSquarePixels", false, muted(3, true)},
    {"Renderer", true, muted(2, false)},
};

// A 16 x 16 picture in putimage's form: every colour in stripes.
std::vector<uint8_t> sprite() {
  std::vector<uint8_t> image = {15, 0, 15, 0};
  for (int y = 0; y < 16; ++y) {
    for (int b = 0; b < 4; ++b) image.push_back(static_cast<uint8_t>(0x1B + 0x11 * ((y + b) % 3)));
  }
  image.resize(gfx::imagesize(16, 16));
  return image;
}

void open_graphics() {
  int16_t driver = 1, mode = 0;
  gfx::initgraph(&driver, &mode, "");
}

// Something on every part of the screen, for the drawings to change.
void scene() {
  open_graphics();
  gfx::setfillstyle(1, 1);
  gfx::bar(10, 10, 240, 160);
  gfx::setcolor(2);
  gfx::outtextxy(250, 20, "SCORE");
  const std::vector<uint8_t> ship = sprite();
  gfx::putimage(100, 144, ship, gfx::kXorPut);
}

class WindowPresent : public ::testing::TestWithParam<Path> {
 protected:
  pc::SdlWindow window;
  SDL_Window* sdl_window = nullptr;
  int64_t now = 1'000'000'000;

  void SetUp() override {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    gfx::reset_graphics();
    pc::reset_services();
    ASSERT_TRUE(window.open(GetParam().config, GetParam().renderer, GetParam().renderer));
    ASSERT_EQ(window.uses_renderer(), GetParam().renderer);
    for (Uint32 id = 1; id < 64 && sdl_window == nullptr; ++id)
      sdl_window = SDL_GetWindowFromID(id);
    ASSERT_NE(sdl_window, nullptr);
  }

  void TearDown() override {
    window.close();
    gfx::reset_graphics();
    pc::reset_services();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  // One display refresh later, the window presents what is due.
  void refresh() {
    now += window.refresh_ns();
    window.present_if_due(now, now + 100'000'000);
  }

  // The window's pixels as the display was last given them: the
  // framebuffer's, or what the renderer drew.
  std::vector<uint32_t> window_pixels() {
    if (SDL_Renderer* r = SDL_GetRenderer(sdl_window)) {
      int w = 0, h = 0;
      EXPECT_EQ(SDL_GetRendererOutputSize(r, &w, &h), 0);
      std::vector<uint32_t> pixels(static_cast<std::size_t>(w) * h);
      EXPECT_EQ(SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), w * 4), 0)
          << SDL_GetError();
      return pixels;
    }
    SDL_Surface* s = SDL_GetWindowSurface(sdl_window);
    EXPECT_NE(s, nullptr);
    if (s == nullptr) return {};
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    std::vector<uint32_t> pixels(static_cast<std::size_t>(argb->w) * argb->h);
    for (int y = 0; y < argb->h; ++y) {
      std::memcpy(
          &pixels[static_cast<std::size_t>(y) * argb->w],
          static_cast<const uint8_t*>(argb->pixels) + static_cast<std::ptrdiff_t>(y) * argb->pitch,
          static_cast<std::size_t>(argb->w) * 4);
    }
    SDL_FreeSurface(argb);
    for (uint32_t& p : pixels) p |= 0xFF000000U;
    return pixels;
  }
};

// The shown screen's pixels now.
std::vector<uint8_t> shown_copy() {
  std::vector<uint8_t> text;
  const pc::ShownScreen s = pc::shown_screen(text);
  return {s.pixels, s.pixels + static_cast<std::ptrdiff_t>(s.width) * s.height};
}

// The rows in which two pictures of one screen differ.
uint64_t rows_differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int width) {
  uint64_t rows = 0;
  for (std::size_t at = 0; at < a.size(); at += static_cast<std::size_t>(width)) {
    rows += !std::equal(a.begin() + static_cast<std::ptrdiff_t>(at),
                        a.begin() + static_cast<std::ptrdiff_t>(at) + width,
                        b.begin() + static_cast<std::ptrdiff_t>(at));
  }
  return rows;
}

TEST_P(WindowPresent, NothingChangedPresentsNothing) {
  scene();
  refresh();
  ASSERT_EQ(window.sent().presents, 1U) << "the first picture";
  const uint64_t rows = window.sent().rows;
  for (int k = 0; k < 5; ++k) refresh();

  // Drawn again as it was: the screen's version grows, its pixels do not.
  const std::vector<uint8_t> ship = sprite();
  gfx::putimage(100, 50, ship, gfx::kXorPut);
  gfx::putimage(100, 50, ship, gfx::kXorPut);
  gfx::putpixel(5, 5, gfx::getpixel(5, 5));
  EXPECT_TRUE(window.screen_changed());
  refresh();
  EXPECT_FALSE(window.screen_changed()) << "taken in, so the host stops waking for it";
  // The window moved, the pointer came and went: nothing to draw again.
  for (const Uint8 event : {SDL_WINDOWEVENT_MOVED, SDL_WINDOWEVENT_ENTER, SDL_WINDOWEVENT_LEAVE}) {
    SDL_WindowEvent e{};
    e.event = event;
    window.window_event(e);
    refresh();
  }
  EXPECT_EQ(window.sent().presents, 1U);
  EXPECT_EQ(window.sent().rows, rows);

  // Shown again after being covered: all of it, once.
  SDL_WindowEvent exposed{};
  exposed.event = SDL_WINDOWEVENT_EXPOSED;
  window.window_event(exposed);
  refresh();
  refresh();
  EXPECT_EQ(window.sent().presents, 2U);
  EXPECT_EQ(window.sent().rows, 2 * rows);
}

TEST_P(WindowPresent, PresentsAtMostOnceARefresh) {
  scene();
  refresh();
  gfx::putpixel(1, 1, 3);
  window.present_if_due(now + window.refresh_ns() / 2, now + 100'000'000);
  EXPECT_EQ(window.sent().presents, 1U) << "half a refresh after the last";
  refresh();
  EXPECT_EQ(window.sent().presents, 2U);
}

// A drawing on the scene (or on the text screen), and the rows it changes.
struct Drawing {
  const char* name;
  std::function<void()> draw;
  bool text_screen = false;  // drawn on the text screen, graphics closed
};

const Drawing kDrawings[] = {
    {"OnePixel", [] { gfx::putpixel(5, 50, 2); }},
    {"Bar",
     [] {
       gfx::setfillstyle(1, 3);
       gfx::bar(20, 20, 40, 29);
     }},
    {"SteepLine",
     [] {
       gfx::setcolor(3);
       gfx::line(100, 40, 103, 120);
     }},
    {"LineMostlyOffTheScreen",
     [] {
       gfx::setcolor(2);
       gfx::line(-500, 190, 30, 199);
     }},
    {"SpriteMovedDownARow",
     [] {
       const std::vector<uint8_t> ship = sprite();
       gfx::putimage(100, 144, ship, gfx::kXorPut);
       gfx::putimage(100, 145, ship, gfx::kXorPut);
     }},
    {"SpriteDrawnAndWiped",
     [] {
       const std::vector<uint8_t> ship = sprite();
       gfx::putimage(60, 60, ship, gfx::kXorPut);
       gfx::putimage(60, 60, ship, gfx::kXorPut);
     }},
    {"TwoPlacesFarApart",
     [] {
       gfx::putpixel(300, 2, 3);
       gfx::putpixel(2, 198, 3);
     }},
    {"Text", [] { gfx::outtextxy(20, 100, "PARABENS !"); }},
    {"ScrolledUp", [] { gfx::scroll_up(8); }},
    {"Cleared", [] { gfx::cleardevice(); }},
    {"TextScreenLine", [] { pc::printf("\n Carregamento concluido"); }, true},
};

TEST_P(WindowPresent, OnlyTheChangedRowsAreSent) {
  for (const Drawing& d : kDrawings) {
    SCOPED_TRACE(d.name);
    gfx::reset_graphics();
    pc::reset_services();
    if (d.text_screen) {
      pc::printf("\n Aguarge o carregamento dos desenhos...");
    } else {
      scene();
    }
    refresh();
    const pc::SdlWindow::Sent before = window.sent();
    const std::vector<uint8_t> was = shown_copy();
    d.draw();
    const std::vector<uint8_t> is = shown_copy();
    const uint64_t want = rows_differing(was, is, d.text_screen ? pc::kTextWidth : gfx::kWidth);
    refresh();
    EXPECT_EQ(window.sent().rows - before.rows, want);
    EXPECT_EQ(window.sent().presents - before.presents, want > 0 ? 1U : 0U);
    EXPECT_EQ(want == 0, std::string(d.name) == "SpriteDrawnAndWiped") << "rows changed: " << want;
    EXPECT_LT(want, static_cast<uint64_t>(gfx::kHeight)) << "a part of the screen only";
  }
}

TEST_P(WindowPresent, ShowsTheSamePixelsAsAWholeRedraw) {
  pc::printf("Aperte qualquer tecla");
  refresh();
  scene();
  refresh();
  // Every drawing but those that change the whole screen, each presented.
  for (const Drawing& d : kDrawings) {
    if (d.text_screen || std::string(d.name) == "Cleared" || std::string(d.name) == "ScrolledUp")
      continue;
    d.draw();
    refresh();
  }
  // And the beam's flicker, pixel by pixel, a few pixels a present.
  for (int y = 190; y > 10; y -= 3) {
    gfx::putpixel(108 + y % 3, y, y % 4);
    gfx::putpixel(140, y - 1, 0);
    if (y % 9 == 0) refresh();
  }
  refresh();
  const uint64_t presents = window.sent().presents;
  const std::vector<uint32_t> step_by_step = window_pixels();
  window.device_reset();  // everything drawn and sent again
  refresh();
  ASSERT_EQ(window.sent().presents, presents + 1);
  const std::vector<uint32_t> whole = window_pixels();
  ASSERT_EQ(step_by_step.size(), whole.size());
  std::size_t differ = 0;
  for (std::size_t k = 0; k < whole.size(); ++k) differ += step_by_step[k] != whole[k];
  EXPECT_EQ(differ, 0U) << "of " << whole.size() << " window pixels";
}

INSTANTIATE_TEST_SUITE_P(Table, WindowPresent, ::testing::ValuesIn(kPaths),
                         [](const ::testing::TestParamInfo<Path>& p) {
                           return std::string(p.param.name);
                         });

}  // namespace
