// The stop signals on Linux: their handlers, which mark a stop, and the end of the process by one.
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
};

volatile std::sig_atomic_t stopSignal = 0;

extern "C" void MarkStopSignal(int signal) {
  if (stopSignal == 0) {
    stopSignal = signal;
  }
  MarkStop(signal == SIGINT ? Stop::kInterrupt : Stop::kTermination);
}

const Catch catches[] = {{SIGINT, MarkStopSignal},
                         {SIGTERM, MarkStopSignal},
                         {SIGHUP, MarkStopSignal},
                         {SIGPIPE, SIG_IGN},
                         {SIGXFSZ, SIG_IGN}};

bool LeftIgnored(int signal) {
  struct sigaction current {};
  return sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

void Take(const Catch& entry) {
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
  sigaction(entry.signal, &handling, nullptr);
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
  for (const Catch& entry : catches) {
    Take(entry);
  }
}

void EndProcessByStopSignal() {
  EndProcessBySignal(stopSignal);
}

}  // namespace descfix::system
