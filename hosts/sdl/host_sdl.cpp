// The desktop host on SDL2: the waits, paced on the monotonic clock, which
// read the events and present the screen; the keys into the keyboard buffer;
// the speaker on the sound device.
//
// The game runs ahead of real time while it reads no input (run_ahead.h):
// by up to one display refresh after a read, by a few once it has slept
// since; its short waits then cost no sleep at all. Every speaker change is
// stamped with the game's time and sounds at that time (plus the stream's
// fixed latency); a changed screen is stamped too and presented when real
// time reaches it, at the sleep's end when that is close (wake_plan.h), so
// that the thread wakes only for presents and input reads. Before any read
// of the keys, the flags or the clock the host sleeps until real time has
// caught up, so input is read when the game means to read it. The window
// (window.h), the keys' meaning (keys.h) and the sound (audio.h) are each in
// their own file.
//
// The game pauses at its next wait on the Pause key, on the key bound to
// pausing while it plays (reads the flags rather than keys), on a pad's Start
// then, and when the window loses the focus or is minimised: the sound device
// stops, the window shows the picture dimmed under "PAUSA" and sleeps on its
// events until a key or a pad's button is pressed with the focus back; that
// press is not the game's, and the game's clock moves on by the pause.
#include "hosts/sdl/host_sdl.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <limits>
#include <optional>

#include "hosts/sdl/audio.h"
#include "hosts/sdl/gamepad.h"
#include "hosts/sdl/gpu_probe.h"
#include "hosts/sdl/keys.h"
#include "hosts/sdl/quiet_stderr.h"
#include "hosts/sdl/window.h"
#include "hosts/shared/host_clock.h"
#include "hosts/shared/sleeper.h"
#include "hosts/shared/run_ahead.h"
#include "hosts/shared/shown_screen.h"
#include "hosts/shared/stop.h"
#include "hosts/shared/wake_plan.h"
#include "platform/pc/host_services.h"
#include "platform/pc/pc.h"

namespace pc {

namespace {

constexpr int64_t kMsNs = 1'000'000;
constexpr int64_t kPumpIntervalNs = 4 * kMsNs;
constexpr int64_t kQuietFrameNs = 50 * kMsNs;
constexpr int64_t kPadPollNs = 5 * kMsNs;
constexpr int kVolumeStep = 10;
constexpr int64_t kPausedPadPollNs = 100 * kMsNs;

class SdlHost final : public Host {
 public:
  SdlHost(const WindowConfig& config, HostClock& clock)
      : config_(config), clock_(clock), bound_(config.bindings) {}
  ~SdlHost() override { close(); }
  SdlHost(const SdlHost&) = delete;
  SdlHost& operator=(const SdlHost&) = delete;

  bool open();

  int64_t now_ms() override { return run_.game_ns() / kMsNs; }
  void wait(unsigned ms) override;
  void wait_for_key() override;
  uint8_t flags() override {
    catch_up();
    in_play_ = true;
    return static_cast<uint8_t>(bound_.flags() | pads_.flags());
  }
  int64_t clock_seconds() override {
    catch_up();
    return static_cast<int64_t>(std::time(nullptr));
  }
  void speaker(unsigned hz) override { speaker_.change(run_.game_ns(), hz); }
  void before_key_read() override;
  void shutdown(int status) override {
    (void)status;
    close();
  }

 private:
  void close();
  // Whether the window should try SDL's renderer rather than its framebuffer.
  static bool wants_gpu(const char* video_driver);
  void pump();
  void pump_if_due();
  // A stop request (Ctrl-C, a signal) ends the run with status 0.
  void end_if_stopped();
  void handle(const SDL_Event& e);
  void key_down(const SDL_KeyboardEvent& k, std::optional<Action> bound);
  // The window's own keys (fullscreen, screenshot, volume); false for others.
  bool window_key(const KeyAction& a);
  void change_volume(int step);
  // The sound device, unless muted (or at volume 0), opened once.
  void open_sound();
  // Focus and minimising; true when the event was one of theirs.
  bool focus_event(const SDL_WindowEvent& w);
  // The pause: until a key or a pad's button with the focus back.
  void pause();
  // An event while paused; true when it ends the pause.
  bool handle_paused(const SDL_Event& e);
  void push(KeyPress key);
  void present_if_due(int64_t deadline_ns) { window_.present_if_due(clock_.now_ns(), deadline_ns); }
  // A screen changed since the last look is stamped with the game's time.
  void stamp_screen();
  // The screen as a sleep sees it.
  ScreenDue screen_due() const {
    return {window_.screen_changed(), screen_stamp_ns_, window_.next_present_ns()};
  }
  // Sleeps until real time reaches the game time `until`, presenting the
  // screen at its stamp (or at the end, when that is close) and reading the
  // events at each wake.
  void sleep_to(int64_t until);
  // Before an input read: real time catches up with the game's.
  void catch_up();
  // The run-ahead's leads and the sleep's plan for a display refreshed
  // every refresh_ns.
  void set_pacing(int64_t refresh_ns);

  WindowConfig config_;
  HostClock& clock_;
  bool video_ = false;
  SdlWindow window_;
  SdlSpeaker speaker_;
  RunAhead run_;
  WakePlan plan_;
  uint64_t stamped_version_ = std::numeric_limits<uint64_t>::max();
  int64_t screen_stamp_ns_ = 0;  // game time of the screen's last change
  HeldKeys held_;
  BoundKeys bound_;
  Gamepads pads_;
  bool in_play_ = false;       // the flags were read since the last key read
  bool pause_wanted_ = false;  // at the end of this pump
  bool focused_ = true;
  bool drop_text_ = false;  // the text of the last key press is not the game's
  int64_t paused_ns_ = 0;   // all pauses' length
  bool sound_tried_ = false;
  uint64_t keys_pushed_ = 0;
  struct KeyWanted;
  bool key_wanted_ = false;      // a key code is being read
  uint32_t key_wait_since_ = 0;  // SDL's ticks when its read began
  int64_t last_pump_ns_ = 0;
};

bool SdlHost::open() {
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // The software renderer draws into the window's own framebuffer, not
  // through a second, emulated-GPU renderer behind it.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Signals are the front end's (they request a stop, hosts/shared/stop.h);
  // SDL's own would turn them into quit events only while events are read.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  QuietStderr quiet;  // the display libraries SDL tries on the way
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    quiet.restore();
    std::fprintf(stderr, "velnox: no display: %s; try --headless\n", SDL_GetError());
    return false;
  }
  quiet.restore();
  video_ = true;
  // With no display SDL falls back on a driver that shows nothing, where a
  // key would be waited for forever.
  const char* driver = SDL_GetCurrentVideoDriver();
  if ((asked == nullptr || *asked == '\0') && shows_nothing(driver)) {
    std::fprintf(stderr,
                 "velnox: no display: SDL found none to open a window on (only its '%s' "
                 "driver, which shows nothing); try --headless\n",
                 driver);
    close();
    return false;
  }
  if (!window_.open(config_, wants_gpu(driver))) {
    close();
    return false;
  }
  SDL_StartTextInput();
  pads_.open();  // without them the keyboard plays alone
  request_fine_timers();
  // A volume of 0 is as mute: no sound device at all.
  open_sound();
  set_pacing(window_.refresh_ns());
  run_.start(clock_.now_ns());
  return true;
}

bool SdlHost::wants_gpu(const char* video_driver) {
  // Answered without loading GL, which this process should never load on a
  // GPU that the CPU emulates.
  const char* render = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  return !(render != nullptr && SDL_strcasecmp(render, "software") == 0) &&
         renderer_has_a_gpu(video_driver);
}

void SdlHost::close() {
  speaker_.close();
  pads_.close();
  window_.close();
  if (video_) SDL_Quit();
  video_ = false;
}

// ---------------------------------------------------------------------------
// Waits.

void SdlHost::end_if_stopped() {
  if (stop_requested()) pc::exit(0);
}

void SdlHost::wait(unsigned ms) {
  end_if_stopped();
  stamp_screen();
  const int64_t now = clock_.now_ns();
  const int64_t until = run_.wait(now, ms);
  if (until > now) {
    sleep_to(until);
  } else if (run_.lead_at(now) < 0) {
    // Behind real time the waits make up the lag without sleeping; the
    // screen, the sound and the events are still seen to as they fall due.
    speaker_.flush();
    present_if_due(now);
    pump_if_due();
  }
  // Within its lead the game goes on at once.
}

// While a key is wanted a pad's buttons give keys (gamepad.h).
struct SdlHost::KeyWanted {
  explicit KeyWanted(SdlHost& h) : host(h) { host.key_wanted_ = true; }
  ~KeyWanted() { host.key_wanted_ = false; }
  SdlHost& host;
};

void SdlHost::before_key_read() {
  // A key is wanted from here on: the events read while real time catches up
  // count, the presses made before do not.
  key_wait_since_ = SDL_GetTicks();
  in_play_ = false;
  KeyWanted wanted(*this);
  catch_up();
}

void SdlHost::catch_up() {
  end_if_stopped();
  stamp_screen();
  const int64_t now = clock_.now_ns();
  const int64_t until = run_.before_input(now);
  if (until > now) {
    sleep_to(until);
  } else {
    speaker_.flush();
    present_if_due(now);
    pump();
  }
}

void SdlHost::stamp_screen() {
  const uint64_t version = shown_version();
  if (version == stamped_version_) return;
  stamped_version_ = version;
  screen_stamp_ns_ = run_.game_ns();
}

void SdlHost::sleep_to(int64_t until) {
  // The speaker's changes go to the device once a sleep, not one by one.
  speaker_.flush();
  // The thread wakes at the sleep's end and for a present that cannot wait
  // for it; the events are read at each wake.
  for (;;) {
    const int64_t now = clock_.now_ns();
    if (plan_.present_now(now, until, screen_due())) present_if_due(until);
    if (now >= until) break;
    clock_.sleep_until_ns(plan_.next_wake(now, until, screen_due(), run_.quiet_burst()));
    end_if_stopped();
    const int64_t paused_before = paused_ns_;
    pump_if_due();
    until += paused_ns_ - paused_before;  // a pause holds the game's time
  }
  pump();
}

void SdlHost::set_pacing(int64_t refresh_ns) {
  // After an input read the game runs at most one refresh ahead, so that
  // what the read changed is shown within one; then, until the next read,
  // in bursts of the whole refreshes nearest kQuietFrameNs, each shown at
  // its end: the screen then changes for the eye about 20 times a second
  // and the thread wakes twice a burst (the sleep and the display's answer
  // to the present).
  run_.set_lead(refresh_ns);
  const int64_t refreshes = std::max<int64_t>(1, (kQuietFrameNs + refresh_ns / 2) / refresh_ns);
  run_.set_quiet_lead(refreshes * refresh_ns);
  // A present within half a refresh of a sleep's end waits for the end;
  // within two after a burst that read nothing (the beam's last rows before
  // the frame's delay), since it answers no key.
  plan_.set_merge(refresh_ns / 2, 2 * refresh_ns);
}

void SdlHost::pump_if_due() {
  // Within a long sleep the display's events are read every few
  // milliseconds, which is plenty for keys and the window.
  if (clock_.now_ns() - last_pump_ns_ >= kPumpIntervalNs) pump();
}

void SdlHost::wait_for_key() {
  const uint64_t before = keys_pushed_;
  end_if_stopped();
  KeyWanted wanted(*this);
  speaker_.flush();
  pump();
  while (keys_pushed_ == before) {
    present_if_due(std::numeric_limits<int64_t>::max());
    if (pads_.any()) {
      // SDL would poll the pads every millisecond while waiting on events;
      // a few times a frame is enough.
      clock_.sleep_until_ns(
          std::min(clock_.now_ns() + kPadPollNs, window_.screen_changed()
                                                     ? window_.next_present_ns()
                                                     : std::numeric_limits<int64_t>::max()));
      end_if_stopped();
      pump();
      continue;
    }
    // Blocks on events; wakes for a due present, and now and then to look
    // for a stop request (a signal also cuts the display's wait short).
    int timeout_ms = 250;
    if (window_.screen_changed()) {
      const int64_t until = (window_.next_present_ns() - clock_.now_ns()) / kMsNs + 1;
      timeout_ms = static_cast<int>(std::clamp<int64_t>(until, 1, timeout_ms));
    }
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, timeout_ms) != 0) handle(e);
    end_if_stopped();
    pump();
  }
  // The time spent waiting for the key was not the game's to make up.
  run_.after_input_wait(clock_.now_ns());
}

// ---------------------------------------------------------------------------
// Events and keys.

void SdlHost::pump() {
  last_pump_ns_ = clock_.now_ns();
  // Peeked rather than polled: a quit thrown out of the loop leaves nothing
  // of SDL's own polling behind to hold up the next pump.
  SDL_PumpEvents();
  SDL_Event e;
  // Once a pause is asked for, the events after it are the pause's.
  while (!pause_wanted_ && SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
    handle(e);
  }
  if (pause_wanted_) pause();
}

void SdlHost::handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      pc::exit(0);
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) pc::exit(0);
      if (!focus_event(e.window)) window_.window_event(e.window);
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      window_.device_reset();
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      held_.set(e.key.keysym.scancode, e.type == SDL_KEYDOWN);
      const std::optional<Action> bound = bound_.set(e.key.keysym.scancode, e.type == SDL_KEYDOWN);
      if (e.type == SDL_KEYDOWN) key_down(e.key, bound);
      break;
    }
    case SDL_TEXTINPUT:
      if (drop_text_) {
        drop_text_ = false;
        break;
      }
      for (const KeyPress k : translate_text(e.text.text, held_)) push(k);
      break;
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_CONTROLLERAXISMOTION:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      // Start pauses while the game plays; at a key wait it is a key.
      if (e.type == SDL_CONTROLLERBUTTONDOWN && in_play_ && !key_wanted_ &&
          e.cbutton.button == SDL_CONTROLLER_BUTTON_START) {
        pause_wanted_ = true;
      }
      if (const auto key = pads_.handle(e, key_wanted_, key_wait_since_, line_being_read())) {
        push(*key);
      }
      break;
    default:
      break;
  }
}

void SdlHost::push(KeyPress key) {
  if (keyboard_push(key.ascii, key.scan)) ++keys_pushed_;
}

void SdlHost::key_down(const SDL_KeyboardEvent& k, std::optional<Action> bound) {
  drop_text_ = false;
  if (pauses(k.keysym.scancode, in_play_, bound_)) {
    // Held, it does not pause again once the pause is over.
    if (k.repeat == 0) pause_wanted_ = true;
    drop_text_ = true;
    return;
  }
  if (in_play_ && bound) {
    // In play a bound key is its action's flag bit, not a key of the game's.
    drop_text_ = true;
    return;
  }
  const KeyAction a = translate_key(k.keysym.scancode, k.keysym.sym, (k.keysym.mod & KMOD_NUM) != 0,
                                    k.repeat != 0, held_);
  if (a.kind == KeyAction::kKey) push(a.key);
  window_key(a);
}

bool SdlHost::window_key(const KeyAction& a) {
  switch (a.kind) {
    case KeyAction::kToggleFullscreen:
      window_.toggle_fullscreen();
      config_.fullscreen = !config_.fullscreen;
      if (config_.changed) config_.changed(config_);
      return true;
    case KeyAction::kScreenshot:
      window_.screenshot();
      return true;
    case KeyAction::kVolumeDown:
      change_volume(-kVolumeStep);
      return true;
    case KeyAction::kVolumeUp:
      change_volume(kVolumeStep);
      return true;
    case KeyAction::kKey:
    case KeyAction::kNone:
      break;
  }
  return false;
}

void SdlHost::open_sound() {
  // A volume of 0 is as mute: no sound device at all. A device that cannot
  // be opened is said once and not tried again.
  if (config_.mute || config_.volume == 0 || sound_tried_) return;
  sound_tried_ = true;
  if (speaker_.open()) speaker_.set_volume(config_.volume);
}

void SdlHost::change_volume(int step) {
  config_.volume = std::clamp(config_.volume + step, 0, kMaxVolume);
  // Turning the sound up ends --mute: the player wants to hear it.
  if (step > 0) config_.mute = false;
  open_sound();
  speaker_.set_volume(config_.volume);
  if (config_.changed) config_.changed(config_);
}

// ---------------------------------------------------------------------------
// The pause.

bool SdlHost::focus_event(const SDL_WindowEvent& w) {
  switch (w.event) {
    case SDL_WINDOWEVENT_FOCUS_LOST:
      held_.clear();  // a key let go elsewhere must not stick
      bound_.clear();
      focused_ = false;
      pause_wanted_ = true;
      return true;
    case SDL_WINDOWEVENT_MINIMIZED:
      focused_ = false;
      pause_wanted_ = true;
      return false;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      focused_ = true;
      return false;
    default:
      return false;
  }
}

void SdlHost::pause() {
  pause_wanted_ = false;
  const int64_t began = clock_.now_ns();
  speaker_.set_paused(true);
  window_.set_paused(true);
  // The paused picture is shown before any event can end the pause.
  clock_.sleep_until_ns(window_.next_present_ns());
  window_.present_if_due(clock_.now_ns(), std::numeric_limits<int64_t>::max());
  if (config_.paused) config_.paused(true);
  bool resumed = false;
  while (!resumed) {
    // Asleep on the events; awake only for a due present (an exposed or
    // resized window) and a few times a second to look for a stop request.
    int timeout_ms = 250;
    if (window_.screen_changed()) {
      const int64_t until = (window_.next_present_ns() - clock_.now_ns()) / kMsNs + 1;
      timeout_ms = static_cast<int>(std::clamp<int64_t>(until, 1, timeout_ms));
    }
    SDL_Event e;
    if (pads_.any()) {
      // SDL would poll the pads every millisecond while waiting on events:
      // a look ten times a second is enough for a button that goes on.
      clock_.sleep_until_ns(clock_.now_ns() +
                            std::min<int64_t>(kPausedPadPollNs, timeout_ms * kMsNs));
      SDL_PumpEvents();
      while (!resumed && SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        resumed = handle_paused(e);
      }
    } else if (SDL_WaitEventTimeout(&e, timeout_ms) != 0) {
      resumed = handle_paused(e);
    }
    end_if_stopped();
    window_.present_if_due(clock_.now_ns(), std::numeric_limits<int64_t>::max());
  }
  pause_wanted_ = false;
  window_.set_paused(false);
  speaker_.set_paused(false);
  const int64_t length = clock_.now_ns() - began;
  run_.paused_for(length);
  screen_stamp_ns_ += length;
  paused_ns_ += length;
  last_pump_ns_ = clock_.now_ns();
  if (config_.paused) config_.paused(false);
}

bool SdlHost::handle_paused(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const bool down = e.type == SDL_KEYDOWN;
      held_.set(e.key.keysym.scancode, down);
      bound_.set(e.key.keysym.scancode, down);
      if (!down || e.key.repeat != 0) return false;
      const KeyAction a = translate_key(e.key.keysym.scancode, e.key.keysym.sym,
                                        (e.key.keysym.mod & KMOD_NUM) != 0, false, held_);
      if (window_key(a)) return false;  // the window's own keys do not end it
      // The key that ends the pause is not the game's, nor is its text.
      drop_text_ = true;
      return focused_;
    }
    case SDL_TEXTINPUT:
      return false;
    case SDL_CONTROLLERBUTTONDOWN:
      pads_.handle(e, false, 0, false);
      return focused_;
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_CONTROLLERAXISMOTION:
    case SDL_CONTROLLERBUTTONUP:
      pads_.handle(e, false, 0, false);
      return false;
    default:
      handle(e);  // quit, the window's events
      return false;
  }
}

}  // namespace

std::unique_ptr<Host> make_sdl_host(const WindowConfig& config, HostClock* clock) {
  static MachineClock machine;
  auto host = std::make_unique<SdlHost>(config, clock != nullptr ? *clock : machine);
  if (!host->open()) return nullptr;
  return host;
}

}  // namespace pc
