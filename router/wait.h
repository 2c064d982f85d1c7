#pragma once
#include <cstdint>

namespace qarvel {

// Milliseconds of a steady clock; differences are taken modulo 2^32.
uint32_t TickCount();

// Waits at least ms milliseconds while the window system goes on handling events (one
// per pass, through the installed message-pump hook). Returns the elapsed milliseconds.
// With 0 it handles at most one event and returns.
uint32_t WaitWithMessages(uint32_t ms);

// The milliseconds all calls of WaitWithMessages were asked for so far: the waits the wizard
// takes on purpose, against which a benchmark can hold the time it really took.
uint64_t RequestedWaitMs();
// Adds a wait taken on purpose elsewhere: a time-out that ran out (an echo, a name lookup, the
// window of a search), so that RequestedWaitMs holds it too.
void CountRequestedWait(uint32_t ms);

// A signal caught while work that must be undone is under way (the switch of the PC's
// addressing): the signal handler records it, every wait ends early from then on, and the work
// puts back what it changed before the program ends. Safe to call from a signal handler.
void RequestStop(int signal);
// The signal that asked to stop; 0 when none did.
int StopRequested();

}  // namespace qarvel
