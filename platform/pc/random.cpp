// The random generator: the C standard's example generator, our own so that
// a seed gives the same sequence everywhere.
#include "platform/pc/pc.h"
#include "platform/pc/services.h"

namespace pc {
namespace {

uint32_t next = 1;

}  // namespace

void srand(unsigned seed) { next = seed; }

int rand() {
  next = next * 1103515245u + 12345u;
  return static_cast<int>((next / 65536u) % 32768u);
}

void reset_random() { next = 1; }

}  // namespace pc
