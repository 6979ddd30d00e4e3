#include "system/windows_speaker.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <mutex>
#include <utility>
#include <vector>

namespace descfix::system {
namespace {

std::mutex beepsGuard;
std::vector<std::pair<DWORD, DWORD>> beeps;

BOOL WINAPI RecordBeep(DWORD hertz, DWORD milliseconds) {
  Sleep(milliseconds);
  const std::lock_guard<std::mutex> lock(beepsGuard);
  beeps.emplace_back(hertz, milliseconds);
  return TRUE;
}

std::vector<std::pair<DWORD, DWORD>> Beeps() {
  const std::lock_guard<std::mutex> lock(beepsGuard);
  return beeps;
}

// Waits, up to a bound far beyond any beep's length, for a beep at the pitch.
bool HeardWithin(DWORD hertz) {
  for (int waited = 0; waited < 5000; waited += 5) {
    for (const auto& [pitch, milliseconds] : Beeps()) {
      if (pitch == hertz) {
        return true;
      }
    }
    Sleep(5);
  }
  return false;
}

// The alert's two pitches in turn, each sounding until the next, and silence once it is off.
TEST(WindowsSpeakerTest, SoundsEachPitchUntilTheNextAndStopsWhenTurnedOff) {
  WindowsSpeaker speaker(RecordBeep);
  speaker.ToneOn(100);
  ASSERT_TRUE(HeardWithin(100));
  speaker.ToneOn(40);
  ASSERT_TRUE(HeardWithin(40));
  speaker.ToneOff();
  const std::vector<std::pair<DWORD, DWORD>> heard = Beeps();
  Sleep(100);
  EXPECT_EQ(Beeps(), heard) << "a beep after ToneOff returned";
  bool lower = false;
  for (const auto& [pitch, milliseconds] : heard) {
    EXPECT_TRUE(pitch == 100 || pitch == 40) << pitch;
    EXPECT_FALSE(lower && pitch == 100) << "the first pitch came back";
    lower = lower || pitch == 40;
    EXPECT_EQ(milliseconds, 20u);
  }
}

}  // namespace
}  // namespace descfix::system
