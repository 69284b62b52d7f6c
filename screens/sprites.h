// Loading the sprite table from VELNOX.BMP.
#pragma once

namespace velnox {

// The loading lines, the file read into draw, the closing lines (no key wait).
void load_sprites();

}  // namespace velnox
