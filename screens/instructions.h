// The instructions screen.
#pragma once

namespace velnox {

void Instruc();

}  // namespace velnox
