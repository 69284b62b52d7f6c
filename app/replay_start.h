// What a script's record and carry items set before the run: the game's
// record, its holder and the variables the game before left. A replay
// starts from them as its game started in the run it was cut from.
#pragma once

#include <string>

#include "hosts/shared/script_input.h"

namespace pc {

// Sets the record, its holder and the carried variables the script names.
void set_script_start(const Script& script);

// The record and carry items for the game's state as it stands.
std::string start_items();

// The record item for a record and its holder ("record 5000 QEV\n"): the
// score in the fewest digits that read back to the same value.
std::string record_item(float record, const std::string& holder);

}  // namespace pc
