// The game screen: the colour-2 frame, the black playfield, the two emblems
// standing in the right-hand strip and the score labels.
#include "screens/playfield.h"

#include "platform/gfx/gfx.h"

namespace velnox {

void Phase() {
  gfx::cleardevice();
  gfx::setfillstyle(1, 2);
  gfx::bar(0, 0, 319, 199);
  gfx::setfillstyle(1, 0);
  gfx::bar(10, 10, 240, 160);
  gfx::setcolor(0);
  gfx::settextstyle(gfx::kTriplexFont, 1, 2);
  gfx::outtextxy(270, 0, "KVO TARVELMONDI");
  gfx::settextstyle(gfx::kGothicFont, 1, 2);
  gfx::outtextxy(290, 0, "30 anos");
  // Left in force for the score panel's numbers.
  gfx::settextstyle(gfx::kDefaultFont, 0, 1);
  gfx::outtextxy(20, 180, "SCORE :");
  gfx::outtextxy(20, 191, "RECORD:");
}

}  // namespace velnox
