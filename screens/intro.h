// The emblem capture and the opening show.
#pragma once

namespace velnox {

void GetKVO();
void intro();

}  // namespace velnox
