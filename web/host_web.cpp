// The browser host. The page's side (page/*.js) is reached through the
// small functions below, each a call on the page object the module was made
// with; the page reaches the host through the exported velnox_* functions.
#include "web/host_web.h"

#include <emscripten.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "hosts/shared/png_encode.h"
#include "hosts/shared/shown_screen.h"
#include "web/web_data.h"
#include "platform/gfx/hershey.h"
#include "platform/gfx/gfx.h"
#include "platform/pc/host_services.h"
#include "platform/pc/keys.h"
#include "platform/pc/pc.h"

// ---------------------------------------------------------------------------
// The page's side.

// Sleeps (yields to the browser) until performance.now() reaches t_ms.
EM_ASYNC_JS(void, web_sleep_until, (double t_ms), { await Module.page.sleepUntil(t_ms); });
// Sleeps until the page has taken some input (a key, a button, a gamepad).
EM_ASYNC_JS(void, web_wait_input, (), { await Module.page.waitInput(); });
// The speaker's changes since the last call: pairs of game time (ms) and hz.
EM_JS(void, web_speaker, (const double* changes, int count), {
  Module.page.speaker(HEAPF64.subarray(changes >> 3, (changes >> 3) + 2 * count));
});
EM_JS(void, web_screen_changed, (), { Module.page.screenChanged(); });
// The held flags of the page's keys, touch buttons and gamepads.
EM_JS(int, web_flags, (), { return Module.page.flags(); });
// The game waits for a key (on) or has gone on (off).
EM_JS(void, web_key_wait, (int on), { Module.page.keyWait(!!on); });
EM_JS(void, web_line, (int on), { Module.page.lineInput(!!on); });
// A key code is about to be read at the game time game_ms (test hook).
EM_JS(void, web_key_read, (double game_ms), { Module.page.keyRead(game_ms); });
// A shot for the test hook: width * height colour digits.
EM_JS(void, web_shot, (const char* digits, int width, int height), {
  Module.page.shot(UTF8ToString(digits, width * height), width, height);
});
EM_JS(double, web_date_ms, (), { return Date.now(); });
EM_JS(void, web_trace, (const char* line), { Module.page.trace(UTF8ToString(line)); });
EM_JS(void, web_error, (const char* text), { Module.page.error(UTF8ToString(text)); });

namespace pc {
namespace {

// One display refresh as the page measures it: how far the game may run ahead.
int64_t refresh_ns = RunAhead::kDefaultLeadNs;
uint64_t keys_pushed = 0;
uint64_t flushed_version = std::numeric_limits<uint64_t>::max();

int64_t real_ns() { return static_cast<int64_t>(std::llround(emscripten_get_now() * 1e6)); }

bool push(uint8_t ascii, uint8_t scan) {
  if (!keyboard_push(ascii, scan)) return false;
  ++keys_pushed;
  return true;
}

// The screen shown now as colour numbers, and its size.
std::vector<uint8_t> text_pixels;
const uint8_t* shown_pixels(int& width, int& height) {
  const ShownScreen shown = shown_screen(text_pixels);
  width = shown.width;
  height = shown.height;
  return shown.pixels;
}

std::vector<char> digits;
const char* screen_digits(int& width, int& height) {
  const uint8_t* pixels = shown_pixels(width, height);
  const auto n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  digits.resize(n + 1);
  for (std::size_t k = 0; k < n; ++k) digits[k] = static_cast<char>('0' + (pixels[k] & 3));
  digits[n] = '\0';
  return digits.data();
}

std::vector<uint8_t> png;

// A replay being watched: the page's keys do not go in; Esc ends it.
bool watching = false;
// The page asked the run to end (Esc in a replay, or another run to start).
bool end_asked = false;
constexpr uint8_t kEsc = 27;

// What the page's keys do while a replay is watched: none goes into the
// buffer, and Esc asks the run to end.
bool watched_key(uint8_t ascii) {
  if (ascii == kEsc) end_asked = true;
  return false;
}

}  // namespace

void web_watching(bool on) {
  watching = on;
  end_asked = false;
}

double web_now_ms() { return emscripten_get_now(); }

void install_web_data() {
  set_memory_file("VELNOX.BMP", web_bmp());
  for (int n = 1; n <= 4; ++n) {
    const std::span<const unsigned char> text = web_font(n);
    gfx::hershey::load_font(n, {reinterpret_cast<const char*>(text.data()), text.size()});
  }
}
void web_trace_line(const std::string& line) { web_trace(line.c_str()); }
void web_report_error(const std::string& text) { web_error(text.c_str()); }

WebHost::WebHost(WebConfig config)
    : config_(std::move(config)),
      keys_(config_.script.keys.begin(), config_.script.keys.end()),
      holds_(config_.script.holds.begin(), config_.script.holds.end()),
      times_(config_.script.times.begin(), config_.script.times.end()),
      run_(refresh_ns),
      origin_ns_(real_ns()) {
  end_asked = false;
  run_.start(origin_ns_);
  clock_origin_ms_ = emscripten_get_now();
  if (!config_.clock_set) config_.clock = static_cast<int64_t>(web_date_ms() / 1000.0);
  changes_.reserve(4096);
}

void WebHost::flush() {
  if (config_.virtual_time) return;
  if (!changes_.empty()) {
    web_speaker(changes_.data(), static_cast<int>(changes_.size() / 2));
    changes_.clear();
  }
  const uint64_t version = shown_version();
  if (version != flushed_version) {
    flushed_version = version;
    web_screen_changed();
  }
}

void WebHost::wait(unsigned ms) {
  waited_ms_ += ms;
  if (config_.virtual_time) return;
  run_.set_lead(refresh_ns);
  const int64_t now = real_ns();
  const int64_t until = run_.wait(now, ms);
  if (until <= now) return;
  flush();
  web_sleep_until(static_cast<double>(until) / 1e6);
}

void WebHost::sync_input() {
  if (config_.virtual_time) return;
  if (end_asked) pc::exit(0);
  run_.set_lead(refresh_ns);
  const int64_t now = real_ns();
  const int64_t until = run_.before_input(now);
  flush();
  if (until > now) web_sleep_until(static_cast<double>(until) / 1e6);
}

void WebHost::before_key_read() {
  sync_input();
  if (!config_.test) return;
  web_key_read(static_cast<double>(run_.game_ns() - origin_ns_) / 1e6);
  int width = 0, height = 0;
  const char* d = screen_digits(width, height);
  web_shot(d, width, height);
}

void WebHost::wait_for_key() {
  show_line_prompt();
  if (config_.scripted) {
    if (keys_.empty()) pc::exit(0);  // like the headless host: the script has ended
    const KeyPress key = keys_.front();
    keys_.pop_front();
    push(key.ascii, key.scan);
    return;
  }
  const uint64_t before = keys_pushed;
  flush();
  web_key_wait(1);
  while (keys_pushed == before && !end_asked) web_wait_input();
  if (end_asked) pc::exit(0);
  web_key_wait(0);
  run_.after_input_wait(real_ns());
}

uint8_t WebHost::flags() {
  sync_input();
  // A replay plays with its own flags only.
  auto f = static_cast<uint8_t>(config_.virtual_time || config_.watch ? 0 : web_flags());
  if (config_.scripted && !holds_.empty()) {
    HoldItem& hold = holds_.front();
    f = static_cast<uint8_t>(f | hold.flags);
    if (--hold.reads <= 0) holds_.pop_front();
  }
  return f;
}

int64_t WebHost::clock_seconds() {
  sync_input();
  if (config_.scripted && !times_.empty()) {
    const int64_t t = times_.front();
    times_.pop_front();
    return t;
  }
  // Scripted, the clock runs with the waits' time as on the headless host (so
  // the same script seeds the same waves); else with the page's own time.
  const auto elapsed = config_.scripted
                           ? waited_ms_ / 1000
                           : static_cast<int64_t>((emscripten_get_now() - clock_origin_ms_) / 1000.0);
  return config_.clock > std::numeric_limits<int64_t>::max() - elapsed
             ? std::numeric_limits<int64_t>::max()
             : config_.clock + elapsed;
}

void WebHost::speaker(unsigned hz) {
  if (hz == hz_ || config_.virtual_time) return;
  hz_ = hz;
  changes_.push_back(static_cast<double>(run_.game_ns()) / 1e6);
  changes_.push_back(static_cast<double>(hz));
}

// Whether gets is reading a line (the record holder's name), asked as a key
// is wanted: the page offers its text field while it is, and is told when
// that changes. A replay's run offers none.
void WebHost::show_line_prompt() {
  const bool reading = line_being_read() && !config_.virtual_time && !config_.watch;
  if (reading == line_shown_) return;
  line_shown_ = reading;
  web_line(reading ? 1 : 0);
}

void WebHost::shutdown(int status) {
  (void)status;
  if (shut_) return;
  shut_ = true;
  if (config_.virtual_time) return;
  speaker(0);
  flush();
  web_key_wait(0);
  web_line(0);
  if (config_.test) {
    int width = 0, height = 0;
    const char* d = screen_digits(width, height);
    web_shot(d, width, height);
  }
}

}  // namespace pc

// ---------------------------------------------------------------------------
// What the page calls.

extern "C" {

// A key as the PC gives it; 1 when it went into the buffer.
EMSCRIPTEN_KEEPALIVE int velnox_key(int ascii, int scan) {
  if (pc::watching) return pc::watched_key(static_cast<uint8_t>(ascii)) ? 1 : 0;
  return pc::push(static_cast<uint8_t>(ascii), static_cast<uint8_t>(scan)) ? 1 : 0;
}

// Ends the run going on at its next read of the input (the page watches a
// replay instead, or starts another run).
EMSCRIPTEN_KEEPALIVE void velnox_end_run() { pc::end_asked = true; }

// A printable character (as typed on a US keyboard), or a key name as the
// script's `key` item takes it.
EMSCRIPTEN_KEEPALIVE int velnox_key_char(int c) {
  uint8_t ascii = 0, scan = 0;
  if (c < 32 || c > 126 || !pc::key_for_char(static_cast<char>(c), ascii, scan)) return 0;
  return velnox_key(ascii, scan);
}
EMSCRIPTEN_KEEPALIVE int velnox_key_named(const char* name) {
  uint8_t ascii = 0, scan = 0;
  if (name == nullptr || !pc::key_by_name(name, ascii, scan)) return 0;
  return velnox_key(ascii, scan);
}

// The display's refresh period as the page has measured it.
EMSCRIPTEN_KEEPALIVE void velnox_set_refresh(double ms) {
  if (ms > 2.0 && ms < 100.0) pc::refresh_ns = static_cast<int64_t>(ms * 1e6);
}

// The screen shown now: its colour numbers (width * 200 bytes) and width.
int shown_width = 0;
EMSCRIPTEN_KEEPALIVE const uint8_t* velnox_screen() {
  int height = 0;
  return pc::shown_pixels(shown_width, height);
}
EMSCRIPTEN_KEEPALIVE int velnox_screen_width() { return shown_width; }
EMSCRIPTEN_KEEPALIVE int velnox_screen_graphics() { return pc::graphics_shown() ? 1 : 0; }
// The colours of the graphics screen (four) or the text screen (two), as
// red, green and blue bytes.
EMSCRIPTEN_KEEPALIVE const uint8_t* velnox_palette(int graphics) {
  return graphics != 0 ? &gfx::kPalette[0][0] : &pc::kTextPalette[0][0];
}
// The shown screen as the digits of the test hook.
EMSCRIPTEN_KEEPALIVE const char* velnox_screen_digits() {
  int height = 0;
  return pc::screen_digits(shown_width, height);
}

// The shown screen as an indexed PNG file: its bytes, then their count.
EMSCRIPTEN_KEEPALIVE const uint8_t* velnox_png() {
  pc::png = pc::encode_shown_screen();
  return pc::png.data();
}
EMSCRIPTEN_KEEPALIVE int velnox_png_size() { return static_cast<int>(pc::png.size()); }

}  // extern "C"
