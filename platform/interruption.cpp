#include "platform/interruption.h"

#include <csignal>

#include "platform/process.h"

namespace descfix::platform {
namespace {

struct Catch {
  int signal;
  // Where the stop is marked, or SIG_IGN for a signal that is not a stop.
  void (*handler)(int);
  struct sigaction previous;
  bool taken;
};

volatile std::sig_atomic_t stopSignal = 0;
void (*stopAction)(Stop) = nullptr;
int stopsHeld = 0;

extern "C" void MarkStop(int signal) {
  if (stopSignal == 0) {
    stopSignal = signal;
  }
}

Catch catches[] = {{SIGINT, MarkStop, {}, false},
                   {SIGTERM, MarkStop, {}, false},
                   {SIGHUP, MarkStop, {}, false},
                   {SIGPIPE, SIG_IGN, {}, false},
                   {SIGXFSZ, SIG_IGN, {}, false}};

bool LeftIgnored(int signal) {
  struct sigaction current {};
  return sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

void Take(Catch& entry) {
  if (entry.handler == MarkStop && LeftIgnored(entry.signal)) {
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

}  // namespace

void StartStopCatching(void (*onStop)(Stop)) {
  stopAction = onStop;
  for (Catch& entry : catches) {
    Take(entry);
  }
}

void StopStopCatching() {
  stopAction = nullptr;
  for (Catch& entry : catches) {
    // The last of the screen is still to be written, and may find no reader.
    if (entry.taken && entry.handler == MarkStop) {
      sigaction(entry.signal, &entry.previous, nullptr);
      entry.taken = false;
    }
  }
}

void ActOnStop() {
  if (stopSignal != 0 && stopsHeld == 0 && stopAction != nullptr) {
    void (*const action)(Stop) = stopAction;
    stopAction = nullptr;
    action(stopSignal == SIGINT ? Stop::kInterrupt : Stop::kTermination);
  }
}

StopsHeld::StopsHeld() {
  ++stopsHeld;
}

StopsHeld::~StopsHeld() {
  --stopsHeld;
  ActOnStop();
}

void ExitByStopSignal() {
  ExitProcessBySignal(stopSignal);
}

}  // namespace descfix::platform
