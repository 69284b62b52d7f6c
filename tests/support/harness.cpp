// The headless PC for tests, over the headless host.
#include "tests/support/harness.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <stdexcept>

#include "app/script.h"
#include "game/state.h"
#include "hosts/headless/host_headless.h"
#include "platform/gfx/gfx.h"
#include "platform/pc/host.h"
#include "platform/pc/host_services.h"
#include "platform/pc/keys.h"
#include "platform/pc/pc.h"
#include "platform/pc/services.h"

namespace velnox_test {
namespace {

// One headless PC at a time, as there is one set of PC services.
std::unique_ptr<pc::HeadlessHost> current;
// Kept outside the function because speaker() returns a reference to it; the next call clears and
// refills it, so copy the list to compare two points in time.
std::vector<SpeakerChange> speaker_view;

pc::HeadlessHost& the_host() {
  if (!current) throw std::logic_error("no velnox_test::Headless is alive");
  return *current;
}

}  // namespace

Headless::Headless(std::string_view script) {
  if (current) throw std::logic_error("only one velnox_test::Headless may be alive at a time");
  pc::Script parsed;
  std::string error;
  // A bad script throws here, before the host, graphics or game state is touched.
  if (!pc::parse_script(script, parsed, error))
    throw std::invalid_argument("test script: " + error);
  pc::set_host(nullptr);
  gfx::reset_graphics();
  pc::reset_services();
  velnox::reset_state();
  pc::HeadlessConfig config;
  config.echo_stdout = false;
  config.notes = false;
  config.keep_speaker_calls = true;
  current = std::make_unique<pc::HeadlessHost>(std::move(parsed), std::move(config));
  pc::set_host(current.get());
}

Headless::~Headless() {
  // Detached before the host is destroyed, so the services never hold a pointer to a dead one.
  pc::set_host(nullptr);
  current.reset();
  gfx::closegraph();
}

int Headless::run(const std::function<void()>& f) {
  try {
    f();
  } catch (const pc::ExitRequest& request) {
    return request.status;
  }
  // Tells a normal return from an exit with status 0, which is also what running out of keys
  // gives. Exceptions other than ExitRequest pass through to the test.
  return -1;
}

void Headless::key(std::string_view name_or_char) {
  pc::KeyPress k{};
  if (!pc::key_by_name(name_or_char, k.ascii, k.scan)) {
    throw std::invalid_argument("unknown key \"" + std::string(name_or_char) + "\"");
  }
  the_host().add_keys({k});
}

void Headless::line(std::string_view text) {
  std::vector<pc::KeyPress> keys;
  // The keys are gathered first, so a line that cannot be typed adds none of them.
  if (!pc::line_keys(text, keys)) {
    throw std::invalid_argument("line \"" + std::string(text) + "\" cannot be typed");
  }
  the_host().add_keys(keys);
}

void Headless::hold(uint8_t flags, int reads) { the_host().add_hold(flags, reads); }

void Headless::flags_source(std::function<uint8_t()> source) {
  the_host().set_flags_source(std::move(source));
}

int64_t Headless::now_ms() const { return the_host().now_ms(); }

const std::vector<SpeakerChange>& Headless::speaker() const {
  speaker_view.clear();
  for (const pc::SpeakerEvent& e : the_host().speaker_calls()) {
    speaker_view.push_back(SpeakerChange{e.ms, e.hz});
  }
  return speaker_view;
}

int Headless::sound_calls() const { return pc::sound_calls(); }

std::string Headless::console() const { return the_host().console_text(); }

// Counted by the PC services, not the host, and so readable without a live Headless.
int Headless::keys_read() const { return pc::getch_calls(); }

void open_graphics() {
  int16_t driver = 1, mode = 0;
  gfx::initgraph(&driver, &mode, "");
}

int count_pixels(int left, int top, int right, int bottom, int c) {
  int n = 0;
  // Both ends count: 0 to 40 each way covers 41 * 41 = 1681 pixels. A right or bottom smaller than
  // its opposite gives 0.
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) {
      if (gfx::getpixel(x, y) == c) ++n;
    }
  }
  return n;
}

void load_built_sprites() {
  std::ifstream in(VELNOX_TEST_BMP, std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "cannot read the built sprite file " << VELNOX_TEST_BMP;
    return;
  }
  // Copies the bytes straight into the table, bypassing load_sprites and its console lines. Call
  // it after constructing Headless, which resets the game state.
  in.read(reinterpret_cast<char*>(velnox::draw), sizeof velnox::draw);
  // Only a short file is reported, and the test goes on with the part that was read; bytes beyond
  // the table's size are ignored.
  if (in.gcount() != static_cast<std::streamsize>(sizeof velnox::draw)) {
    ADD_FAILURE() << VELNOX_TEST_BMP << " is shorter than the sprite table";
  }
}

}  // namespace velnox_test
