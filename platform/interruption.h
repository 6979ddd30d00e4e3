#pragma once

namespace descfix::platform {

// Catches Ctrl-C (SIGINT) from here on. The signal only marks the interruption; the action runs
// at the next safe point, in the program's own flow, where anything may be done.
void StartInterruptCatching(void (*onInterrupt)());

// Gives SIGINT back the handling it had before StartInterruptCatching.
void StopInterruptCatching();

// Runs the action once when a Ctrl-C has come since the last call.
void ActOnInterruption();

}  // namespace descfix::platform
