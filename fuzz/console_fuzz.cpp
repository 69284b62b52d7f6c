// Console output of any bytes, in text mode and on the graphics screen:
// escape sequences, control characters and bytes above 127 included. Then a
// line typed from the same bytes into a buffer of exactly its size. The
// cursor must stay inside the grid in force and the screen in four colours.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/gfx/gfx.h"
#include "platform/pc/host.h"
#include "platform/pc/host_services.h"
#include "platform/pc/pc.h"
#include "platform/pc/services.h"

namespace {

namespace vf = velnox_fuzz;

// Keys from the fuzzed bytes; none left ends the run, as a closed window does.
class KeyHost final : public pc::Host {
 public:
  std::deque<uint8_t> keys;
  int64_t now_ms() override { return ms_; }
  void wait(unsigned ms) override { ms_ += ms; }
  void wait_for_key() override {
    if (keys.empty()) pc::exit(0);
    const uint8_t a = keys.front();
    keys.pop_front();
    pc::keyboard_push(a, static_cast<uint8_t>(a ^ 0x5A));
  }
  uint8_t flags() override { return 0; }
  int64_t clock_seconds() override { return 0; }
  void speaker(unsigned) override {}

 private:
  int64_t ms_ = 0;
};

void check_cursor(int cols, int rows) {
  const pc::CursorPos at = pc::console_cursor();
  vf::check(at.row >= 0 && at.row < rows && at.col >= 0 && at.col < cols,
            "the cursor left the grid");
}

// The bytes as printf calls: each piece up to a zero byte is one call. On
// the graphics screen the bytes stop after 40 line ends or 1,200 bytes (30
// rows of 40): more would only draw and scroll again, the same way.
void print_all(const uint8_t* data, std::size_t size, int line_ends = -1) {
  std::string piece;
  for (std::size_t k = 0; k <= size; ++k) {
    if (k < size && data[k] == '\n' && line_ends >= 0 && line_ends-- == 0) size = k;
    if (k == size || data[k] == 0) {
      pc::printf(piece.c_str());
      piece.clear();
    } else {
      piece.push_back(static_cast<char>(data[k]));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  KeyHost host;
  pc::set_host(&host);
  pc::reset_services();
  gfx::reset_graphics();

  print_all(data, size);
  check_cursor(pc::kTextCols, pc::kTextRows);
  static std::vector<uint8_t> text_screen(static_cast<std::size_t>(pc::kTextCols) * 8 *
                                          pc::kTextRows * 8);
  pc::render_text_screen(text_screen.data());
  vf::check(vf::none_above(text_screen.data(), text_screen.size(), 1),
            "a text screen pixel beyond its two colours");

  int16_t driver = 1, mode = 0;
  gfx::initgraph(&driver, &mode, "");
  print_all(data, std::min<std::size_t>(size, 1200), 40);
  check_cursor(40, 25);
  vf::check(vf::none_above(gfx::screen(), std::size_t{gfx::kWidth} * gfx::kHeight, 3),
            "a pixel outside the four colours");

  // A typed line into a buffer of exactly the size given, 0 to 63 bytes.
  const std::size_t room = size > 0 ? data[0] % 64 : 0;
  for (std::size_t k = 1; k < size; ++k) host.keys.push_back(data[k]);
  host.keys.push_back(13);
  auto* buf = static_cast<char*>(std::malloc(room == 0 ? 1 : room));
  try {
    pc::gets(buf, room);
  } catch (const pc::ExitRequest&) {
    vf::fail("the line was not ended by its Enter");
  }
  if (room > 0) {
    const std::size_t n = std::string(buf, room).find('\0');
    vf::check(n != std::string::npos && n < room, "the line has no zero byte in its buffer");
    for (std::size_t k = 0; k < n; ++k)
      vf::check(buf[k] >= 32 && buf[k] <= 126, "a typed character outside printable 7-bit text");
  }
  std::free(buf);
  check_cursor(40, 25);
  gfx::closegraph();
  pc::set_host(nullptr);
  return 0;
}
