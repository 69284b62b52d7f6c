// Ending the program from any depth: the entry (or a test) catches the
// request and shuts the host down.
#include "platform/pc/pc.h"

namespace pc {

void exit(int status) { throw ExitRequest{status}; }

}  // namespace pc
