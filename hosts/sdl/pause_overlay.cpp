// The paused picture's dimming and label.
#include "hosts/sdl/pause_overlay.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>

#include "platform/gfx/font8x8.h"

namespace pc {
namespace {

// Darkens a frame and draws the label over it, either through an SDL renderer or straight on a
// 32-bit surface. Both ways take their rectangles from pause_label, so the label has the same
// place and shape in each. The dimming comes first, which leaves the label at full white. It works
// on the pixels already there, so a second call on the same picture darkens it again.
constexpr char kLabel[] = "PAUSA";
constexpr int kLabelChars = sizeof kLabel - 1;
constexpr uint8_t kShade = 160;  // of 255: how much of the picture the dimming hides
constexpr uint8_t kInk[3] = {0xFF, 0xFF, 0xFF};

}  // namespace

std::vector<SDL_Rect> pause_label(int frame_x, int frame_y, int frame_w, int frame_h) {
  // About a third of the frame's width, in whole pixels of the face.
  const int cell = std::max(1, std::min(frame_w / (kLabelChars * 8 * 3), frame_h / (8 * 4)));
  // For a frame of 960 x 720 the cell is min(960 / 120, 720 / 32) = 8, which makes the label 320 x
  // 64 at offset (320, 328). The cell never drops below 1, so a frame under 40 x 8 is overrun.
  const int w = kLabelChars * 8 * cell, h = 8 * cell;
  const int x0 = frame_x + (frame_w - w) / 2, y0 = frame_y + (frame_h - h) / 2;
  std::vector<SDL_Rect> rects;
  for (int c = 0; c < kLabelChars; ++c) {
    const uint8_t* glyph = gfx::kFont8x8[static_cast<unsigned char>(kLabel[c])];
    for (int row = 0; row < 8; ++row) {
      // Each row's runs of set bits as one rectangle each.
      for (int bit = 0; bit < 8;) {
        // The top bit is the leftmost pixel. A row of 0x7C skips bit 0 and gives one rectangle,
        // five cells wide, starting at bit 1.
        if ((glyph[row] & (0x80 >> bit)) == 0) {
          ++bit;
          continue;
        }
        int end = bit;
        while (end < 8 && (glyph[row] & (0x80 >> end)) != 0) ++end;
        rects.push_back({x0 + (c * 8 + bit) * cell, y0 + row * cell, (end - bit) * cell, cell});
        bit = end;
      }
    }
  }
  return rects;
}

void draw_pause_overlay(SDL_Renderer* renderer, const SDL_Rect& frame) {
  // The shade's alpha counts only in blend mode. On return the mode is NONE and the colour is the
  // ink, whatever the caller had set.
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, kShade);
  SDL_RenderFillRect(renderer, &frame);
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer, kInk[0], kInk[1], kInk[2], 255);
  const std::vector<SDL_Rect> label = pause_label(frame.x, frame.y, frame.w, frame.h);
  SDL_RenderFillRects(renderer, label.data(), static_cast<int>(label.size()));
}

void draw_pause_overlay(SDL_Surface* surface, const SDL_Rect& frame) {
  // The loop below reads each pixel as a uint32_t, so a surface of another depth is left as it
  // was, without a label.
  if (surface->format->BytesPerPixel != 4) return;
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  // The frame is cut to the surface because the pixels are written directly, with no clipping by
  // SDL.
  const int x0 = std::max(0, frame.x), y0 = std::max(0, frame.y);
  const int x1 = std::min(surface->w, frame.x + frame.w);
  const int y1 = std::min(surface->h, frame.y + frame.h);
  // This is 95, so a channel of 200 becomes 200 * 95 / 255 = 74 and black stays black.
  constexpr uint32_t kKeep = 255 - kShade;
  for (int y = y0; y < y1; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) +
                                            static_cast<std::ptrdiff_t>(y) * surface->pitch);
    for (int x = x0; x < x1; ++x) {
      uint8_t r = 0, g = 0, b = 0;
      SDL_GetRGB(row[x], surface->format, &r, &g, &b);
      row[x] =
          SDL_MapRGB(surface->format, static_cast<uint8_t>(r * kKeep / 255),
                     static_cast<uint8_t>(g * kKeep / 255), static_cast<uint8_t>(b * kKeep / 255));
    }
  }
  // The lock is only for the direct pixel access; it is released before SDL fills the label's
  // rectangles itself.
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  const Uint32 ink = SDL_MapRGB(surface->format, kInk[0], kInk[1], kInk[2]);
  for (const SDL_Rect& r : pause_label(frame.x, frame.y, frame.w, frame.h)) {
    SDL_FillRect(surface, &r, ink);
  }
}

}  // namespace pc
