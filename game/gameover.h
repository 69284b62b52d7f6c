// The end of a game: the verdict, the record holder's name, the final key.
#pragma once

namespace velnox {

void game_over();

}  // namespace velnox
