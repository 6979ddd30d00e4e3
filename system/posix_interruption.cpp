#include <unistd.h>

#include <csignal>

#include "system/interruption.h"
#include "system/process_end.h"
#include "system/stop_notices.h"

namespace descfix::system {
namespace {

struct Catch {
  int signal;
  // Where the stop is marked, or SIG_IGN for a signal that is not a stop.
  void (*handler)(int);
  struct sigaction previous;
  bool taken;
};

volatile std::sig_atomic_t stopSignal = 0;

extern "C" void MarkStopSignal(int signal) {
  if (stopSignal == 0) {
    stopSignal = signal;
  }
  MarkStop(signal == SIGINT ? Stop::kInterrupt : Stop::kTermination);
}

Catch catches[] = {{SIGINT, MarkStopSignal, {}, false},
                   {SIGTERM, MarkStopSignal, {}, false},
                   {SIGHUP, MarkStopSignal, {}, false},
                   {SIGPIPE, SIG_IGN, {}, false},
                   {SIGXFSZ, SIG_IGN, {}, false}};

bool LeftIgnored(int signal) {
  struct sigaction current {};
  return sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

void Take(Catch& entry) {
  if (entry.handler == MarkStopSignal && LeftIgnored(entry.signal)) {
    return;
  }
  struct sigaction handling {};
  handling.sa_handler = entry.handler;
  // No SA_RESTART: a system call that blocks returns, and the stop is looked at.
  handling.sa_flags = 0;
  sigemptyset(&handling.sa_mask);
  for (const Catch& other : catches) {
    sigaddset(&handling.sa_mask, other.signal);
  }
  entry.taken = sigaction(entry.signal, &handling, &entry.previous) == 0;
}

// Ends the process as the signal's default action does.
[[noreturn]] void EndProcessBySignal(int signal) {
  std::signal(signal, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
  // Reached only for a signal whose default action does not end the process.
  _exit(128 + signal);
}

}  // namespace

void CatchStopNotices() {
  for (Catch& entry : catches) {
    Take(entry);
  }
}

void ReleaseStopNotices() {
  for (Catch& entry : catches) {
    // The last of the screen is still to be written, and may find no reader.
    if (entry.taken && entry.handler == MarkStopSignal) {
      sigaction(entry.signal, &entry.previous, nullptr);
      entry.taken = false;
    }
  }
}

void EndProcessByStopSignal() {
  EndProcessBySignal(stopSignal);
}

}  // namespace descfix::system
