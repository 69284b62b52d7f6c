// The sprite file from any bytes, handed to the file service from memory and
// loaded as VELNOX.BMP through the text-mode read. Then pictures from the
// table drawn in copy, XOR and OR mode (and an unknown mode), at places and
// with byte counts that the input's last bytes choose, on the screen and
// across its edges. Each draw is from a copy of exactly the bytes chosen, so
// a read beyond them is caught; the same draw from the table must give the
// same pixels, XOR twice must restore them, and nothing outside the picture's
// rectangle may change. Only that rectangle is compared after each draw; the
// whole screen once, at the end. A second part reads the bytes with a
// request of any size into a buffer of exactly that size.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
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
#include "platform/pc/host_services.h"
#include "platform/pc/pc.h"
#include "screens/sprites.h"

namespace {

namespace vf = velnox_fuzz;

struct Place {
  int x, y;
};
// The edges and far beyond them.
constexpr Place kPlaces[] = {
    {0, 0},        {152, 144},   {304, 184},   {305, 184},
    {303, 190},    {304, 199},   {319, 0},     {0, 199},
    {-1, 0},       {0, -1},      {-16, -16},   {319, 199},
    {170, 162},    {INT_MAX, 0}, {0, INT_MAX}, {INT_MIN, INT_MIN},
    {-100000, 50}, {50, 100000},
};

constexpr std::size_t kScreenBytes = std::size_t{gfx::kWidth} * gfx::kHeight;

// The screen every input starts on: pixels of every colour, so that each
// mode shows what it does.
void background() {
  for (int y = 0; y < gfx::kHeight; ++y) {
    gfx::setfillstyle(1, (y / 3) % 4);
    gfx::bar(0, y, gfx::kWidth - 1, y);
  }
  for (int x = 0; x < gfx::kWidth; x += 5) {
    gfx::setcolor(x % 4);
    gfx::line(x, 0, x + 40, gfx::kHeight - 1);
  }
}

// The pixels a picture may change: the columns and rows it covers, when it
// is drawn at all (not left of or above the screen, not past column 319),
// rows cut at the screen's bottom and at the last whole row of the bytes.
struct Rect {
  int left = 0, top = 0, width = 0, height = 0;
};

Rect covered(std::span<const uint8_t> image, int x, int y, int op) {
  if (image.size() < 4 || op < gfx::kCopyPut || op > gfx::kOrPut) return {};
  const long long w = (image[0] | image[1] << 8) + 1LL;
  const long long h = (image[2] | image[3] << 8) + 1LL;
  if (x < 0 || y < 0 || x + w > gfx::kWidth) return {};
  const long long rows_given = static_cast<long long>(image.size() - 4) / ((w + 7) / 8 * 2);
  const long long rows = std::min({h, rows_given, static_cast<long long>(gfx::kHeight - y)});
  if (rows <= 0) return {};
  return {x, y, static_cast<int>(w), static_cast<int>(rows)};
}

// The rectangle's pixels, row after row.
void take(const Rect& r, std::vector<uint8_t>& out) {
  out.resize(static_cast<std::size_t>(r.width) * r.height);
  for (int k = 0; k < r.height; ++k)
    std::memcpy(out.data() + static_cast<std::size_t>(k) * r.width,
                gfx::screen() + static_cast<std::size_t>(r.top + k) * gfx::kWidth + r.left,
                static_cast<std::size_t>(r.width));
}

bool same(const Rect& r, const std::vector<uint8_t>& pixels) {
  for (int k = 0; k < r.height; ++k)
    if (std::memcmp(pixels.data() + static_cast<std::size_t>(k) * r.width,
                    gfx::screen() + static_cast<std::size_t>(r.top + k) * gfx::kWidth + r.left,
                    static_cast<std::size_t>(r.width)) != 0)
      return false;
  return true;
}

void put_back(const Rect& r, const std::vector<uint8_t>& pixels) {
  for (int k = 0; k < r.height; ++k)
    for (int i = 0; i < r.width; ++i)
      gfx::putpixel(r.left + i, r.top + k, pixels[static_cast<std::size_t>(k) * r.width + i]);
}

// Undoes a draw: XOR draws the same again, the other modes get their pixels back.
void undo(std::span<const uint8_t> image, int x, int y, int op, const Rect& r,
          const std::vector<uint8_t>& before) {
  if (op == gfx::kXorPut)
    gfx::putimage(x, y, image, op);
  else
    put_back(r, before);
}

Place choose_place(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0:
      return kPlaces[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kPlaces) - 1)];
    case 1: {  // the screen and a little around it
      const int x = in.ConsumeIntegralInRange(-20, gfx::kWidth + 20);
      return {x, in.ConsumeIntegralInRange(-20, gfx::kHeight + 20)};
    }
    case 2: {  // against the right and bottom edges
      const int x = gfx::kWidth - 24 + in.ConsumeIntegralInRange(0, 24);
      return {x, gfx::kHeight - 24 + in.ConsumeIntegralInRange(0, 24)};
    }
    default: {
      const int x = in.ConsumeIntegral<int>();
      return {x, in.ConsumeIntegral<int>()};
    }
  }
}

// One picture of the table, or the bytes from its start on (to the table's
// end at most), drawn and checked.
void draw_checked(FuzzedDataProvider& in) {
  static std::vector<uint8_t> before, once;
  const int k = in.ConsumeIntegralInRange(0, 4);
  const std::size_t start = static_cast<std::size_t>(velnox::kImageBytes) * k;
  const std::size_t count =
      in.ConsumeBool() ? velnox::kImageBytes
                       : in.ConsumeIntegralInRange<std::size_t>(0, sizeof velnox::draw - start);
  const int op = in.ConsumeIntegralInRange(gfx::kCopyPut - 1, gfx::kOrPut + 1);
  const Place p = choose_place(in);

  const std::span<const uint8_t> table =
      count == velnox::kImageBytes ? velnox::sprite(k)
                                   : std::span<const uint8_t>(velnox::draw + start, count);
  // Exactly the chosen bytes on the heap: one byte more read is an error.
  auto* own = static_cast<uint8_t*>(std::malloc(count == 0 ? 1 : count));
  if (count > 0) std::memcpy(own, table.data(), count);
  const std::span<const uint8_t> copy(own, count);

  const Rect r = covered(copy, p.x, p.y, op);
  take(r, before);
  gfx::putimage(p.x, p.y, copy, op);
  take(r, once);
  vf::check(vf::none_above(once.data(), once.size(), 3), "a pixel outside the four colours");
  if (op == gfx::kXorPut) {
    gfx::putimage(p.x, p.y, copy, op);
    vf::check(same(r, before), "XOR twice did not restore the screen");
  } else {
    put_back(r, before);
  }
  gfx::putimage(p.x, p.y, table, op);
  vf::check(same(r, once), "the table and the copy drew differently");
  undo(table, p.x, p.y, op, r, before);
  std::free(own);
}

// A read request of `count` bytes into a buffer of exactly that size.
void read_request(unsigned count) {
  const int handle = pc::open("VELNOX.BMP", 1);
  vf::check(handle != -1, "the file held in memory cannot be opened");
  auto* buf = static_cast<uint8_t*>(std::malloc(count == 0 ? 1 : count));
  const int got = pc::read(handle, buf, count);
  vf::check(got >= 0 && static_cast<unsigned>(got) <= count, "the read stored more than asked");
  // A second request goes on after the first, or gives nothing past the end mark.
  const int more = pc::read(handle, buf, count);
  vf::check(more >= 0 && static_cast<unsigned>(more) <= count,
            "the next read stored more than asked");
  pc::close(handle);
  std::free(buf);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  pc::reset_services();
  velnox::reset_state();
  pc::set_memory_file("VELNOX.BMP", {data, size});
  velnox::load_sprites();
  // A file without 13 and 26 gives its first 350 bytes exactly.
  if (size > 0 && std::memchr(data, 13, std::min<std::size_t>(size, 351)) == nullptr &&
      std::memchr(data, 26, std::min<std::size_t>(size, 350)) == nullptr) {
    const std::size_t n = std::min<std::size_t>(size, sizeof velnox::draw);
    vf::check(std::memcmp(velnox::draw, data, n) == 0, "plain bytes were not loaded as they are");
    for (std::size_t k = n; k < sizeof velnox::draw; ++k)
      vf::check(velnox::draw[k] == 0, "the table past a short file is not zero");
  }

  static std::array<uint8_t, kScreenBytes> start;
  static bool drawn = false;
  int16_t driver = 1, mode = 0;
  gfx::initgraph(&driver, &mode, "");
  background();
  if (!drawn) {
    std::memcpy(start.data(), gfx::screen(), kScreenBytes);
    drawn = true;
  }
  // The draws: their count, pictures, byte counts, modes and places come
  // from the input's last bytes (the first ones are the table).
  FuzzedDataProvider in(data, size);
  const int draws = in.ConsumeIntegralInRange(1, 32);
  for (int k = 0; k < draws; ++k) draw_checked(in);
  vf::check(std::memcmp(start.data(), gfx::screen(), kScreenBytes) == 0,
            "a draw changed pixels outside its picture");
  gfx::closegraph();

  read_request(size > 0 ? data[0] * 3u : 0u);
  return 0;
}
