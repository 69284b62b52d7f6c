// The window, its renderer or framebuffer, and presenting the screen.
#include "hosts/sdl/window.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "hosts/sdl/gpu_probe.h"
#include "hosts/sdl/pause_overlay.h"
#include "hosts/shared/png.h"
#include "platform/gfx/gfx.h"
#include "platform/pc/host_services.h"

namespace pc {
namespace {

constexpr int64_t kMsNs = 1'000'000;
constexpr int kTextW = kTextCols * 8, kTextH = kTextRows * 8;  // 640 x 200

// True when the renderer runs on an OpenGL that the CPU emulates: scaling
// and sending only what changed then costs far less than a full GPU frame.
bool emulated_gpu(const SDL_RendererInfo& info) {
  const char* name = gl_renderer_name(info);
  return name != nullptr && emulated_gl(name);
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

}  // namespace

bool SdlWindow::fail() {
  std::fprintf(stderr, "velnox: cannot open a window (%s); try --headless\n", SDL_GetError());
  close();
  return false;
}

bool SdlWindow::open(const WindowConfig& config, bool gpu) {
  config_ = config;
  // A comfortable size: the largest whole scale that fits well on the desktop.
  const int frame_h = config_.square_pixels ? gfx::kHeight : 240;
  SDL_Rect usable{0, 0, 1280, 800};
  const bool known = SDL_GetDisplayUsableBounds(0, &usable) == 0;
  int scale = config_.scale;
  if (scale <= 0) {
    scale = 1;
    while (scale < 4 && gfx::kWidth * (scale + 1) <= usable.w * 9 / 10 &&
           frame_h * (scale + 1) <= usable.h * 9 / 10) {
      ++scale;
    }
  } else if (known && (gfx::kWidth * scale > usable.w || frame_h * scale > usable.h)) {
    // Asked for more than the desktop holds: the largest scale that fits.
    int fits = scale;
    while (fits > 1 && (gfx::kWidth * fits > usable.w || frame_h * fits > usable.h)) --fits;
    std::fprintf(stderr,
                 "velnox: --scale %d makes a %d x %d window, larger than the desktop's %d x %d; "
                 "using --scale %d\n",
                 scale, gfx::kWidth * scale, frame_h * scale, usable.w, usable.h, fits);
    scale = fits;
  }
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (config_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow("VELNOX", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             gfx::kWidth * scale, frame_h * scale, flags);
  if (window_ == nullptr) return fail();
  // With a GPU, SDL's best renderer (or the one SDL_RENDER_DRIVER names);
  // without one, or when it turns out emulated after all, or none works, the
  // host draws into the window's framebuffer itself.
  use_surface_ = !gpu;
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
  if (use_surface_ && SDL_GetWindowSurface(window_) == nullptr) return fail();
  if (renderer_ != nullptr) {
    text_tex_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                  SDL_TEXTUREACCESS_STREAMING, kTextW, kTextH);
    gfx_tex_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                 SDL_TEXTUREACCESS_STREAMING, gfx::kWidth, gfx::kHeight);
    if (text_tex_ == nullptr || gfx_tex_ == nullptr) return fail();
    SDL_SetTextureScaleMode(text_tex_, SDL_ScaleModeNearest);
    SDL_SetTextureScaleMode(gfx_tex_, SDL_ScaleModeNearest);
  }
  SDL_SetWindowMinimumSize(window_, gfx::kWidth / 2, gfx::kHeight / 2);
  if (config_.fullscreen) SDL_ShowCursor(SDL_DISABLE);
  refresh_rate();
  return true;
}

void SdlWindow::close() {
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
}

void SdlWindow::window_event(const SDL_WindowEvent& e) {
  if (e.event == SDL_WINDOWEVENT_DISPLAY_CHANGED) refresh_rate();
  if (e.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.event == SDL_WINDOWEVENT_RESIZED) {
    relayout_ = true;
  }
  dirty_ = true;  // exposed, resized, restored, moved to another display...
}

void SdlWindow::device_reset() {
  dirty_ = true;
  shown_version_ = std::numeric_limits<uint64_t>::max();
}

// ---------------------------------------------------------------------------
// The window's own keys.

void SdlWindow::toggle_fullscreen() {
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  bare_x11_.fullscreen_changed(window_, !full);
  SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
  dirty_ = true;
  relayout_ = true;
}

void SdlWindow::screenshot() {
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

void SdlWindow::refresh_rate() {
  SDL_DisplayMode mode{};
  int hz = 60;
  if (SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0) {
    hz = mode.refresh_rate;
  }
  refresh_ns_ = 1'000'000'000 / hz;
}

// ---------------------------------------------------------------------------
// Presenting.

bool SdlWindow::screen_changed() const {
  const bool graphics = gfx::graphics_open();
  const uint64_t version = graphics ? gfx::screen_version() : text_version();
  return dirty_ || graphics != shown_graphics_ || version != shown_version_;
}

void SdlWindow::present_if_due(int64_t now_ns, int64_t deadline_ns) {
  if (!screen_changed()) return;
  if (now_ns < next_present_ns()) return;
  last_present_ns_ = now_ns;
  if (use_surface_) {
    const bool graphics = gfx::graphics_open();
    draw_surface(graphics, graphics ? gfx::screen_version() : text_version());
    return;
  }
  // Vsync only when waiting for the display cannot hold the wait past its end.
  const int vsync = deadline_ns - now_ns > refresh_ns_ + 2 * kMsNs ? 1 : 0;
  if (vsync != vsync_) {
    SDL_RenderSetVSync(renderer_, vsync);
    vsync_ = vsync;
  }
  draw();
  SDL_RenderPresent(renderer_);
}

const uint8_t* SdlWindow::source(bool graphics) {
  if (graphics) return gfx::screen();
  indexed_.resize(static_cast<std::size_t>(kTextW) * kTextH);
  render_text_screen(indexed_.data());
  return indexed_.data();
}

void SdlWindow::draw_surface(bool graphics, uint64_t version) {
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
  // The picture is laid out in the size the window really has, which SDL's
  // framebuffer may not know yet (a fullscreen asked for and not done).
  // Asked again after every change of size or mode only.
  if (relayout_ || real_w_ > window->w || real_h_ > window->h) {
    real_w_ = window->w;
    real_h_ = window->h;
    if (BareX11::real_size(window_, real_w_, real_h_)) {
      real_w_ = std::min(real_w_, window->w);
      real_h_ = std::min(real_h_, window->h);
    }
    relayout_ = false;
  }
  const int out_w = real_w_, out_h = real_h_;
  const bool full = dirty_ || graphics != shown_graphics_ || scaler_.src_w() != sw ||
                    scaler_.out_w() != out_w || scaler_.out_h() != out_h ||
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
    scaler_.configure(out_w, out_h, sw, sh, config_.square_pixels);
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
  if (paused_ && full) draw_pause_overlay(target, SDL_Rect{0, 0, out_w, out_h});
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

void SdlWindow::upload(bool graphics) {
  const int w = graphics ? gfx::kWidth : kTextW;
  const int h = graphics ? gfx::kHeight : kTextH;
  const std::size_t count = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  const std::array<uint32_t, 4> colours = argb_palette(graphics);
  const uint8_t* pixels = source(graphics);
  argb_.resize(count);
  for (std::size_t i = 0; i < count; ++i) argb_[i] = colours[pixels[i] & 3];
  SDL_UpdateTexture(graphics ? gfx_tex_ : text_tex_, nullptr, argb_.data(), w * 4);
}

bool SdlWindow::ensure_crisp(int w, int h) {
  if (crisp_ != nullptr && crisp_w_ == w && crisp_h_ == h) return true;
  if (crisp_ != nullptr) SDL_DestroyTexture(crisp_);
  crisp_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
  if (crisp_ == nullptr) return false;
  SDL_SetTextureScaleMode(crisp_, SDL_ScaleModeLinear);
  crisp_w_ = w;
  crisp_h_ = h;
  return true;
}

void SdlWindow::draw() {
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
                                      graphics ? gfx::kHeight : kTextH, config_.square_pixels);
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
  if (paused_) draw_pause_overlay(renderer_, frame);
}

}  // namespace pc
