// The emblem capture and the opening show: the ship paints the first emblem
// back with its beam, an enemy shoots it down, an enemy paints the second
// emblem pixel by pixel, then a curtain, the credits and the title.
#include "screens/intro.h"

#include <cstdint>

#include "game/beam.h"
#include "game/explosion.h"
#include "game/frame.h"
#include "game/state.h"
#include "platform/gfx/gfx.h"
#include "platform/pc/pc.h"
#include "screens/text.h"

namespace velnox {

namespace {

// The capture rectangles: top-left corner and size.
constexpr int kKvoX = 40, kKvoY = 10, kKvoCols = 220, kKvoRows = 25;
constexpr int kAnosX = 10, kAnosY = 120, kAnosCols = 305, kAnosRows = 65;

constexpr int kShipY = 40;          // the ship, painting and shot down
constexpr int kShooterY = 60;       // the enemy that shoots it down
constexpr int kPainterY = 100;      // the enemy that paints "30 anos"
constexpr int kLastKvoStep = 218;   // capture column 219 is never painted
constexpr int kLastAnosStep = 303;  // capture column 304 is never painted

// The title's notice; the two lines after it continue the sentence.
constexpr const char* kNotice = "VELNOX (c) Todos os direitos reservados";

}  // namespace

void capture_kvo() {
  gfx::cleardevice();
  gfx::settextstyle(gfx::kTriplexFont, 0, 3);
  gfx::outtextxy(kKvoX, kKvoY, "KVO TARVELMONDI");
  for (int col = 0; col < kKvoCols; ++col) {
    for (int r = 0; r < kKvoRows; ++r) {
      scr[col * kKvoRows + r] = static_cast<uint8_t>(gfx::getpixel(kKvoX + col, kKvoY + r));
    }
  }
}

void capture_anos() {
  gfx::cleardevice();
  gfx::setcolor(2);
  gfx::settextstyle(gfx::kGothicFont, 0, 8);
  gfx::outtextxy(20, 100, "30 anos");
  for (int col = 0; col < kAnosCols; ++col) {
    for (int r = 0; r < kAnosRows; ++r) {
      const int c = gfx::getpixel(kAnosX + col, kAnosY + r);
      scr2[col * kAnosRows + r] = static_cast<uint8_t>(c);
      gfx::putpixel(kAnosX + col, kAnosY + r, 3 - c);
    }
  }
}

void GetKVO() {
  capture_kvo();
  capture_anos();
  gfx::cleardevice();
}

void intro_ship_paints_name() {
  gfx::cleardevice();
  for (int col = 0; col <= kLastKvoStep; ++col) {
    if (col > 0) xor_image(39 + col, kShipY, kShip);
    xor_image(40 + col, kShipY, kShip);
    gfx::setcolor(3);
    Fire(static_cast<int16_t>(47 + col), 35, 11, -1, 1);
    const int left = 47 + col, right = 48 + col;
    for (int r = kKvoRows - 1; r >= 0; --r) {
      const int y = kKvoY + r;
      gfx::putpixel(left, y, pc::rand() % 4);
      gfx::putpixel(right, y, pc::rand() % 4);
      gfx::putpixel(left, y, pc::rand() % 4);
      gfx::putpixel(right, y, pc::rand() % 4);
      const int c = scr[col * kKvoRows + r];
      gfx::putpixel(left, y, c);
      gfx::putpixel(right, y, c);
    }
  }
  xor_image(40 + kLastKvoStep, kShipY, kShip);
}

void intro_ship_shot_down() {
  for (int p = 258; p >= 152; --p) {
    if (p < 258) {
      xor_image(p + 1, kShipY, kShip);
      xor_image(p + 1, kShooterY, kEnemy);
    }
    xor_image(p, kShipY, kShip);
    xor_image(p, kShooterY, kEnemy);
  }
  Fire(160, 58, 39, -1, 1);
  Explosion(160, 48);
  xor_image(152, kShooterY, kEnemy);
}

void intro_enemy_paints_anos_column(int16_t col) {
  if (col > 0) xor_image(2 + col, kPainterY, kEnemy);
  xor_image(3 + col, kPainterY, kEnemy);
  const int x = kAnosX + col;
  for (int r = kAnosRows - 1; r >= 0; --r) {
    const int y = kAnosY + r;
    for (int s = 0; s < 5; ++s) {
      gfx::putpixel(x, y, 1 + pc::rand() % 3);
      beep();
    }
    gfx::putpixel(x, y, scr2[col * kAnosRows + r]);
  }
}

void intro_enemy_paints_anos() {
  for (int col = 0; col <= kLastAnosStep; ++col) {
    intro_enemy_paints_anos_column(static_cast<int16_t>(col));
  }
  // Off the right edge since x = 305: this erasure, like the last two draws,
  // draws nothing.
  xor_image(3 + kLastAnosStep, kPainterY, kEnemy);
}

void intro_curtain() {
  gfx::setcolor(3);
  Pause();
  gfx::setcolor(0);
  gfx::line(0, 100, 319, 100);
  for (int k = 0; k <= 99; ++k) {
    gfx::line(0, k, 319, k);
    gfx::line(0, 200 - k, 319, 200 - k);
  }
}

void intro_credits() {
  gfx::setcolor(3);
  gprintf("Quelvarindo", 40, gfx::kGothicFont, 2);
  const auto h = static_cast<int16_t>(gfx::textheight("H"));
  gprintf("Tormesk", static_cast<int16_t>(42 + h), gfx::kGothicFont, 2);
  gprintf("e Vindraleo", static_cast<int16_t>(44 + 2 * h), gfx::kGothicFont, 2);
  gprintf("APRESENTAM ...", 150, gfx::kTriplexFont, 3);
  Pause();
  gfx::cleardevice();
}

void intro_title() {
  gfx::setcolor(2);
  gprintf("VELNOX", 20, gfx::kTriplexFont, 5);
  const int h = gfx::textheight("H");
  gfx::line(10, 23 + h, 300, 23 + h);
  gfx::line(10, 26 + h, 300, 26 + h);
  gfx::settextstyle(gfx::kDefaultFont, 0, 1);
  const int h8 = gfx::textheight("H");
  gfx::setcolor(3);
  gfx::outtextxy(5, 80, kNotice);
  gfx::outtextxy(5, 82 + h8, "... a turma 5o. K da area de PD e");
  gfx::outtextxy(5, 84 + 2 * h8, " a KVO TARVELMONDI pelos seus 30 anos");
  gprintf("Pressione uma tecla para seguir...", 150, gfx::kDefaultFont, 1);
  Pause();
  gfx::cleardevice();
}

void intro() {
  intro_ship_paints_name();
  intro_ship_shot_down();
  intro_enemy_paints_anos();
  intro_curtain();
  intro_credits();
  intro_title();
}

}  // namespace velnox
