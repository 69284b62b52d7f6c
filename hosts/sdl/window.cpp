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

namespace pc {
namespace {

constexpr int64_t kMsNs = 1'000'000;

// True when the renderer runs on an OpenGL that the CPU emulates: scaling
// and sending only what changed then costs far less than a full GPU frame.
bool emulated_gpu(const SDL_RendererInfo& info) {
  const char* name = gl_renderer_name(info);
  return name != nullptr && emulated_gl(name);
}

// The shown screen's colours as ARGB; the four that a colour number's two
// bits can name (those past the palette's end black).
std::array<uint32_t, 4> argb_palette(const ShownScreen& shown) {
  std::array<uint32_t, 4> palette{};
  for (std::size_t c = 0; c < palette.size(); ++c) {
    const uint8_t* rgb = shown.palette[c < shown.palette.size() ? c : 0];
    palette[c] = 0xFF000000U | (uint32_t{rgb[0]} << 16) | (uint32_t{rgb[1]} << 8) | rgb[2];
  }
  return palette;
}

// The window events after which the whole window is drawn again: those
// that may have lost or resized what it showed.
bool repaints(Uint8 event) {
  switch (event) {
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
      return true;
    default:
      return false;  // moved, entered, left, focus...
  }
}

}  // namespace

bool SdlWindow::fail() {
  std::fprintf(stderr, "velnox: cannot open a window (%s); try --headless\n", SDL_GetError());
  close();
  return false;
}

bool SdlWindow::open(const WindowConfig& config, bool gpu, bool any_renderer) {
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
    if (renderer_ != nullptr && !any_renderer && SDL_GetRendererInfo(renderer_, &info) == 0 &&
        ((info.flags & SDL_RENDERER_SOFTWARE) != 0 || emulated_gpu(info))) {
      SDL_DestroyRenderer(renderer_);
      renderer_ = nullptr;
    }
    use_surface_ = renderer_ == nullptr;
  }
  if (use_surface_ && SDL_GetWindowSurface(window_) == nullptr) return fail();
  if (renderer_ != nullptr) {
    text_tex_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                  kTextWidth, kTextHeight);
    gfx_tex_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 gfx::kWidth, gfx::kHeight);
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
  if (repaints(e.event)) dirty_ = true;
}

void SdlWindow::device_reset() { dirty_ = true; }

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

bool SdlWindow::screen_changed() const { return dirty_ || shown_version() != shown_version_; }

void SdlWindow::present_if_due(int64_t now_ns, int64_t deadline_ns) {
  if (!screen_changed()) return;
  if (now_ns < next_present_ns()) return;
  const ShownScreen shown = shown_screen(text_);
  const bool full = dirty_ || shown.graphics != shown_graphics_ ||
                    shown_pixels_.size() != static_cast<std::size_t>(shown.width) * shown.height;
  const Drawn drawn = use_surface_ ? draw_surface(shown, full) : draw_renderer(shown, full);
  if (drawn == Drawn::kNothing) return;
  // A failure waits a refresh too rather than being tried again at once.
  last_present_ns_ = now_ns;
  if (drawn == Drawn::kFailed) return;
  ++sent_.presents;
  if (use_surface_) return;
  // Vsync only when waiting for the display cannot hold the wait past its end.
  const int vsync = deadline_ns - now_ns > refresh_ns_ + 2 * kMsNs ? 1 : 0;
  if (vsync != vsync_) {
    SDL_RenderSetVSync(renderer_, vsync);
    vsync_ = vsync;
  }
  SDL_RenderPresent(renderer_);
}

void SdlWindow::find_changes(const ShownScreen& shown, bool full) {
  const int w = shown.width, h = shown.height;
  spans_.clear();
  if (full) {
    shown_pixels_.assign(shown.pixels, shown.pixels + static_cast<std::ptrdiff_t>(w) * h);
    spans_.push_back({0, h - 1, 0, w - 1});
  } else {
    // The graphics screen says which rows were drawn on since it was shown;
    // the text screen changes seldom and is looked at whole.
    const uint64_t* drawn = shown.graphics ? gfx::row_versions() : nullptr;
    for (int y = 0; y < h; ++y) {
      if (drawn != nullptr && drawn[y] <= shown_gfx_version_) continue;
      const uint8_t* now = shown.pixels + static_cast<std::ptrdiff_t>(y) * w;
      uint8_t* was = shown_pixels_.data() + static_cast<std::ptrdiff_t>(y) * w;
      if (std::equal(now, now + w, was)) continue;
      int a = 0, b = w - 1;
      while (now[a] == was[a]) ++a;
      while (now[b] == was[b]) --b;
      std::copy(now + a, now + b + 1, was + a);
      // Rows next to each other go as one rectangle.
      if (!spans_.empty() && spans_.back().y1 == y - 1) {
        Span& s = spans_.back();
        s.y1 = y;
        s.x0 = std::min(s.x0, a);
        s.x1 = std::max(s.x1, b);
      } else {
        spans_.push_back({y, y, a, b});
      }
    }
  }
  shown_graphics_ = shown.graphics;
  shown_version_ = shown_version();
  shown_gfx_version_ = gfx::screen_version();
  dirty_ = false;
  for (const Span& s : spans_) sent_.rows += static_cast<uint64_t>(s.y1 - s.y0 + 1);
}

SdlWindow::Drawn SdlWindow::draw_surface(const ShownScreen& shown, bool full) {
  const int sw = shown.width, sh = shown.height;
  SDL_Surface* window = SDL_GetWindowSurface(window_);
  if (window == nullptr) return Drawn::kFailed;
  // Straight into the window's framebuffer when it is 32-bit RGB, else
  // through a shadow picture of the same size.
  const Uint32 format = window->format->format;
  const bool direct = format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
  if (!direct && (shadow_ == nullptr || shadow_->w != window->w || shadow_->h != window->h)) {
    if (shadow_ != nullptr) SDL_FreeSurface(shadow_);
    shadow_ = SDL_CreateRGBSurfaceWithFormat(0, window->w, window->h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (shadow_ == nullptr) return Drawn::kFailed;
    full = true;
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
  full = full || scaler_.src_w() != sw || scaler_.src_h() != sh || scaler_.out_w() != out_w ||
         scaler_.out_h() != out_h;
  if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return Drawn::kFailed;
  find_changes(shown, full);
  const std::array<uint32_t, 4> palette = argb_palette(shown);
  auto* out = static_cast<uint32_t*>(target->pixels);
  const int pitch = target->pitch / 4;
  rects_.clear();
  if (full) {
    scaler_.configure(out_w, out_h, sw, sh, config_.square_pixels);
    SDL_FillRect(target, nullptr, 0);
    scaler_.draw(shown.pixels, palette.data(), out, pitch, 0, 0, sw - 1, sh - 1);
    rects_.push_back({0, 0, window->w, window->h});
  } else {
    for (const Span& s : spans_) {
      const PixelRect r =
          scaler_.draw(shown.pixels, palette.data(), out, pitch, s.x0, s.y0, s.x1, s.y1);
      if (r.w > 0 && r.h > 0) rects_.push_back({r.x, r.y, r.w, r.h});
    }
  }
  if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
  if (paused_ && full) draw_pause_overlay(target, SDL_Rect{0, 0, out_w, out_h});
  if (rects_.empty()) return Drawn::kNothing;
  if (!direct) {
    for (SDL_Rect& r : rects_) {
      SDL_Rect to = r;
      SDL_BlitSurface(shadow_, &r, window, &to);
    }
  }
  SDL_UpdateWindowSurfaceRects(window_, rects_.data(), static_cast<int>(rects_.size()));
  return Drawn::kSent;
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

SdlWindow::Drawn SdlWindow::draw_renderer(const ShownScreen& shown, bool full) {
  find_changes(shown, full);
  if (spans_.empty()) return Drawn::kNothing;
  // The changed rectangles into the screen's texture, which keeps the rest.
  SDL_Texture* source = shown.graphics ? gfx_tex_ : text_tex_;
  const std::array<uint32_t, 4> colours = argb_palette(shown);
  for (const Span& s : spans_) {
    const int w = s.x1 - s.x0 + 1, h = s.y1 - s.y0 + 1;
    argb_.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    uint32_t* out = argb_.data();
    for (int y = s.y0; y <= s.y1; ++y) {
      const uint8_t* row = shown.pixels + static_cast<std::ptrdiff_t>(y) * shown.width;
      for (int x = s.x0; x <= s.x1; ++x) *out++ = colours[row[x] & 3];
    }
    const SDL_Rect rect{s.x0, s.y0, w, h};
    SDL_UpdateTexture(source, &rect, argb_.data(), w * 4);
  }

  int out_w = 0, out_h = 0;
  SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
  const ViewLayout view =
      layout_view(out_w, out_h, shown.width, shown.height, config_.square_pixels);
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
  return Drawn::kSent;
}

}  // namespace pc
