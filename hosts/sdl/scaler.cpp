// Frame layout and the nearest-then-linear CPU scaler.
#include "hosts/sdl/scaler.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx/gfx.h"

namespace pc {

ViewLayout layout_view(int out_w, int out_h, int src_w, int src_h, bool square_pixels) {
  const int aw = square_pixels ? gfx::kWidth : 4;
  const int ah = square_pixels ? gfx::kHeight : 3;
  out_w = std::max(1, out_w);
  out_h = std::max(1, out_h);
  ViewLayout v{};
  if (static_cast<int64_t>(out_w) * ah <= static_cast<int64_t>(out_h) * aw) {
    v.frame_w = out_w;
    v.frame_h = std::max(1, out_w * ah / aw);
  } else {
    v.frame_h = out_h;
    v.frame_w = std::max(1, out_h * aw / ah);
  }
  v.frame_x = (out_w - v.frame_w) / 2;
  v.frame_y = (out_h - v.frame_h) / 2;
  v.crisp_w = src_w * std::max(1, v.frame_w / src_w);
  v.crisp_h = src_h * std::max(1, v.frame_h / src_h);
  return v;
}

void Scaler::taps(int n_out, int n_src, int n_crisp, std::vector<Tap>& t, std::vector<int>& lo,
                  std::vector<int>& hi) {
  const int k = n_crisp / n_src;
  t.resize(static_cast<std::size_t>(n_out));
  lo.assign(static_cast<std::size_t>(n_src), n_out);
  hi.assign(static_cast<std::size_t>(n_src), -1);
  for (int i = 0; i < n_out; ++i) {
    // The output pixel's centre on the whole-multiple picture.
    double u = (i + 0.5) * n_crisp / n_out - 0.5;
    u = std::clamp(u, 0.0, static_cast<double>(n_crisp - 1));
    const int c0 = static_cast<int>(u);
    const int c1 = std::min(c0 + 1, n_crisp - 1);
    Tap tap{c0 / k, c1 / k, 0};
    if (tap.a != tap.b) tap.w = static_cast<int>(std::lround((u - c0) * 256.0));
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

uint32_t mix(uint32_t p, uint32_t q, int w) {
  if (w == 0 || p == q) return p;
  uint32_t r = 0xFF000000U;
  for (int shift = 0; shift < 24; shift += 8) {
    const int a = static_cast<int>((p >> shift) & 0xFF);
    const int b = static_cast<int>((q >> shift) & 0xFF);
    r |= static_cast<uint32_t>((a * (256 - w) + b * w + 128) >> 8) << shift;
  }
  return r;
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
  if (ox1 < ox0 || oy1 < oy0) return {0, 0, 0, 0};

  for (int oy = oy0; oy <= oy1; ++oy) {
    const Tap& ty = ty_[static_cast<std::size_t>(oy)];
    const uint8_t* ra = src + static_cast<std::ptrdiff_t>(ty.a) * src_w_;
    const uint8_t* rb = src + static_cast<std::ptrdiff_t>(ty.b) * src_w_;
    uint32_t* row = out + static_cast<std::ptrdiff_t>(view_.frame_y + oy) * pitch + view_.frame_x;
    for (int ox = ox0; ox <= ox1; ++ox) {
      const Tap& tx = tx_[static_cast<std::size_t>(ox)];
      const uint32_t top = mix(palette[ra[tx.a] & 3], palette[ra[tx.b] & 3], tx.w);
      if (ty.w == 0) {
        row[ox] = top;
      } else {
        row[ox] = mix(top, mix(palette[rb[tx.a] & 3], palette[rb[tx.b] & 3], tx.w), ty.w);
      }
    }
  }
  return {view_.frame_x + ox0, view_.frame_y + oy0, ox1 - ox0 + 1, oy1 - oy0 + 1};
}

}  // namespace pc
