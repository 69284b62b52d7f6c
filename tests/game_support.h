// Small fixtures for the game's tests: solid test pictures, text checks
// against the 8 x 8 face, and the generator's reference sequence.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/state.h"
#include "platform/gfx/gfx.h"
#include "platform/pc/pc.h"
#include "tests/support/harness.h"

namespace game_test {

// Image k of the sprite table becomes a 16 x 16 square of one colour.
inline void solid_sprite(int k, int colour) {
  uint8_t* image = velnox::draw + velnox::kImageBytes * k;
  std::memset(image, 0, velnox::kImageBytes);
  image[0] = 15;
  image[2] = 15;
  std::memset(image + 4, colour * 0x55, 64);
}

inline void solid_sprites(int colour) {
  for (int k = 0; k < 5; ++k) solid_sprite(k, colour);
}

// The first `count` numbers the generator gives after srand(seed).
inline std::vector<int> rand_sequence(unsigned seed, int count) {
  pc::srand(seed);
  std::vector<int> out;
  for (int k = 0; k < count; ++k) out.push_back(pc::rand());
  pc::srand(seed);
  return out;
}

// True when exactly `draws` numbers have been taken from the generator since
// `ref` was made: its next two numbers are ref[draws] and ref[draws + 1].
inline ::testing::AssertionResult drew(const std::vector<int>& ref, int draws) {
  const int a = pc::rand(), b = pc::rand();
  if (a == ref.at(static_cast<std::size_t>(draws)) &&
      b == ref.at(static_cast<std::size_t>(draws) + 1)) {
    return ::testing::AssertionSuccess();
  }
  for (std::size_t k = 0; k + 1 < ref.size(); ++k) {
    if (ref[k] == a && ref[k + 1] == b) {
      return ::testing::AssertionFailure() << draws << " draws expected, " << k << " made";
    }
  }
  return ::testing::AssertionFailure() << draws << " draws expected, the sequence is lost";
}

// True when the screen shows `text` in the 8 x 8 face with its top-left
// corner at (x, y): ink where a glyph has a pixel, paper elsewhere.
inline ::testing::AssertionResult shows_text(int x, int y, std::string_view text, int ink,
                                             int paper) {
  for (std::size_t c = 0; c < text.size(); ++c) {
    const uint8_t* rows = gfx::glyph8x8(static_cast<unsigned char>(text[c]));
    for (int row = 0; row < 8; ++row) {
      for (int col = 0; col < 8; ++col) {
        const bool set = (rows[row] >> (7 - col)) & 1;
        const int px = x + 8 * static_cast<int>(c) + col, py = y + row;
        const int want = set ? ink : paper;
        const int got = gfx::getpixel(px, py);
        if (got != want) {
          return ::testing::AssertionFailure()
                 << "\"" << text << "\" at (" << x << ", " << y << "): pixel (" << px << ", " << py
                 << ") is " << got << ", expected " << want;
        }
      }
    }
  }
  return ::testing::AssertionSuccess();
}

inline std::vector<uint8_t> screen_copy() {
  const uint8_t* s = gfx::screen();
  return std::vector<uint8_t>(s, s + gfx::kWidth * gfx::kHeight);
}

inline int pixel_of(const std::vector<uint8_t>& screen, int x, int y) {
  return screen[static_cast<std::size_t>(y * gfx::kWidth + x)];
}

// The verdict as the graphics layer draws it: centred on (125, 75), triplex
// at size 4, colour 2.
inline std::vector<uint8_t> verdict_alone(const char* text) {
  const std::vector<uint8_t> saved = screen_copy();
  gfx::textsettingstype ts{};
  gfx::gettextsettings(&ts);
  const int colour = gfx::getcolor();
  gfx::cleardevice();
  gfx::settextjustify(gfx::kCenterText, 1);
  gfx::settextstyle(gfx::kTriplexFont, 0, 4);
  gfx::setcolor(2);
  gfx::outtextxy(125, 75, text);
  const std::vector<uint8_t> out = screen_copy();
  // Put the screen and the settings back.
  for (int y = 0; y < gfx::kHeight; ++y) {
    for (int x = 0; x < gfx::kWidth; ++x) gfx::putpixel(x, y, pixel_of(saved, x, y));
  }
  gfx::settextstyle(ts.font, ts.direction, ts.charsize);
  gfx::settextjustify(ts.horiz, ts.vert);
  gfx::setcolor(colour);
  return out;
}

// Every pixel of the verdict drawn alone is colour 2 on the screen.
inline bool shows_verdict(const std::vector<uint8_t>& screen, const char* text) {
  const std::vector<uint8_t> alone = verdict_alone(text);
  int ink = 0;
  for (int y = 0; y < gfx::kHeight; ++y) {
    for (int x = 0; x < gfx::kWidth; ++x) {
      if (pixel_of(alone, x, y) != 2) continue;
      ++ink;
      if (pixel_of(screen, x, y) != 2) return false;
    }
  }
  return ink > 100;
}

// A headless PC with graphics open and a black screen.
class GameTest : public ::testing::Test {
 protected:
  void start(std::string_view script = "") {
    pc_.reset();
    pc_ = std::make_unique<velnox_test::Headless>(script);
    velnox_test::open_graphics();
  }
  void SetUp() override { start(); }
  void TearDown() override { pc_.reset(); }
  velnox_test::Headless& pc() { return *pc_; }

 private:
  std::unique_ptr<velnox_test::Headless> pc_;
};

}  // namespace game_test
