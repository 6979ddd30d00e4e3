#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>

#include "system/interruption.h"

namespace descfix::system {
namespace {

int stopsActedOn = 0;
Stop lastStop = Stop::kTermination;

void RecordStop(Stop stop) {
  ++stopsActedOn;
  lastStop = stop;
}

// Windows calls the console's handler on a thread of its own: the stop reaches the run at its
// next safe point, which this stands for.
bool StopActedOnWithin(DWORD milliseconds) {
  for (DWORD waited = 0; waited < milliseconds && stopsActedOn == 0; waited += 10) {
    ActOnStop();
    Sleep(10);
  }
  return stopsActedOn != 0;
}

// Needs a console, as the console test does (windows_live_display_test.cpp).
TEST(WindowsStopTest, CtrlCStopsTheRunAndCtrlBreakDoesNot) {
  DWORD mode = 0;
  if (!GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode)) {
    ASSERT_EQ(std::getenv("DESCFIX_NEEDS_CONSOLE"), nullptr) << "standard error is not a console";
    GTEST_SKIP() << "standard error is not a console";
  }
  CatchStops(RecordStop);
  // wine makes no Ctrl-Break event; Windows does.
  if (GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, 0)) {
    EXPECT_FALSE(StopActedOnWithin(500)) << "Ctrl-Break stopped the run";
  }
  ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
  ASSERT_TRUE(StopActedOnWithin(5000));
  EXPECT_EQ(lastStop, Stop::kInterrupt);
  // Acted on once, and no more.
  ActOnStop();
  EXPECT_EQ(stopsActedOn, 1);
  ReleaseStops();
}

}  // namespace
}  // namespace descfix::system
