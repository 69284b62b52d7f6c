// Frame layout and the nearest-then-linear CPU scaler.
#include "hosts/sdl/scaler.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx/gfx.h"

namespace pc {

// Fits a small indexed screen into a window and scales it there on the CPU. layout_view finds the
// centred frame and the whole-multiple size. configure keeps these and has taps work out, for each
// axis, which source pixels an output pixel reads, and in reverse which output span a source pixel
// touches. draw uses the spans to find the output rectangle and the taps to fill it, so configure
// must come first and again after a change of size. draw also writes the shared lines_, so one
// Scaler cannot run two draws at once.
ViewLayout layout_view(int out_w, int out_h, int src_w, int src_h, bool square_pixels) {
  const int aw = square_pixels ? gfx::kWidth : 4;
  const int ah = square_pixels ? gfx::kHeight : 3;
  out_w = std::max(1, out_w);
  out_h = std::max(1, out_h);
  ViewLayout v{};
  // Compares the two shapes by cross-multiplying, in 64 bits against overflow. At 1920 x 1080 and
  // 4:3, 5760 exceeds 4320, so the height decides: the frame is 1440 x 1080 with 240 pixels of
  // border on each side.
  if (static_cast<int64_t>(out_w) * ah <= static_cast<int64_t>(out_h) * aw) {
    v.frame_w = out_w;
    v.frame_h = std::max(1, out_w * ah / aw);
  } else {
    v.frame_h = out_h;
    v.frame_w = std::max(1, out_h * aw / ah);
  }
  v.frame_x = (out_w - v.frame_w) / 2;
  v.frame_y = (out_h - v.frame_h) / 2;
  // A 1440 x 1080 frame for a 320 x 200 source gives 1280 x 1000, four times across and five times
  // down. The factor stays at least 1 when the frame is smaller than the source.
  v.crisp_w = src_w * std::max(1, v.frame_w / src_w);
  v.crisp_h = src_h * std::max(1, v.frame_h / src_h);
  return v;
}

void Scaler::taps(int n_out, int n_src, int n_crisp, std::vector<Tap>& t, std::vector<int>& lo,
                  std::vector<int>& hi) {
  const int k = n_crisp / n_src;
  t.resize(static_cast<std::size_t>(n_out));
  // An empty span, lo above hi, is the starting point that the min and max below narrow down to
  // real output pixels.
  lo.assign(static_cast<std::size_t>(n_src), n_out);
  hi.assign(static_cast<std::size_t>(n_src), -1);
  for (int i = 0; i < n_out; ++i) {
    // The output pixel's centre on the whole-multiple picture.
    double u = (i + 0.5) * n_crisp / n_out - 0.5;
    u = std::clamp(u, 0.0, static_cast<double>(n_crisp - 1));
    const int c0 = static_cast<int>(u);
    const int c1 = std::min(c0 + 1, n_crisp - 1);
    Tap tap{c0 / k, c1 / k, 0};
    // Only an output pixel that straddles two source pixels is mixed. From 1280 to 1440 with k =
    // 4, pixel 4 lies at u = 3.5, between crisp pixels 3 and 4, so it reads sources 0 and 1 with
    // weight 128.
    if (tap.a != tap.b) tap.w = static_cast<int>(std::lround((u - c0) * 256.0));
    // A weight rounded to 0 drops the second source, so that source's span does not take in a
    // pixel it has no part in.
    if (tap.w == 0) tap.b = tap.a;
    t[static_cast<std::size_t>(i)] = tap;
    for (int s : {tap.a, tap.b}) {
      lo[static_cast<std::size_t>(s)] = std::min(lo[static_cast<std::size_t>(s)], i);
      hi[static_cast<std::size_t>(s)] = std::max(hi[static_cast<std::size_t>(s)], i);
    }
  }
}

void Scaler::configure(int out_w, int out_h, int src_w, int src_h, bool square_pixels) {
  view_ = layout_view(out_w, out_h, src_w, src_h, square_pixels);
  out_w_ = out_w;
  out_h_ = out_h;
  src_w_ = src_w;
  src_h_ = src_h;
  taps(view_.frame_w, src_w, view_.crisp_w, tx_, lo_x_, hi_x_);
  taps(view_.frame_h, src_h, view_.crisp_h, ty_, lo_y_, hi_y_);
}

namespace {

// p and q mixed, q weighing w of 256: red and blue at once, then green.
uint32_t mix(uint32_t p, uint32_t q, int w) {
  if (w == 0 || p == q) return p;
  const auto wq = static_cast<uint32_t>(w), wp = 256U - wq;
  // Red and blue have eight clear bits above each of them, so a product with a weight of up to 256
  // cannot spill into the other. The added constants round: 0 and 255 at weight 128 give 128.
  const uint32_t rb = (((p & 0xFF00FFU) * wp + (q & 0xFF00FFU) * wq + 0x800080U) >> 8) & 0xFF00FFU;
  const uint32_t g = (((p & 0xFF00U) * wp + (q & 0xFF00U) * wq + 0x8000U) >> 8) & 0xFF00U;
  return 0xFF000000U | rb | g;
}

}  // namespace

PixelRect Scaler::draw(const uint8_t* src, const uint32_t* palette, uint32_t* out, int pitch,
                       int x0, int y0, int x1, int y1) const {
  x0 = std::clamp(x0, 0, src_w_ - 1);
  x1 = std::clamp(x1, 0, src_w_ - 1);
  y0 = std::clamp(y0, 0, src_h_ - 1);
  y1 = std::clamp(y1, 0, src_h_ - 1);
  // Every source pixel has an output span unless the frame is smaller than
  // the source; widen to the nearest that has one.
  int ox0 = view_.frame_w, ox1 = -1, oy0 = view_.frame_h, oy1 = -1;
  for (int x = x0; x <= x1; ++x) {
    ox0 = std::min(ox0, lo_x_[static_cast<std::size_t>(x)]);
    ox1 = std::max(ox1, hi_x_[static_cast<std::size_t>(x)]);
  }
  for (int y = y0; y <= y1; ++y) {
    oy0 = std::min(oy0, lo_y_[static_cast<std::size_t>(y)]);
    oy1 = std::max(oy1, hi_y_[static_cast<std::size_t>(y)]);
  }
  // A range with x1 below x0 or y1 below y0 leaves the starting values in place, so nothing is
  // drawn and the rectangle is empty.
  if (ox1 < ox0 || oy1 < oy0) return {0, 0, 0, 0};

  // Each source row is scaled across once into a line of its own; an
  // output row is then such a line, or two of them mixed.
  const std::size_t width = static_cast<std::size_t>(ox1 - ox0 + 1);
  // Lines left from an earlier draw may come from other pixels, colours or columns, so their row
  // numbers must not match again.
  for (Line& l : lines_) {
    l.row = -1;
    l.pixels.resize(width);
  }
  std::size_t older = 0;  // the line used least lately
  // The line not returned last is the one overwritten, so `top` stays valid while `bottom` is
  // fetched. Going from rows 4 and 5 to rows 5 and 6, row 5 is found and row 6 replaces row 4.
  auto line = [&](int y) -> const uint32_t* {
    for (std::size_t k = 0; k < 2; ++k) {
      if (lines_[k].row != y) continue;
      older = k ^ 1U;
      return lines_[k].pixels.data();
    }
    Line& l = lines_[older];
    older ^= 1U;
    l.row = y;
    const uint8_t* in = src + static_cast<std::ptrdiff_t>(y) * src_w_;
    uint32_t* to = l.pixels.data();
    for (int ox = ox0; ox <= ox1; ++ox) {
      const Tap& t = tx_[static_cast<std::size_t>(ox)];
      *to++ = mix(palette[in[t.a] & 3], palette[in[t.b] & 3], t.w);
    }
    return l.pixels.data();
  };
  for (int oy = oy0; oy <= oy1; ++oy) {
    const Tap& ty = ty_[static_cast<std::size_t>(oy)];
    uint32_t* row =
        out + static_cast<std::ptrdiff_t>(view_.frame_y + oy) * pitch + view_.frame_x + ox0;
    const uint32_t* top = line(ty.a);
    if (ty.w == 0) {
      std::copy(top, top + width, row);
      continue;
    }
    const uint32_t* bottom = line(ty.b);
    for (std::size_t k = 0; k < width; ++k) row[k] = mix(top[k], bottom[k], ty.w);
  }
  return {view_.frame_x + ox0, view_.frame_y + oy0, ox1 - ox0 + 1, oy1 - oy0 + 1};
}

}  // namespace pc
