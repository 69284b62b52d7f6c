// The game screen: frame, black playfield, vertical emblems, score labels.
#pragma once

namespace velnox {

void Phase();

}  // namespace velnox
