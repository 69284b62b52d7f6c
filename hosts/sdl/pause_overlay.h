// What the window shows over the game's picture while the game is paused:
// the picture dimmed and "PAUSA" across its middle. Drawn by the host on
// what it presents, never into the game's screen, so a shot shows the game's
// screen alone.
#pragma once

#include <SDL_render.h>
#include <SDL_surface.h>

#include <vector>

namespace pc {

// The label's pixels as rectangles, in the 8 x 8 face at a whole scale that
// fits a frame of frame_w x frame_h at (frame_x, frame_y), centred in it.
std::vector<SDL_Rect> pause_label(int frame_x, int frame_y, int frame_w, int frame_h);

// Over a picture the renderer has drawn into `frame`: dimmed, then labelled.
void draw_pause_overlay(SDL_Renderer* renderer, const SDL_Rect& frame);
// The same on a 32-bit surface (the window's framebuffer or its shadow).
void draw_pause_overlay(SDL_Surface* surface, const SDL_Rect& frame);

}  // namespace pc
