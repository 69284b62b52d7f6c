// The CPU scaler against the picture it is meant to give, worked out pixel by
// pixel from its rule (nearest neighbour to a whole multiple, then one linear
// step to the frame, channels rounded), in every kind of frame; and a part
// drawn again after a change giving the same pixels as the whole drawn anew.
#include "hosts/sdl/scaler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kPalette[4] = {0xFF000000U, 0xFF55FFFFU, 0xFFFF55FFU, 0xFFFFFFFFU};

// One output pixel along an axis, from the rule: the source pixels the
// centre falls between on the whole-multiple picture, and the second's weight.
struct Tap {
  int a, b, w;
};
Tap tap(int i, int n_out, int n_src, int n_crisp) {
  const int k = n_crisp / n_src;
  double u = (i + 0.5) * n_crisp / n_out - 0.5;
  u = std::clamp(u, 0.0, static_cast<double>(n_crisp - 1));
  const int c0 = static_cast<int>(u);
  const int c1 = std::min(c0 + 1, n_crisp - 1);
  Tap t{c0 / k, c1 / k, 0};
  if (t.a != t.b) t.w = static_cast<int>(std::lround((u - c0) * 256.0));
  return t;
}
uint32_t mix(uint32_t p, uint32_t q, int w) {
  uint32_t r = 0xFF000000U;
  for (int shift = 0; shift < 24; shift += 8) {
    const int a = static_cast<int>((p >> shift) & 0xFF);
    const int b = static_cast<int>((q >> shift) & 0xFF);
    r |= static_cast<uint32_t>((a * (256 - w) + b * w + 128) >> 8) << shift;
  }
  return r;
}

struct Frame {
  const char* name;
  int out_w, out_h, src_w, src_h;
  bool square;
};

class ScalerFrames : public ::testing::TestWithParam<Frame> {
 protected:
  std::vector<uint8_t> src;
  std::vector<uint32_t> out;
  pc::Scaler scaler;

  void SetUp() override {
    const Frame& f = GetParam();
    src.resize(static_cast<std::size_t>(f.src_w) * static_cast<std::size_t>(f.src_h));
    fill(0);
    out.assign(static_cast<std::size_t>(f.out_w) * static_cast<std::size_t>(f.out_h), 0);
    scaler.configure(f.out_w, f.out_h, f.src_w, f.src_h, f.square);
  }
  // A picture with runs of one colour and single pixels, different per seed.
  void fill(int seed) {
    const int w = GetParam().src_w;
    for (std::size_t k = 0; k < src.size(); ++k) {
      const int x = static_cast<int>(k) % w, y = static_cast<int>(k) / w;
      src[k] = static_cast<uint8_t>(((x / 3 + y / 2) * (seed + 1) + (x * y % 7 == 0)) % 4);
    }
  }
  void draw(int x0, int y0, int x1, int y1) {
    scaler.draw(src.data(), kPalette, out.data(), GetParam().out_w, x0, y0, x1, y1);
  }
  // The frame's pixel (x, y) as the rule gives it.
  uint32_t expected(int x, int y) const {
    const Frame& f = GetParam();
    const pc::ViewLayout& v = scaler.layout();
    const Tap tx = tap(x, v.frame_w, f.src_w, v.crisp_w);
    const Tap ty = tap(y, v.frame_h, f.src_h, v.crisp_h);
    auto at = [&](int sx, int sy) {
      return kPalette[src[static_cast<std::size_t>(sy * f.src_w + sx)] & 3];
    };
    const uint32_t top = mix(at(tx.a, ty.a), at(tx.b, ty.a), tx.w);
    const uint32_t bottom = mix(at(tx.a, ty.b), at(tx.b, ty.b), tx.w);
    return mix(top, bottom, ty.w);
  }
  // Every pixel of the frame against the rule; the first that differs.
  std::string differs() const {
    const Frame& f = GetParam();
    const pc::ViewLayout& v = scaler.layout();
    for (int y = 0; y < v.frame_h; ++y) {
      for (int x = 0; x < v.frame_w; ++x) {
        const uint32_t got =
            out[static_cast<std::size_t>((v.frame_y + y) * f.out_w + v.frame_x + x)];
        if (got != expected(x, y)) return "at " + std::to_string(x) + "," + std::to_string(y);
      }
    }
    return "";
  }
};

TEST_P(ScalerFrames, EveryPixelIsTheRulesOwn) {
  const Frame& f = GetParam();
  draw(0, 0, f.src_w - 1, f.src_h - 1);
  EXPECT_EQ(differs(), "");
}

TEST_P(ScalerFrames, APartDrawnAfterAChangeMatchesTheWholeDrawnAnew) {
  const Frame& f = GetParam();
  draw(0, 0, f.src_w - 1, f.src_h - 1);
  // A changed block, a single row and a single column, drawn alone.
  struct Part {
    int x0, y0, x1, y1;
  };
  const Part parts[] = {{f.src_w / 3, f.src_h / 4, f.src_w / 2, f.src_h / 2},
                        {0, f.src_h - 1, f.src_w - 1, f.src_h - 1},
                        {f.src_w - 1, 0, f.src_w - 1, f.src_h - 1}};
  int seed = 1;
  for (const Part& p : parts) {
    SCOPED_TRACE(std::to_string(p.x0) + "," + std::to_string(p.y0));
    const std::vector<uint8_t> before = src;
    fill(seed++);
    // Only the part changes; the rest stays as drawn.
    for (int y = 0; y < f.src_h; ++y) {
      for (int x = 0; x < f.src_w; ++x) {
        if (x < p.x0 || x > p.x1 || y < p.y0 || y > p.y1) {
          src[static_cast<std::size_t>(y * f.src_w + x)] =
              before[static_cast<std::size_t>(y * f.src_w + x)];
        }
      }
    }
    draw(p.x0, p.y0, p.x1, p.y1);
    EXPECT_EQ(differs(), "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScalerFrames,
    ::testing::Values(Frame{"WholeMultipleSquare", 960, 600, 320, 200, true},
                      Frame{"FourByThree960", 960, 720, 320, 200, false},
                      Frame{"FourByThreeWideWindow", 1280, 720, 320, 200, false},
                      Frame{"FourByThreeUneven", 1000, 777, 320, 200, false},
                      Frame{"TextScreen", 1280, 960, 640, 200, false},
                      Frame{"SmallerThanTheScreen", 200, 150, 320, 200, false}),
    [](const ::testing::TestParamInfo<Frame>& p) { return std::string(p.param.name); });

}  // namespace
