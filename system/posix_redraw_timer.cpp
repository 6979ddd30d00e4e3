// The alarm signal and its handler that pace the live display's redraws on Linux.
#include "system/redraw_timer.h"

#include <sys/time.h>

#include <csignal>

namespace descfix::system {
namespace {

volatile std::sig_atomic_t redrawDue = 1;
struct sigaction previousAlarmHandling {};

extern "C" void MarkRedrawDue(int) {
  redrawDue = 1;
}

void SetAlarmInterval(long microseconds) {
  itimerval timer{};
  // Must stay below 1,000,000, or setitimer refuses the timer; 0 in both fields disarms it.
  timer.it_interval.tv_usec = microseconds;
  timer.it_value.tv_usec = microseconds;
  setitimer(ITIMER_REAL, &timer, nullptr);
}

}  // namespace

void StartRedrawTimer(long intervalMicroseconds) {
  struct sigaction handling {};
  handling.sa_handler = MarkRedrawDue;
  handling.sa_flags = SA_RESTART;
  sigemptyset(&handling.sa_mask);
  sigaction(SIGALRM, &handling, &previousAlarmHandling);
  SetAlarmInterval(intervalMicroseconds);
}

void StopRedrawTimer() {
  // The timer stops first, since an alarm arriving after the default handling is back would end
  // the process.
  SetAlarmInterval(0);
  sigaction(SIGALRM, &previousAlarmHandling, nullptr);
}

bool TakeDueRedraw() {
  if (redrawDue == 0) {
    return false;
  }
  // Cleared before the caller draws, so an alarm during the drawing marks another redraw; several
  // alarms between calls merge into one.
  redrawDue = 0;
  return true;
}

}  // namespace descfix::system
