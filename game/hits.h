// What a frame does with shots: the enemy's return fire, the player's shot and
// its consequences, the lives limit and indicator, the score panel.
#pragma once

namespace velnox {

void enemy_fire();       // the enemy's beam at the ship (hard level only)
void player_shot();      // the player's shot, and what it hits
void lives_indicator();  // the lives limit and the lives shown on the frame
void score_panel();      // the score panel, redrawn when a shot took effect (vl == 1)

}  // namespace velnox
