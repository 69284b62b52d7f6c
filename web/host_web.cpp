// The browser host. The page's side (page/*.js) is reached through the
// small functions below, each a call on the page object the module was made
// with; the page reaches the host through the exported velnox_* functions.
#include "web/host_web.h"

#include <emscripten.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "hosts/shared/frame_copy.h"
#include "hosts/shared/key_names.h"
#include "hosts/shared/png_encode.h"
#include "hosts/shared/shown_screen.h"
#include "web/web_data.h"
#include "platform/gfx/hershey.h"
#include "platform/gfx/gfx.h"
#include "platform/pc/host_services.h"
#include "platform/pc/keys.h"
#include "platform/pc/pc.h"
#include "platform/pc/services.h"

// ---------------------------------------------------------------------------
// The page's side.

// Sleeps (yields to the browser) until performance.now() reaches t_ms.
EM_ASYNC_JS(void, web_sleep_until, (double t_ms), { await Module.page.sleepUntil(t_ms); });
// Sleeps until the page has taken some input (a key, a button, a gamepad).
EM_ASYNC_JS(void, web_wait_input, (), { await Module.page.waitInput(); });
// The speaker's changes since the last call: pairs of game time (ms) and hz.
EM_JS(void, web_speaker, (const double* changes, int count),
      { Module.page.speaker(HEAPF64.subarray(changes >> 3, (changes >> 3) + 2 * count)); });
// The presented picture has changed since the page last took it.
EM_JS(void, web_screen_changed, (), { Module.page.screenChanged(); });
// The held flags of the page's keys, touch buttons and gamepads.
EM_JS(int, web_flags, (), { return Module.page.flags(); });
// The game waits for a key (on) or has gone on (off).
EM_JS(void, web_key_wait, (int on), { Module.page.keyWait(!!on); });
EM_JS(void, web_line, (int on), { Module.page.lineInput(!!on); });
// A key code is about to be read at the game time game_ms (test hook).
EM_JS(void, web_key_read, (double game_ms), { Module.page.keyRead(game_ms); });
// A shot for the test hook: the page reads it from its canvas.
EM_JS(void, web_shot, (), { Module.page.shot(); });
EM_JS(double, web_date_ms, (), { return Date.now(); });
EM_JS(void, web_trace, (const char* line), { Module.page.trace(UTF8ToString(line)); });
EM_JS(void, web_error, (const char* text), { Module.page.error(UTF8ToString(text)); });
// What the player asked of the run: 1 a pause, 2 the intro skipped (the run
// ends at its next wait and the page starts it again past the intro), else 0.
EM_JS(int, web_run_request, (), { return Module.page.runRequest(); });
// Sleeps while the page is paused.
EM_ASYNC_JS(void, web_hold_paused, (), { await Module.page.holdWhilePaused(); });
// Whether this run begins where the intro was skipped: the loading's key has
// been given in the run before it.
EM_JS(int, web_loading_answered, (), { return Module.page.loadingAnswered() ? 1 : 0; });

namespace pc {
namespace {

// One display refresh as the page measures it: how far the game may run ahead.
int64_t refresh_ns = RunAhead::kDefaultLeadNs;
uint64_t keys_pushed = 0;
// What the page presents: the screen as it stood at the game's last delay or
// key read.
FrameCopy frame;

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

// The space bar's scan code.
constexpr uint8_t kSpaceScan = 0x39;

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
  loading_answered_ = web_loading_answered() != 0;
  clock_origin_ms_ = emscripten_get_now();
  if (!config_.clock_set) config_.clock = static_cast<int64_t>(web_date_ms() / 1000.0);
  changes_.reserve(4096);
  frame.restart();
}

void WebHost::flush() {
  if (config_.virtual_time) return;
  if (!changes_.empty()) {
    web_speaker(changes_.data(), static_cast<int>(changes_.size() / 2));
    changes_.clear();
  }
  // Only a change the page has not taken yet: a yield with nothing new
  // presents nothing.
  if (frame.pending()) web_screen_changed();
}

// The player's requests, looked at every wait: a pause holds the game here
// (its clock's origin moved on by the pause, so the tempo after it is the one
// before), a skipped intro ends the run.
void WebHost::take_requests() {
  const int request = web_run_request();
  if (request == 0) return;
  if (request == 2) pc::exit(0);
  flush();
  const int64_t began = real_ns();
  web_hold_paused();
  run_.paused_for(real_ns() - began);
}

void WebHost::wait(unsigned ms) {
  // A delay ends what the game draws for a while: that is what the page
  // presents, not what a read of the flags or the clock finds half drawn.
  frame.capture();
  waited_ms_ += ms;
  if (config_.virtual_time) return;  // a replay checked: no player, no pause
  take_requests();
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
  take_requests();
  run_.set_lead(refresh_ns);
  const int64_t now = real_ns();
  const int64_t until = run_.before_input(now);
  flush();
  if (until > now) web_sleep_until(static_cast<double>(until) / 1e6);
}

void WebHost::before_key_read() {
  frame.capture();
  sync_input();
  if (!config_.test) return;
  web_key_read(static_cast<double>(run_.game_ns() - origin_ns_) / 1e6);
  web_shot();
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
  if (loading_answered_) {
    // The loading's key, given before the intro was skipped.
    loading_answered_ = false;
    push(' ', kSpaceScan);
    return;
  }
  const uint64_t before = keys_pushed;
  frame.capture();
  flush();
  web_key_wait(1);
  // A pause here needs no holding: the wait goes on until a key for the game.
  while (keys_pushed == before && !end_asked) {
    web_wait_input();
    if (web_run_request() == 2) pc::exit(0);
  }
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
  const auto elapsed =
      config_.scripted ? waited_ms_ / 1000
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
  frame.capture();
  flush();
  web_key_wait(0);
  web_line(0);
  if (config_.test) web_shot();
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

// The picture to present: its colour numbers (width * 200 bytes), its width
// and whether it is the graphics screen; then the rows changed since the
// last take, as top * 256 + bottom, or -1 when none did.
EMSCRIPTEN_KEEPALIVE const uint8_t* velnox_frame() { return pc::frame.pixels(); }
EMSCRIPTEN_KEEPALIVE int velnox_frame_width() { return pc::frame.width(); }
EMSCRIPTEN_KEEPALIVE int velnox_frame_graphics() { return pc::frame.graphics() ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE int velnox_frame_rows() {
  int top = 0, bottom = 0;
  return pc::frame.take(top, bottom) ? top * 256 + bottom : -1;
}

// The shown screen as an indexed PNG file: its bytes, then their count.
EMSCRIPTEN_KEEPALIVE const uint8_t* velnox_png() {
  pc::png = pc::encode_shown_screen();
  return pc::png.data();
}
EMSCRIPTEN_KEEPALIVE int velnox_png_size() { return static_cast<int>(pc::png.size()); }

// The text screen's characters for the page's screen reader: its 25 lines,
// trailing blanks cut, each ended by a newline.
EMSCRIPTEN_KEEPALIVE const char* velnox_text_screen() {
  static std::string text;
  text.clear();
  for (int row = 0; row < pc::kTextRows; ++row) {
    std::string line;
    for (int col = 0; col < pc::kTextCols; ++col) {
      const auto c = static_cast<unsigned char>(pc::text_cell(row, col));
      line += c >= 32 && c < 127 ? static_cast<char>(c) : ' ';
    }
    line.erase(line.find_last_not_of(' ') + 1);
    text += line;
    text += '\n';
  }
  return text.c_str();
}

// How many keys the page has put into the keyboard buffer (test hook).
EMSCRIPTEN_KEEPALIVE double velnox_keys_pushed() { return static_cast<double>(pc::keys_pushed); }

// The KeyboardEvent code of the bindable key of this name (any case, as the
// settings name keys), or "" for a name no key has.
EMSCRIPTEN_KEEPALIVE const char* velnox_key_code(const char* name) {
  const pc::NamedKeyCode* key = name != nullptr ? pc::key_code_by_name(name) : nullptr;
  return key != nullptr ? key->web_code : "";
}

}  // extern "C"
