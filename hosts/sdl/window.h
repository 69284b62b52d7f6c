// The window and what it shows: the text or the graphics screen, scaled into
// a 4:3 (or square-pixel) frame with black borders, presented at most once a
// display refresh and only when something changed. With a GPU the renderer
// scales; without one (or with one the CPU emulates) the window's own
// framebuffer is drawn by the CPU scaler and only changed parts are sent.
#pragma once

#include <SDL_events.h>
#include <SDL_render.h>
#include <SDL_video.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "hosts/sdl/bare_x11.h"
#include "hosts/sdl/host_sdl.h"
#include "hosts/sdl/scaler.h"

namespace pc {

class SdlWindow {
 public:
  SdlWindow() = default;
  ~SdlWindow() { close(); }
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  // Creates the window, with a renderer when `gpu` (renderer_has_a_gpu)
  // and otherwise none: video must be initialised. False with one error line
  // on standard error.
  bool open(const WindowConfig& config, bool gpu);
  void close();

  // A window event (resized, exposed, moved to another display...).
  void window_event(const SDL_WindowEvent& e);
  // The renderer lost its textures: everything is drawn again.
  void device_reset();

  // The window's own keys.
  void toggle_fullscreen();
  void screenshot();

  // While paused the picture is shown dimmed, under "PAUSA" (pause_overlay.h).
  void set_paused(bool paused) {
    paused_ = paused;
    dirty_ = true;
  }

  // Whether the screen differs from what the window shows.
  bool screen_changed() const;
  // When the next present may happen (one display refresh after the last).
  int64_t next_present_ns() const { return last_present_ns_ + refresh_ns_ - kHalfMsNs; }
  int64_t refresh_ns() const { return refresh_ns_; }
  // Shows the screen if it changed and a refresh has passed; a wait ending at
  // deadline_ns is not held past it by the display's vertical sync.
  void present_if_due(int64_t now_ns, int64_t deadline_ns);

 private:
  static constexpr int64_t kHalfMsNs = 500'000;

  bool fail();
  void refresh_rate();
  const uint8_t* source(bool graphics);
  void draw();
  void draw_surface(bool graphics, uint64_t version);
  void upload(bool graphics);
  bool ensure_crisp(int w, int h);

  WindowConfig config_;
  SDL_Window* window_ = nullptr;
  BareX11 bare_x11_;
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
  bool relayout_ = true;        // the window's real size is to be asked again
  int real_w_ = 0, real_h_ = 0;  // the part of the framebuffer the window shows

  bool dirty_ = true;
  bool paused_ = false;
  bool shown_graphics_ = false;
  uint64_t shown_version_ = std::numeric_limits<uint64_t>::max();
  int64_t last_present_ns_ = 0;
  int64_t refresh_ns_ = 1'000'000'000 / 60;
  int vsync_ = -1;
  std::vector<uint8_t> indexed_;
  std::vector<uint32_t> argb_;
};

}  // namespace pc
