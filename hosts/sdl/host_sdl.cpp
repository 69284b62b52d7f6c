// The desktop host on SDL2: one window, the keyboard, waits paced on the
// monotonic clock, and the speaker synthesised in the sound callback.
#include "hosts/sdl/host_sdl.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <limits>
#include <string_view>
#include <system_error>
#include <vector>

#include "hosts/sdl/scaler.h"
#include "hosts/sdl/speaker_stream.h"
#include "hosts/shared/pacer.h"
#include "hosts/shared/png.h"
#include "platform/gfx/gfx.h"
#include "platform/pc/host_services.h"
#include "platform/pc/keys.h"
#include "platform/pc/pc.h"

namespace pc {

namespace {

constexpr int64_t kMsNs = 1'000'000;
constexpr int64_t kPumpIntervalNs = 4 * kMsNs;
constexpr int kTextW = kTextCols * 8, kTextH = kTextRows * 8;  // 640 x 200

// Standard error sent to /dev/null while alive, or until restored.
class QuietStderr {
 public:
  QuietStderr() {
    std::fflush(stderr);
    saved_ = ::dup(2);
    const int null = ::open("/dev/null", O_WRONLY);
    if (saved_ >= 0 && null >= 0) ::dup2(null, 2);
    if (null >= 0) ::close(null);
  }
  ~QuietStderr() { restore(); }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;
  void restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, 2);
    ::close(saved_);
    saved_ = -1;
  }

 private:
  int saved_ = -1;
};

// ---------------------------------------------------------------------------
// The speaker on the sound device.

class Speaker {
 public:
  bool open() {
    // The sound libraries under SDL print their own complaints when there is
    // no device; one line of ours says it all.
    QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return warn(quiet);
    SDL_AudioSpec want{};
    want.freq = kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 256;  // 5.3 ms a callback
    want.callback = &Speaker::callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
      warn(quiet);
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return false;
    }
    SDL_PauseAudioDevice(device_, 0);
    return true;
  }

  void close() {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    device_ = 0;
  }

  void change(unsigned hz) {
    if (device_ != 0) stream_.change(monotonic_ns(), hz);
  }

 private:
  static bool warn(QuietStderr& quiet) {
    quiet.restore();
    std::fprintf(stderr, "velnox: no sound device (%s); playing on without sound\n",
                 SDL_GetError());
    return false;
  }

  static void SDLCALL callback(void* self, Uint8* stream, int len) {
    static_cast<Speaker*>(self)->stream_.fill(reinterpret_cast<float*>(stream),
                                              static_cast<std::size_t>(len) / sizeof(float),
                                              monotonic_ns());
  }

  SDL_AudioDeviceID device_ = 0;
  SpeakerStream stream_;
};

// True when the renderer runs on an OpenGL that the CPU emulates: scaling
// and sending only what changed then costs far less than a full GPU frame.
bool emulated_gpu(const SDL_RendererInfo& info) {
  if (SDL_strncmp(info.name, "opengl", 6) != 0) return false;
  using GetString = const unsigned char* (*)(unsigned);
  auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (get_string == nullptr) return false;
  constexpr unsigned kGlRenderer = 0x1F01;
  const auto* name = reinterpret_cast<const char*>(get_string(kGlRenderer));
  if (name == nullptr) return false;
  const std::string_view n(name);
  return n.find("llvmpipe") != n.npos || n.find("softpipe") != n.npos ||
         n.find("Software Rasterizer") != n.npos;
}

// The colours of the graphics or the text screen as ARGB.
std::array<uint32_t, 4> argb_palette(bool graphics) {
  std::array<uint32_t, 4> palette{};
  for (std::size_t c = 0; c < palette.size(); ++c) {
    const uint8_t* rgb = graphics ? gfx::kPalette[c] : kTextPalette[c < 2 ? c : 0];
    palette[c] = 0xFF000000U | (uint32_t{rgb[0]} << 16) | (uint32_t{rgb[1]} << 8) | rgb[2];
  }
  return palette;
}

// ---------------------------------------------------------------------------
// Keys.

struct HeldKey {
  SDL_Scancode code;
  uint8_t bit;
};
constexpr HeldKey kHeldKeys[] = {
    {SDL_SCANCODE_RSHIFT, kRightShift}, {SDL_SCANCODE_LSHIFT, kLeftShift},
    {SDL_SCANCODE_LCTRL, kCtrl},        {SDL_SCANCODE_RCTRL, kCtrl},
    {SDL_SCANCODE_LALT, kAlt},          {SDL_SCANCODE_RALT, kAlt},
};
constexpr std::size_t kHeldCount = std::size(kHeldKeys);

struct NamedScancode {
  SDL_Scancode code;
  const char* name;
  bool keypad;  // only while NUM LOCK is off
};
constexpr NamedScancode kNamedScancodes[] = {
    {SDL_SCANCODE_RETURN, "enter", false},   {SDL_SCANCODE_KP_ENTER, "enter", false},
    {SDL_SCANCODE_ESCAPE, "esc", false},     {SDL_SCANCODE_BACKSPACE, "backspace", false},
    {SDL_SCANCODE_TAB, "tab", false},        {SDL_SCANCODE_UP, "up", false},
    {SDL_SCANCODE_DOWN, "down", false},      {SDL_SCANCODE_LEFT, "left", false},
    {SDL_SCANCODE_RIGHT, "right", false},    {SDL_SCANCODE_HOME, "home", false},
    {SDL_SCANCODE_END, "end", false},        {SDL_SCANCODE_PAGEUP, "pgup", false},
    {SDL_SCANCODE_PAGEDOWN, "pgdn", false},  {SDL_SCANCODE_INSERT, "ins", false},
    {SDL_SCANCODE_DELETE, "del", false},     {SDL_SCANCODE_F1, "f1", false},
    {SDL_SCANCODE_F2, "f2", false},          {SDL_SCANCODE_F3, "f3", false},
    {SDL_SCANCODE_F4, "f4", false},          {SDL_SCANCODE_F5, "f5", false},
    {SDL_SCANCODE_F6, "f6", false},          {SDL_SCANCODE_F7, "f7", false},
    {SDL_SCANCODE_F8, "f8", false},          {SDL_SCANCODE_F9, "f9", false},
    {SDL_SCANCODE_F10, "f10", false},        {SDL_SCANCODE_KP_8, "up", true},
    {SDL_SCANCODE_KP_2, "down", true},       {SDL_SCANCODE_KP_4, "left", true},
    {SDL_SCANCODE_KP_6, "right", true},      {SDL_SCANCODE_KP_7, "home", true},
    {SDL_SCANCODE_KP_1, "end", true},        {SDL_SCANCODE_KP_9, "pgup", true},
    {SDL_SCANCODE_KP_3, "pgdn", true},       {SDL_SCANCODE_KP_0, "ins", true},
    {SDL_SCANCODE_KP_PERIOD, "del", true},
};

// ---------------------------------------------------------------------------

class SdlHost final : public Host {
 public:
  explicit SdlHost(const WindowConfig& options) : options_(options) {}
  ~SdlHost() override { close(); }
  SdlHost(const SdlHost&) = delete;
  SdlHost& operator=(const SdlHost&) = delete;

  bool open();

  int64_t now_ms() override { return monotonic_ns() / kMsNs; }
  void wait(unsigned ms) override;
  void wait_for_key() override;
  uint8_t flags() override;
  int64_t clock_seconds() override { return static_cast<int64_t>(std::time(nullptr)); }
  void speaker(unsigned hz) override { speaker_.change(hz); }
  void shutdown(int status) override {
    (void)status;
    close();
  }

 private:
  void close();
  void pump();
  void pump_if_due();
  void handle(const SDL_Event& e);
  void key_down(const SDL_KeyboardEvent& k);
  void text_input(const char* text);
  void push(uint8_t ascii, uint8_t scan);
  void push_named(const char* name);
  bool held(uint8_t bit) const;
  bool left_alt() const { return held_[4]; }

  void toggle_fullscreen();
  void screenshot();
  void refresh_rate();

  bool screen_changed() const;
  int64_t next_present_ns() const { return last_present_ns_ + refresh_ns_ - kMsNs / 2; }
  void present_if_due(int64_t deadline_ns);
  const uint8_t* source(bool graphics);
  void draw();
  void draw_surface(bool graphics, uint64_t version);
  void upload(bool graphics);
  bool ensure_crisp(int w, int h);

  WindowConfig options_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* text_tex_ = nullptr;
  SDL_Texture* gfx_tex_ = nullptr;
  SDL_Texture* crisp_ = nullptr;
  int crisp_w_ = 0, crisp_h_ = 0;
  // Without a GPU renderer: the host scales into the window's framebuffer
  // itself and sends the display only what changed.
  bool use_surface_ = false;
  Scaler scaler_;
  SDL_Surface* shadow_ = nullptr;  // when the window's format is not 32-bit RGB
  std::vector<uint8_t> shown_pixels_;
  std::vector<SDL_Rect> rects_;
  bool video_ = false;
  Speaker speaker_;
  Pacer pacer_;

  std::array<bool, kHeldCount> held_{};
  uint64_t keys_pushed_ = 0;

  bool dirty_ = true;
  bool shown_graphics_ = false;
  uint64_t shown_version_ = std::numeric_limits<uint64_t>::max();
  int64_t last_present_ns_ = 0;
  int64_t last_pump_ns_ = 0;
  int64_t refresh_ns_ = 1'000'000'000 / 60;
  int vsync_ = -1;
  std::vector<uint8_t> indexed_;
  std::vector<uint32_t> argb_;
};

bool SdlHost::open() {
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // The software renderer draws into the window's own framebuffer, not
  // through a second, emulated-GPU renderer behind it.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "velnox: cannot open a window (%s); try --headless\n", SDL_GetError());
    return false;
  }
  video_ = true;

  // A comfortable size: the largest whole scale that fits well on the desktop.
  const int frame_h = options_.square_pixels ? gfx::kHeight : 240;
  int scale = options_.scale;
  if (scale <= 0) {
    SDL_Rect usable{0, 0, 1280, 800};
    SDL_GetDisplayUsableBounds(0, &usable);
    scale = 1;
    while (scale < 4 && gfx::kWidth * (scale + 1) <= usable.w * 9 / 10 &&
           frame_h * (scale + 1) <= usable.h * 9 / 10) {
      ++scale;
    }
  }
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow("VELNOX", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             gfx::kWidth * scale, frame_h * scale, flags);
  if (window_ == nullptr) {
    std::fprintf(stderr, "velnox: cannot open a window (%s); try --headless\n", SDL_GetError());
    close();
    return false;
  }
  // SDL picks the best renderer, or the one SDL_RENDER_DRIVER names; when that
  // is the software one, or none works, the host draws into the window's
  // framebuffer itself.
  const char* driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  use_surface_ = driver != nullptr && SDL_strcasecmp(driver, "software") == 0;
  if (!use_surface_) {
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    SDL_RendererInfo info{};
    if (renderer_ != nullptr && SDL_GetRendererInfo(renderer_, &info) == 0 &&
        ((info.flags & SDL_RENDERER_SOFTWARE) != 0 || emulated_gpu(info))) {
      SDL_DestroyRenderer(renderer_);
      renderer_ = nullptr;
    }
    use_surface_ = renderer_ == nullptr;
  }
  if (use_surface_ && SDL_GetWindowSurface(window_) == nullptr) {
    std::fprintf(stderr, "velnox: cannot open a window (%s); try --headless\n", SDL_GetError());
    close();
    return false;
  }
  if (renderer_ != nullptr) {
    text_tex_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                  SDL_TEXTUREACCESS_STREAMING, kTextW, kTextH);
    gfx_tex_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                 SDL_TEXTUREACCESS_STREAMING, gfx::kWidth, gfx::kHeight);
  }
  if (renderer_ != nullptr && (text_tex_ == nullptr || gfx_tex_ == nullptr)) {
    std::fprintf(stderr, "velnox: cannot open a window (%s); try --headless\n", SDL_GetError());
    close();
    return false;
  }
  if (renderer_ != nullptr) {
    SDL_SetTextureScaleMode(text_tex_, SDL_ScaleModeNearest);
    SDL_SetTextureScaleMode(gfx_tex_, SDL_ScaleModeNearest);
  }
  SDL_SetWindowMinimumSize(window_, gfx::kWidth / 2, gfx::kHeight / 2);
  if (options_.fullscreen) SDL_ShowCursor(SDL_DISABLE);
  SDL_StartTextInput();
  refresh_rate();
  request_fine_timers();

  if (!options_.mute) speaker_.open();
  return true;
}

void SdlHost::close() {
  speaker_.close();
  if (shadow_ != nullptr) SDL_FreeSurface(shadow_);
  shadow_ = nullptr;
  if (crisp_ != nullptr) SDL_DestroyTexture(crisp_);
  if (text_tex_ != nullptr) SDL_DestroyTexture(text_tex_);
  if (gfx_tex_ != nullptr) SDL_DestroyTexture(gfx_tex_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  crisp_ = text_tex_ = gfx_tex_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  if (video_) SDL_Quit();
  video_ = false;
}

// ---------------------------------------------------------------------------
// Waits.

void SdlHost::wait(unsigned ms) {
  const int64_t deadline = pacer_.begin(monotonic_ns(), ms);
  pump_if_due();
  present_if_due(deadline);
  for (int64_t now = monotonic_ns(); now < deadline; now = monotonic_ns()) {
    int64_t wake = deadline;
    if (screen_changed()) wake = std::clamp(next_present_ns(), now, deadline);
    sleep_until_ns(wake);
    if (monotonic_ns() >= deadline) break;
    pump_if_due();
    present_if_due(deadline);
  }
  // A wait as long as the pump interval always reads the events once more.
  if (static_cast<int64_t>(ms) * kMsNs >= kPumpIntervalNs) {
    pump();
  } else {
    pump_if_due();
  }
  pacer_.end(monotonic_ns());
}

void SdlHost::pump_if_due() {
  // The beams wait 1 ms a thousand times a second; reading the display's
  // events every few milliseconds is plenty for keys and costs far less.
  if (monotonic_ns() - last_pump_ns_ >= kPumpIntervalNs) pump();
}

void SdlHost::wait_for_key() {
  const uint64_t before = keys_pushed_;
  pump();
  while (keys_pushed_ == before) {
    present_if_due(std::numeric_limits<int64_t>::max());
    // Blocks on events; wakes for a due present, and now and then in case a
    // signal's quit event is waiting to be pumped.
    int timeout_ms = 250;
    if (screen_changed()) {
      const int64_t until = (next_present_ns() - monotonic_ns()) / kMsNs + 1;
      timeout_ms = static_cast<int>(std::clamp<int64_t>(until, 1, timeout_ms));
    }
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, timeout_ms) != 0) handle(e);
    pump();
  }
}

// ---------------------------------------------------------------------------
// Events and keys.

void SdlHost::pump() {
  last_pump_ns_ = monotonic_ns();
  // Peeked rather than polled: a quit thrown out of the loop leaves nothing
  // of SDL's own polling behind to hold up the next pump.
  SDL_PumpEvents();
  SDL_Event e;
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) handle(e);
}

void SdlHost::handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      pc::exit(0);
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          pc::exit(0);
        case SDL_WINDOWEVENT_FOCUS_LOST:
          held_.fill(false);  // a key let go elsewhere must not stick
          break;
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
          refresh_rate();
          dirty_ = true;
          break;
        default:
          dirty_ = true;  // exposed, resized, restored...
          break;
      }
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      dirty_ = true;
      shown_version_ = std::numeric_limits<uint64_t>::max();
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      for (std::size_t k = 0; k < kHeldCount; ++k) {
        if (kHeldKeys[k].code == e.key.keysym.scancode) held_[k] = e.type == SDL_KEYDOWN;
      }
      if (e.type == SDL_KEYDOWN) key_down(e.key);
      break;
    case SDL_TEXTINPUT:
      text_input(e.text.text);
      break;
    default:
      break;
  }
}

bool SdlHost::held(uint8_t bit) const {
  for (std::size_t k = 0; k < kHeldCount; ++k) {
    if (held_[k] && kHeldKeys[k].bit == bit) return true;
  }
  return false;
}

uint8_t SdlHost::flags() {
  uint8_t f = 0;
  for (std::size_t k = 0; k < kHeldCount; ++k) {
    if (held_[k]) f = static_cast<uint8_t>(f | kHeldKeys[k].bit);
  }
  return f;
}

void SdlHost::push(uint8_t ascii, uint8_t scan) {
  if (keyboard_push(ascii, scan)) ++keys_pushed_;
}

void SdlHost::push_named(const char* name) {
  uint8_t ascii = 0, scan = 0;
  if (key_by_name(name, ascii, scan)) push(ascii, scan);
}

void SdlHost::key_down(const SDL_KeyboardEvent& k) {
  const SDL_Scancode code = k.keysym.scancode;
  for (const HeldKey& h : kHeldKeys) {
    if (h.code == code) return;  // a modifier alone gives no key
  }
  const bool ctrl = held(kCtrl);
  const bool alt = held(kAlt);

  // The window's own keys, never the game's.
  if (code == SDL_SCANCODE_F11 ||
      (alt && (code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER))) {
    if (k.repeat == 0) toggle_fullscreen();
    return;
  }
  if (code == SDL_SCANCODE_F12) {
    if (k.repeat == 0) screenshot();
    return;
  }

  const bool num_lock = (k.keysym.mod & KMOD_NUM) != 0;
  for (const NamedScancode& n : kNamedScancodes) {
    if (n.code == code && !(n.keypad && num_lock)) {
      push_named(n.name);
      return;
    }
  }

  // Printable keys come as text (in the keyboard's own layout), except with
  // CTRL or the left ALT, which give the PC's control and extended codes.
  const SDL_Keycode sym = k.keysym.sym;
  if (ctrl) {
    if (sym >= SDLK_a && sym <= SDLK_z) {
      const char name[] = {'c', 't', 'r', 'l', '-', static_cast<char>(sym), '\0'};
      push_named(name);
    } else if (sym == SDLK_2) {
      push_named("ctrl-2");
    }
    return;
  }
  if (left_alt()) {
    uint8_t ascii = 0, scan = 0;
    if (sym >= SDLK_a && sym <= SDLK_z && key_for_char(static_cast<char>(sym), ascii, scan)) {
      push(0, scan);
    } else if (sym >= SDLK_1 && sym <= SDLK_9) {
      push(0, static_cast<uint8_t>(0x78 + (sym - SDLK_1)));
    } else if (sym == SDLK_0) {
      push(0, 0x81);
    }
  }
}

void SdlHost::text_input(const char* text) {
  if (held(kCtrl) || left_alt()) return;  // handled as key codes
  for (const char* c = text; *c != '\0'; ++c) {
    uint8_t ascii = 0, scan = 0;
    if (key_for_char(*c, ascii, scan)) push(ascii, scan);  // 7-bit printable only
  }
}

// ---------------------------------------------------------------------------
// Window keys.

void SdlHost::toggle_fullscreen() {
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
  dirty_ = true;
}

void SdlHost::screenshot() {
  for (int n = 1; n <= 999; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "velnox-%03d.png", n);
    std::error_code error;
    if (std::filesystem::exists(name, error) || error) continue;
    const bool ok = save_shown_screen(name);
    std::fprintf(stderr, ok ? "velnox: screen saved as %s\n" : "velnox: cannot write %s\n", name);
    return;
  }
  std::fputs("velnox: no free name for a screenshot\n", stderr);
}

void SdlHost::refresh_rate() {
  SDL_DisplayMode mode{};
  int hz = 60;
  if (SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0) {
    hz = mode.refresh_rate;
  }
  refresh_ns_ = 1'000'000'000 / hz;
}

// ---------------------------------------------------------------------------
// Presenting.

bool SdlHost::screen_changed() const {
  const bool graphics = gfx::graphics_open();
  const uint64_t version = graphics ? gfx::screen_version() : text_version();
  return dirty_ || graphics != shown_graphics_ || version != shown_version_;
}

void SdlHost::present_if_due(int64_t deadline_ns) {
  if (!screen_changed()) return;
  const int64_t now = monotonic_ns();
  if (now < next_present_ns()) return;
  last_present_ns_ = now;
  if (use_surface_) {
    const bool graphics = gfx::graphics_open();
    draw_surface(graphics, graphics ? gfx::screen_version() : text_version());
    return;
  }
  // Vsync only when waiting for the display cannot hold the wait past its end.
  const int vsync = deadline_ns - now > refresh_ns_ + 2 * kMsNs ? 1 : 0;
  if (vsync != vsync_) {
    SDL_RenderSetVSync(renderer_, vsync);
    vsync_ = vsync;
  }
  draw();
  SDL_RenderPresent(renderer_);
}

const uint8_t* SdlHost::source(bool graphics) {
  if (graphics) return gfx::screen();
  indexed_.resize(static_cast<std::size_t>(kTextW) * kTextH);
  render_text_screen(indexed_.data());
  return indexed_.data();
}

void SdlHost::draw_surface(bool graphics, uint64_t version) {
  const int sw = graphics ? gfx::kWidth : kTextW;
  const int sh = graphics ? gfx::kHeight : kTextH;
  const uint8_t* pixels = source(graphics);
  SDL_Surface* window = SDL_GetWindowSurface(window_);
  if (window == nullptr) return;
  // Straight into the window's framebuffer when it is 32-bit RGB, else
  // through a shadow picture of the same size.
  const Uint32 format = window->format->format;
  const bool direct = format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
  if (!direct && (shadow_ == nullptr || shadow_->w != window->w || shadow_->h != window->h)) {
    if (shadow_ != nullptr) SDL_FreeSurface(shadow_);
    shadow_ = SDL_CreateRGBSurfaceWithFormat(0, window->w, window->h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (shadow_ == nullptr) return;
    dirty_ = true;
  }
  SDL_Surface* target = direct ? window : shadow_;
  const bool full = dirty_ || graphics != shown_graphics_ || scaler_.src_w() != sw ||
                    scaler_.out_w() != window->w || scaler_.out_h() != window->h ||
                    shown_pixels_.size() != static_cast<std::size_t>(sw) * sh;
  shown_graphics_ = graphics;
  shown_version_ = version;
  dirty_ = false;

  const std::array<uint32_t, 4> palette = argb_palette(graphics);
  if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return;
  auto* out = static_cast<uint32_t*>(target->pixels);
  const int pitch = target->pitch / 4;
  rects_.clear();
  if (full) {
    scaler_.configure(window->w, window->h, sw, sh, options_.square_pixels);
    SDL_FillRect(target, nullptr, 0);
    scaler_.draw(pixels, palette.data(), out, pitch, 0, 0, sw - 1, sh - 1);
    rects_.push_back({0, 0, window->w, window->h});
  } else {
    // The changed columns within each band of eight rows.
    for (int band = 0; band < sh; band += 8) {
      int x0 = sw, x1 = -1;
      for (int y = band; y < std::min(band + 8, sh); ++y) {
        const uint8_t* now = pixels + static_cast<std::ptrdiff_t>(y) * sw;
        const uint8_t* was = shown_pixels_.data() + static_cast<std::ptrdiff_t>(y) * sw;
        if (std::equal(now, now + sw, was)) continue;
        int a = 0, b = sw - 1;
        while (now[a] == was[a]) ++a;
        while (now[b] == was[b]) --b;
        x0 = std::min(x0, a);
        x1 = std::max(x1, b);
      }
      if (x1 < x0) continue;
      const PixelRect r = scaler_.draw(pixels, palette.data(), out, pitch, x0, band, x1,
                                       std::min(band + 7, sh - 1));
      if (r.w > 0 && r.h > 0) rects_.push_back({r.x, r.y, r.w, r.h});
    }
  }
  if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
  shown_pixels_.assign(pixels, pixels + static_cast<std::ptrdiff_t>(sw) * sh);
  if (rects_.empty()) return;
  if (!direct) {
    for (SDL_Rect& r : rects_) {
      SDL_Rect to = r;
      SDL_BlitSurface(shadow_, &r, window, &to);
    }
  }
  SDL_UpdateWindowSurfaceRects(window_, rects_.data(), static_cast<int>(rects_.size()));
}

void SdlHost::upload(bool graphics) {
  const int w = graphics ? gfx::kWidth : kTextW;
  const int h = graphics ? gfx::kHeight : kTextH;
  const std::size_t count = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  const std::array<uint32_t, 4> colours = argb_palette(graphics);
  const uint8_t* pixels = source(graphics);
  argb_.resize(count);
  for (std::size_t i = 0; i < count; ++i) argb_[i] = colours[pixels[i] & 3];
  SDL_UpdateTexture(graphics ? gfx_tex_ : text_tex_, nullptr, argb_.data(), w * 4);
}

bool SdlHost::ensure_crisp(int w, int h) {
  if (crisp_ != nullptr && crisp_w_ == w && crisp_h_ == h) return true;
  if (crisp_ != nullptr) SDL_DestroyTexture(crisp_);
  crisp_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
  if (crisp_ == nullptr) return false;
  SDL_SetTextureScaleMode(crisp_, SDL_ScaleModeLinear);
  crisp_w_ = w;
  crisp_h_ = h;
  return true;
}

void SdlHost::draw() {
  const bool graphics = gfx::graphics_open();
  const uint64_t version = graphics ? gfx::screen_version() : text_version();
  if (graphics != shown_graphics_ || version != shown_version_) upload(graphics);
  shown_graphics_ = graphics;
  shown_version_ = version;
  dirty_ = false;

  SDL_Texture* source = graphics ? gfx_tex_ : text_tex_;
  int out_w = 0, out_h = 0;
  SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
  const ViewLayout view = layout_view(out_w, out_h, graphics ? gfx::kWidth : kTextW,
                                      graphics ? gfx::kHeight : kTextH, options_.square_pixels);
  const SDL_Rect frame{view.frame_x, view.frame_y, view.frame_w, view.frame_h};
  // Nearest neighbour to a whole multiple, then one smooth step to the frame.
  const bool two_steps = view.smooth_step() && SDL_RenderTargetSupported(renderer_) &&
                         ensure_crisp(view.crisp_w, view.crisp_h);
  if (two_steps) {
    SDL_SetRenderTarget(renderer_, crisp_);
    SDL_RenderCopy(renderer_, source, nullptr, nullptr);
    SDL_SetRenderTarget(renderer_, nullptr);
  }
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, two_steps ? crisp_ : source, nullptr, &frame);
}

}  // namespace

std::unique_ptr<Host> make_sdl_host(const WindowConfig& options) {
  auto host = std::make_unique<SdlHost>(options);
  if (!host->open()) return nullptr;
  return host;
}

}  // namespace pc
