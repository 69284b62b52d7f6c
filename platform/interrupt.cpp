/*
 * Keeps a SIGINT as a flag: the handler only sets it, and it stays set until clear_interrupt.
 */
#include "platform/interrupt.h"

#include <csignal>

namespace pc {
namespace {

volatile std::sig_atomic_t g_interrupted = 0;

extern "C" void on_interrupt(int) { g_interrupted = 1; }

}  // namespace

void catch_interrupt() { std::signal(SIGINT, on_interrupt); }
bool interrupted() { return g_interrupted != 0; }
void clear_interrupt() { g_interrupted = 0; }

}  // namespace pc
