// Which thing the player's shot hit.
#pragma once

namespace velnox {

int Gmx();   // the end row of the player's beam
int Disp();  // fires it: 0 nothing, 1 enemy, 2 power-up, 3 bonus, 4 extra life

}  // namespace velnox
