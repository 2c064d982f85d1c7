#pragma once
// A setup stopped by Ctrl-C, SIGTERM or SIGHUP tells what it left on the router: nothing, new
// settings held but not applied, a restart that applies them, or a finished store whose test
// did not end. The words are made ready before the run, so that the signal handler only writes
// them and exits with 128 + the signal's number, as a shell expects. Exiting also lets go of
// the setup lock.

#include <string>

#include "setup/sequence_hooks.h"

namespace qarvel::cli {

// Prepares the words in the user's language (json: a document on standard output as well)
// and catches the three signals.
void CatchInterruptions(const std::string& command, bool json);
// How far the run has come; called by the store sequence's hook.
void SetInterruptionPhase(StorePhase phase);
// While deferred (the switch of the PC's addressing), a signal does not end the run: it asks
// the work to stop (RequestStop), which puts back what it changed, and the run reports it.
void DeferInterruptions(bool deferred);

}  // namespace qarvel::cli
