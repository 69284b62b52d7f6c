// The speed and difficulty menus.
#pragma once

namespace velnox {

void Veloc();  // sets gr, then calls Dific
void Dific();  // sets df

}  // namespace velnox
