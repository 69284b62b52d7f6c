// The window and what it shows: the text or the graphics screen, scaled into
// a 4:3 (or square-pixel) frame with black borders, presented at most once a
// display refresh and only when a pixel changed. Only the rows that changed
// are converted and sent: with a GPU into the renderer's texture, which the
// renderer scales; without one (or with one the CPU emulates) through the CPU
// scaler into the window's own framebuffer.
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
#include "hosts/shared/shown_screen.h"

namespace pc {

class SdlWindow {
 public:
  SdlWindow() = default;
  ~SdlWindow() { close(); }
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  // Creates the window, with a renderer when `gpu` (renderer_has_a_gpu)
  // and otherwise none: video must be initialised. A software or emulated
  // renderer is put away for the framebuffer unless `any_renderer` (the
  // tests', to show the texture path on a machine without a GPU). False with
  // one error line on standard error.
  bool open(const WindowConfig& config, bool gpu, bool any_renderer = false);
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

  // Whether the screen may differ from what the window shows.
  bool screen_changed() const;
  // When the next present may happen (one display refresh after the last).
  int64_t next_present_ns() const { return last_present_ns_ + refresh_ns_ - kHalfMsNs; }
  int64_t refresh_ns() const { return refresh_ns_; }
  // Shows the screen if it changed and a refresh has passed; a wait ending at
  // deadline_ns is not held past it by the display's vertical sync. A screen
  // drawn again as it was is taken in without a present.
  void present_if_due(int64_t now_ns, int64_t deadline_ns);

  // What has been sent to the display so far: presents, and the screen's
  // rows converted and sent with them.
  struct Sent {
    uint64_t presents = 0;
    uint64_t rows = 0;
  };
  const Sent& sent() const { return sent_; }
  // Whether the screen goes through a renderer's texture (else the window's
  // framebuffer).
  bool uses_renderer() const { return !use_surface_; }

 private:
  static constexpr int64_t kHalfMsNs = 500'000;

  // Source rows y0..y1 that changed, within columns x0..x1 (inclusive).
  struct Span {
    int y0, y1, x0, x1;
  };

  bool fail();
  void refresh_rate();
  // The spans in which `shown` differs from what the window shows, which
  // then takes them in; all of it when `full`.
  void find_changes(const ShownScreen& shown, bool full);
  // Draws what changed (all when `full`) and sends it to the display.
  enum class Drawn { kNothing, kSent, kFailed };
  Drawn draw_surface(const ShownScreen& shown, bool full);
  Drawn draw_renderer(const ShownScreen& shown, bool full);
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
  std::vector<SDL_Rect> rects_;
  bool relayout_ = true;         // the window's real size is to be asked again
  int real_w_ = 0, real_h_ = 0;  // the part of the framebuffer the window shows

  bool dirty_ = true;  // everything is to be drawn and sent again
  bool paused_ = false;
  // What the window shows: its pixels, the screen they are of, its version,
  // and the graphics screen's own version then (for its rows' versions).
  std::vector<uint8_t> shown_pixels_;
  bool shown_graphics_ = false;
  uint64_t shown_version_ = std::numeric_limits<uint64_t>::max();
  uint64_t shown_gfx_version_ = 0;
  std::vector<Span> spans_;
  Sent sent_;
  int64_t last_present_ns_ = 0;
  int64_t refresh_ns_ = 1'000'000'000 / 60;
  int vsync_ = -1;
  std::vector<uint8_t> text_;
  std::vector<uint32_t> argb_;
};

}  // namespace pc
