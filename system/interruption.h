// The stops: Ctrl-C, a termination and a hang-up, caught, and acted on at a safe point.
#pragma once

namespace descfix::system {

// What a stop asks of the run: Ctrl-C (SIGINT) ends it with a status of its own; a termination
// or a hang-up (SIGTERM, SIGHUP) ends it by that same signal, so that whoever started it sees why.
enum class Stop { kInterrupt, kTermination };

// Catches the stop signals from here on; one that the caller left ignored stays ignored. A signal
// only marks the stop; the action runs at the next safe point, in the program's own flow, where
// anything may be done. A stop also breaks a system call that blocks. A screen that can no
// longer be written (SIGPIPE) and a file that may not grow (SIGXFSZ) are not stops: the calls
// that meet them fail instead.
void CatchStops(void (*onStop)(Stop));

// From here on no action runs: what is left is the run's last writes, for a run whose status is
// already set. A stop that comes now is caught all the same, so that it cannot end the process
// with another status; it only gives up a call that it breaks, so that a write that blocks cannot
// keep the process from ending. SIGPIPE and SIGXFSZ stay ignored until the process ends.
void ReleaseStops();

// Whether a call that a signal broke is to be given up rather than made again: a stop that came
// once the stop signals were released.
bool GivesUpBrokenCalls();

// Runs the action once when a stop has come and none is held.
void ActOnStop();

// While one lives, a stop waits: it takes effect when the last one ends.
class StopsHeld {
 public:
  StopsHeld();
  ~StopsHeld();
  StopsHeld(const StopsHeld&) = delete;
  StopsHeld& operator=(const StopsHeld&) = delete;
};

// Ends the process by the signal of the stop that came, as the signal's default action would.
[[noreturn]] void ExitByStopSignal();

}  // namespace descfix::system
