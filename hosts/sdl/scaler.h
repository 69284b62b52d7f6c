// Showing a small indexed screen in a large window: where the frame goes,
// and a CPU scaler for hosts that draw into the window's framebuffer. The
// picture is scaled by nearest neighbour to a whole multiple, then by one
// smooth (linear) step to the frame, so pixels stay crisp at any size.
#pragma once

#include <cstdint>
#include <vector>

namespace pc {

// Where a screen of src_w x src_h pixels is shown in an output of
// out_w x out_h: the frame (4:3, or the 320 x 200 screen's own 16:10 with
// square pixels) centred with black borders, and the whole-multiple size it
// is first scaled to by nearest neighbour. When that size differs from the
// frame, one smooth step scales it on to the frame.
struct ViewLayout {
  int frame_x, frame_y, frame_w, frame_h;
  int crisp_w, crisp_h;
  bool smooth_step() const { return crisp_w != frame_w || crisp_h != frame_h; }
};
ViewLayout layout_view(int out_w, int out_h, int src_w, int src_h, bool square_pixels);

struct PixelRect {
  int x, y, w, h;
};

class Scaler {
 public:
  void configure(int out_w, int out_h, int src_w, int src_h, bool square_pixels);
  const ViewLayout& layout() const { return view_; }
  int out_w() const { return out_w_; }
  int out_h() const { return out_h_; }
  int src_w() const { return src_w_; }
  int src_h() const { return src_h_; }

  // Draws the part of the frame that shows source pixels [x0, x1] x [y0, y1]
  // (inclusive) into `out` (out_w x out_h pixels, `pitch` pixels a row) as
  // 0xAARRGGBB, colours from `palette` (four entries) by index; gives the
  // output rectangle drawn.
  PixelRect draw(const uint8_t* src, const uint32_t* palette, uint32_t* out, int pitch, int x0,
                 int y0, int x1, int y1) const;

 private:
  // One output pixel along an axis: the two source pixels its linear step
  // reads and the weight of the second, 0..256 (0 when both are the same).
  struct Tap {
    int a, b, w;
  };
  static void taps(int n_out, int n_src, int n_crisp, std::vector<Tap>& t, std::vector<int>& lo,
                   std::vector<int>& hi);

  // A source row scaled across, for the rows of one draw.
  struct Line {
    int row = -1;
    std::vector<uint32_t> pixels;
  };

  ViewLayout view_{};
  int out_w_ = 0, out_h_ = 0, src_w_ = 0, src_h_ = 0;
  std::vector<Tap> tx_, ty_;
  std::vector<int> lo_x_, hi_x_, lo_y_, hi_y_;  // output span showing each source pixel
  mutable Line lines_[2];                       // the two source rows an output row reads
};

}  // namespace pc
