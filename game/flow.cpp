// The program's run: loading, the opening screens, then games one after the
// other, each a set-up and waves of frames until the lives run out or fifty
// enemies are destroyed.
#include "game/flow.h"

#include "game/frame.h"
#include "game/gameover.h"
#include "game/state.h"
#include "platform/gfx/gfx.h"
#include "platform/pc/pc.h"
#include "screens/instructions.h"
#include "screens/intro.h"
#include "screens/menus.h"
#include "screens/playfield.h"
#include "screens/sprites.h"
#include "screens/text.h"
#include "screens/values.h"

namespace velnox {

void (*after_frame)() = nullptr;
void (*before_round)() = nullptr;
bool skip_intro = false;
int game_number = 0;
int wave_number = 0;
int frame_number = 0;

void game_setup() {
  vd = 0;
  bo = 0;
  pu = 0;
  die = 0;
  score = 0.0f;
  sp = 0;
  xa = 152;
  xor_image(xa, 144, kShip);
  nd = 5;
  gfx::setfillstyle(1, 2);
  fr = 0;
}

namespace {

// The three rolls of a wave's start, in the order they are made. The odds are
// per thousand, halved on the hard difficulty.
struct Roll {
  int16_t* flag;
  int16_t* x;
  float* y;
  int odds;
};

const Roll kRolls[] = {
    {&vd, &xv, &yv, 100},  // extra life
    {&pu, &xp, &yp, 200},  // power-up
    {&bo, &xb, &yb, 200},  // bonus
};

int16_t random_column() { return static_cast<int16_t>(pc::rand() % 214 + 10); }

// The number is drawn whatever happens; an object only starts falling when
// none is in play, so at most one falls at a time.
void roll(const Roll& object) {
  const int r = pc::rand() % 1000;
  if (r < object.odds / (df + 1) && pu != 1 && bo != 1 && vd != 1) {
    *object.flag = 1;
    *object.y = 14.0f;
    do {
      *object.x = random_column();
    } while (*object.x == xn);
  }
}

}  // namespace

void wave_start() {
  ++wave_number;
  frame_number = 0;
  pc::srand(static_cast<unsigned>(pc::time() & 0xFFFF));
  xn = random_column();
  fg = 0;
  for (const Roll& r : kRolls) roll(r);
  yn = 10.0f;
}

void run_wave() {
  while (yn <= 128.0f && fg == 0) {
    frame();
    ++frame_number;
    if (after_frame != nullptr) after_frame();
  }
}

void wave_end() {
  if (fg != 0) return;  // a destroyed enemy was blacked out by its explosion
  sp = 0;
  nd = static_cast<int16_t>(nd - 1);
  xor_image(static_cast<int>(xu), 128, kEnemy);
}

bool next_wave() { return nd > 0 && die < 50; }

void play_game() {
  ++game_number;
  wave_number = 0;
  game_setup();
  do {
    wave_start();
    run_wave();
    wave_end();
  } while (next_wave());
  game_over();
}

int main() {
  game_number = 0;
  load_sprites();
  Pause();
  i = 1;
  j = 0;
  gfx::initgraph(&i, &j, "");
  if (skip_intro) {
    // What the emblem capture and the show leave behind: a cleared screen,
    // colour 3, the 8 x 8 font at size 1, the explosion's solid colour-2 fill.
    gfx::cleardevice();
    gfx::setcolor(3);
    gfx::settextstyle(gfx::kDefaultFont, 0, 1);
    gfx::setfillstyle(1, 2);
  } else {
    GetKVO();
    intro();
  }
  vals();
  // The final key of a game starts the next one, the record kept. The run
  // ends through pc::exit: Ctrl-C at a key wait, or the window closing.
  for (;;) {
    if (before_round != nullptr) before_round();
    // The menus draw in the colour in force: the intro's 3 in the first round,
    // and 3 again after a game's end has left its prompt's colour 1.
    gfx::setcolor(3);
    Veloc();
    Instruc();
    Phase();
    play_game();
  }
}

}  // namespace velnox
