// The game's module-level state and its start values (written once, by
// reset_state).
#include "game/state.h"

#include <cstring>

#include "game/flow.h"

namespace velnox {

int16_t xa;
int16_t xn;
float yn;
float xu;
int16_t yu;
int16_t fg;
int16_t pu, vd, bo;
int16_t xp, xv, xb;
float yp, yv, yb;

float score;
float rec;
char hig[4];
int16_t nd;
int16_t die;
int16_t sp;
int16_t fr;
int16_t gr;
const int16_t vel[3] = {60, 30, 10};
int16_t df;

int8_t cd;
int16_t t1;
int16_t vl;
int16_t ag;
int16_t hy;
int16_t kh;

char n[12];
char oj[40];
gfx::textsettingstype str;
int16_t i, j;
int handle;
uint8_t draw[350];
uint8_t scr[5500];
uint8_t scr2[19825];

void reset_state() {
  xa = 0;
  xn = 0;
  yn = 0.0f;
  xu = 0.0f;
  yu = 0;
  fg = 0;
  pu = vd = bo = 0;
  xp = xv = xb = 0;
  yp = yv = yb = 0.0f;

  score = 0.0f;
  rec = 5000.0f;
  std::memcpy(hig, "QEV", sizeof hig);
  nd = 0;
  die = 0;
  sp = 0;
  fr = 0;
  gr = 0;
  df = 0;

  cd = 0;
  t1 = 0;
  vl = 0;
  ag = 0;
  hy = 0;
  kh = 0;

  std::memset(n, 0, sizeof n);
  std::memset(oj, 0, sizeof oj);
  str = gfx::textsettingstype{};
  i = 0;
  j = 0;
  handle = 0;
  std::memset(draw, 0, sizeof draw);
  std::memset(scr, 0, sizeof scr);
  std::memset(scr2, 0, sizeof scr2);
  game_number = 0;
  wave_number = 0;
  frame_number = 0;
}

namespace {

// The variables above start at zero; the run's start values are written by
// reset_state alone, here before main runs and again wherever a fresh run is
// wanted.
[[maybe_unused]] const bool kStartValues = (reset_state(), true);

}  // namespace

}  // namespace velnox
