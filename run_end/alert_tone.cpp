// The alert tone: its notes on the speaker, each held for its time as the installed clock reads it.
#include "run_end/alert_tone.h"

#include "system/speaker.h"

namespace descfix {

std::int32_t ClockReading(const system::TimeOfDay& time) {
  return time.hours * 360'000 + time.minutes * 6'000 + time.seconds * 100 + time.hundredths;
}

std::int32_t ReadClock() {
  return ClockReading(system::Installed<system::Clock>().Now());
}

std::int32_t ElapsedTimer::Elapsed() {
  const std::int32_t now = ReadClock();
  // A start later than now means the day has turned since; moving the start back once keeps
  // later readings right without another correction.
  if (start_ > now) {
    start_ -= kReadingsPerDay;
  }
  return now - start_;
}

void WaitHundredths(std::int16_t hundredths) {
  ElapsedTimer timer;
  timer.Start();
  while (timer.Elapsed() <= hundredths) {
    system::Installed<system::Clock>().Pause();
  }
}

void AlertTone() {
  system::ToneOn(100);
  WaitHundredths(50);
  system::ToneOn(40);
  WaitHundredths(90);
  system::ToneOff();
}

}  // namespace descfix
