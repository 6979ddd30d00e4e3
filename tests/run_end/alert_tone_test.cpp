/*
 * Checks the waits, the elapsed timer and the two-pitch alert against a clock that moves only when
 * it is paused, so no real time passes and the counts are exact. The fake clock takes the place of
 * the system clock for the length of a scope, and the fake speaker stamps its events from that
 * same clock. Times are hundredths of a second since midnight, and several cases start just before
 * midnight to cross the wrap.
 */
#include "run_end/alert_tone.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "system/clock.h"
#include "system/speaker.h"

namespace descfix {
namespace {

using system::TimeOfDay;

// A clock that moves on by one hundredth of a second at every pause, from a chosen time.
class FakeClock final : public system::Clock {
 public:
  explicit FakeClock(std::int32_t start) : now_(start) {}

  // Splits the count at 360'000 hundredths an hour, 6'000 a minute and 100 a second: 4'320'105
  // reads as 12:00:01.05. The remainder by the day makes the reading start again at zero at
  // midnight, while now_ itself goes on growing.
  TimeOfDay Now() override {
    ++readings;
    const std::int32_t reading = now_ % kReadingsPerDay;
    return {static_cast<std::uint8_t>(reading / 360'000),
            static_cast<std::uint8_t>(reading / 6'000 % 60),
            static_cast<std::uint8_t>(reading / 100 % 60),
            static_cast<std::uint8_t>(reading % 100)};
  }
  void Pause() override { ++now_; }

  // Uses the count that does not wrap, so a wait across midnight still gives its true length.
  std::int32_t Passed(std::int32_t start) const { return now_ - start; }
  int readings = 0;

 private:
  std::int32_t now_;
};

class RecordingSpeaker final : public system::Speaker {
 public:
  // Keeps a reference to the clock, which must therefore outlive the speaker.
  explicit RecordingSpeaker(const FakeClock& clock, std::int32_t start)
      : clock_(clock), start_(start) {}
  void ToneOn(std::uint16_t hertz) override {
    events.push_back("on " + std::to_string(hertz) + " at " +
                     std::to_string(clock_.Passed(start_)));
  }
  void ToneOff() override { events.push_back("off at " + std::to_string(clock_.Passed(start_))); }

  std::vector<std::string> events;

 private:
  const FakeClock& clock_;
  std::int32_t start_;
};

constexpr std::int32_t kNoon = 12 * 360'000;
constexpr std::int32_t kLastReadingOfTheDay = kReadingsPerDay - 1;

TEST(ClockReadingTest, CountsHundredthsThroughout) {
  EXPECT_EQ(ClockReading({0, 0, 0, 0}), 0);
  EXPECT_EQ(ClockReading({0, 0, 1, 5}), 105);
  EXPECT_EQ(ClockReading({0, 1, 0, 0}), 6'000);
  EXPECT_EQ(ClockReading({1, 0, 0, 0}), 360'000);
  EXPECT_EQ(ClockReading({23, 59, 59, 99}), kLastReadingOfTheDay);
}

// lasts is the number of pauses expected. It is one more than hundredths because a wait ends only
// when the time passed exceeds the count, not when it equals it.
struct WaitCase {
  std::string name;
  std::int32_t start;
  std::int16_t hundredths;
  std::int32_t lasts;
};

class WaitHundredthsTest : public ::testing::TestWithParam<WaitCase> {};

TEST_P(WaitHundredthsTest, ReturnsOnceMoreThanTheCountHasPassed) {
  FakeClock clock(GetParam().start);
  system::ScopedReplacement<system::Clock> scope(clock);
  WaitHundredths(GetParam().hundredths);
  EXPECT_EQ(clock.Passed(GetParam().start), GetParam().lasts);
}

// With -5, the zero hundredths passed already exceed the count, so there is no pause.
// AcrossMidnight starts 10 before the last reading, so the clock reads zero after 11 of its 51
// pauses.
INSTANTIATE_TEST_SUITE_P(
    Cases, WaitHundredthsTest,
    ::testing::Values(WaitCase{"Zero", kNoon, 0, 1}, WaitCase{"Fifty", kNoon, 50, 51},
                      WaitCase{"Negative", kNoon, -5, 0},
                      WaitCase{"AcrossAMinute", 6'000 - 10, 50, 51},
                      WaitCase{"AcrossMidnight", kLastReadingOfTheDay - 10, 50, 51},
                      WaitCase{"FromTheLastReading", kLastReadingOfTheDay, 0, 1}),
    [](const auto& info) { return info.param.name; });

TEST(WaitHundredthsTest, ANegativeCountTakesASingleReadingAfterTheStart) {
  FakeClock clock(kNoon);
  system::ScopedReplacement<system::Clock> scope(clock);
  WaitHundredths(-1);
  // One reading fixes the start and the other finds that 0 exceeds -1.
  EXPECT_EQ(clock.readings, 2);
}

TEST(ElapsedTimerTest, KeepsCountingAfterMidnight) {
  // The second pause brings the reading to zero, where a plain difference from the start would be
  // negative; Elapsed must give 2 there.
  FakeClock clock(kLastReadingOfTheDay - 1);
  system::ScopedReplacement<system::Clock> scope(clock);
  ElapsedTimer timer;
  timer.Start();
  for (std::int32_t step = 1; step <= 5; ++step) {
    clock.Pause();
    EXPECT_EQ(timer.Elapsed(), step);
  }
}

TEST(AlertToneTest, SoundsTwoPitchesThenFallsSilent) {
  FakeClock clock(kNoon);
  RecordingSpeaker speaker(clock, kNoon);
  system::ScopedReplacement<system::Clock> clockScope(clock);
  system::ScopedReplacement<system::Speaker> speakerScope(speaker);
  AlertTone();
  // The first tone lasts 51, as a wait of 50 does, and the second 142 - 51 = 91, as a wait of 90
  // does.
  const std::vector<std::string> expected = {"on 100 at 0", "on 40 at 51", "off at 142"};
  EXPECT_EQ(speaker.events, expected);
}

}  // namespace
}  // namespace descfix
