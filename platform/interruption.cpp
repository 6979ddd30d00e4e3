#include "platform/interruption.h"

#include <csignal>

namespace descfix::platform {
namespace {

volatile std::sig_atomic_t interrupted = 0;
void (*interruptAction)() = nullptr;
struct sigaction previousHandling {};
bool catching = false;

extern "C" void MarkInterrupted(int) {
  interrupted = 1;
}

}  // namespace

void StartInterruptCatching(void (*onInterrupt)()) {
  interruptAction = onInterrupt;
  struct sigaction handling {};
  handling.sa_handler = MarkInterrupted;
  sigemptyset(&handling.sa_mask);
  catching = sigaction(SIGINT, &handling, &previousHandling) == 0;
}

void StopInterruptCatching() {
  if (catching) {
    sigaction(SIGINT, &previousHandling, nullptr);
    catching = false;
  }
}

void ActOnInterruption() {
  if (interrupted != 0 && interruptAction != nullptr) {
    interrupted = 0;
    interruptAction();
  }
}

}  // namespace descfix::platform
