// The characters-and-values screen.
#pragma once

namespace velnox {

void vals();

}  // namespace velnox
