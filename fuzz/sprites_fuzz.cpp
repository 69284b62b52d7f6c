// The sprite file from any bytes: loaded as VELNOX.BMP through the text-mode
// read, then the five pictures drawn in copy, XOR and OR mode at places on
// the screen and across its edges. Each picture is drawn from a copy of
// exactly its 70 bytes, so a read beyond them is caught; the same draw from
// the table must give the same screen, and XOR twice must restore it.
// A second part reads the bytes with a request of any size into a buffer of
// exactly that size.
#include <array>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "game/state.h"
#include "platform/gfx/gfx.h"
#include "platform/pc/host.h"
#include "platform/pc/host_services.h"
#include "platform/pc/pc.h"
#include "platform/pc/services.h"
#include "screens/sprites.h"

namespace {

namespace vf = velnox_fuzz;

struct Place {
  int x, y;
};
constexpr Place kPlaces[] = {
    {0, 0},     {152, 144}, {304, 184}, {305, 184}, {303, 190}, {304, 199}, {319, 0},
    {0, 199},   {-1, 0},    {0, -1},    {-16, -16}, {319, 199}, {170, 162}, {INT_MAX, 0},
    {0, INT_MAX}, {INT_MIN, INT_MIN}, {-100000, 50}, {50, 100000},
};

using Screen = std::array<uint8_t, gfx::kWidth * gfx::kHeight>;

void take(Screen& s) { std::memcpy(s.data(), gfx::screen(), s.size()); }
bool same(const Screen& s) { return std::memcmp(s.data(), gfx::screen(), s.size()) == 0; }

// A background with pixels of every colour, so that each mode shows what it does.
void background() {
  gfx::cleardevice();
  for (int y = 0; y < gfx::kHeight; y += 3) gfx::putpixel((y * 7) % gfx::kWidth, y, y & 3);
}

void draw_everywhere() {
  static Screen before, once;
  int16_t driver = 1, mode = 0;
  gfx::initgraph(&driver, &mode, "");
  background();
  take(before);
  for (int k = 0; k < 5; ++k) {
    const uint8_t* in_table = velnox::draw + velnox::kImageBytes * k;
    // Exactly the picture's bytes on the heap: one byte more read is an error.
    auto* own = static_cast<uint8_t*>(std::malloc(velnox::kImageBytes));
    std::memcpy(own, in_table, velnox::kImageBytes);
    const std::span<const uint8_t> copy(own, velnox::kImageBytes);
    const std::span<const uint8_t> table(in_table, velnox::kImageBytes);
    for (int op = gfx::kCopyPut; op <= gfx::kOrPut; ++op) {
      for (const Place& p : kPlaces) {
        gfx::putimage(p.x, p.y, copy, op);
        take(once);
        if (op == gfx::kXorPut) {
          gfx::putimage(p.x, p.y, copy, op);
          vf::check(same(before), "XOR twice did not restore the screen");
        } else {
          background();
        }
        gfx::putimage(p.x, p.y, table, op);
        vf::check(same(once), "the table and the copy drew differently");
        background();
      }
    }
    std::free(own);
  }
  // Copy mode last, over everything: still four colours.
  for (int k = 0; k < 5; ++k)
    for (const Place& p : kPlaces)
      gfx::putimage(p.x, p.y, velnox::sprite(k), k % 3);
  const uint8_t* screen = gfx::screen();
  for (int i = 0; i < gfx::kWidth * gfx::kHeight; ++i) vf::check(screen[i] <= 3, "a pixel outside the four colours");
  gfx::closegraph();
}

// A read request of `count` bytes into a buffer of exactly that size.
void read_request(unsigned count) {
  const int handle = pc::open("VELNOX.BMP", 1);
  vf::check(handle != -1, "the file just written cannot be opened");
  auto* buf = static_cast<uint8_t*>(std::malloc(count == 0 ? 1 : count));
  const int got = pc::read(handle, buf, count);
  vf::check(got >= 0 && static_cast<unsigned>(got) <= count, "the read stored more than asked");
  // A second request goes on after the first, or gives nothing past the end mark.
  const int more = pc::read(handle, buf, count);
  vf::check(more >= 0 && static_cast<unsigned>(more) <= count, "the next read stored more than asked");
  pc::close(handle);
  std::free(buf);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::filesystem::current_path(vf::scratch());
  // Nothing but the fuzzed file can be found.
  setenv("VELNOX_DATA_DIR", (vf::scratch() / "none").c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  pc::reset_services();
  velnox::reset_state();
  vf::write_file("VELNOX.BMP", data, size);
  velnox::load_sprites();
  // A file without 13 and 26 gives its first 350 bytes exactly.
  if (size > 0 && std::memchr(data, 13, std::min<std::size_t>(size, 351)) == nullptr &&
      std::memchr(data, 26, std::min<std::size_t>(size, 350)) == nullptr) {
    const std::size_t n = std::min<std::size_t>(size, sizeof velnox::draw);
    vf::check(std::memcmp(velnox::draw, data, n) == 0, "plain bytes were not loaded as they are");
    for (std::size_t k = n; k < sizeof velnox::draw; ++k)
      vf::check(velnox::draw[k] == 0, "the table past a short file is not zero");
  }
  draw_everywhere();
  read_request(size > 0 ? data[0] * 3u : 0u);
  return 0;
}
