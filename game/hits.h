// What a frame does with shots: the enemy's return fire, the player's shot and
// its consequences, the lives limit and indicator, the score panel.
#pragma once

namespace velnox {

void enemy_fire();       // frame step 5 (hard only)
void player_shot();      // frame step 10
void lives_indicator();  // frame step 11
void score_panel();      // frame step 12, when vl == 1

}  // namespace velnox
