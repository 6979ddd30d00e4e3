// What refuses a list or the run, and how it is told: on the screen after the alert, or off it by
// a line on standard error.
#pragma once

#include <cstdint>
#include <string_view>

#include "support/gathered_output.h"
#include "support/text.h"
#include "system/process.h"
#include "tables/exit_statuses.h"

namespace descfix {

// The message that refuses a list, or the run; empty for none. One about the list holds what its
// screen shows after the list's name. `reason` is the system's error number of the failed call
// that caused it, 0 where none did.
struct Refusal {
  Text message;
  bool aboutTheList = false;
  int reason = 0;

  bool IsEmpty() const { return message.IsEmpty(); }
};

// " Dosen't Exist!" after the list's name.
inline Refusal ListRefusal(std::string_view afterTheName, int reason = 0) {
  return {Text(afterTheName), true, reason};
}
inline Refusal WholeRefusal(const Text& message, int reason = 0) {
  return {message, false, reason};
}

// How the rest of the run tells its refusals: on the screen, with the alert before the first of
// them only and only where it is heard; or, for a run whose screen is not shown, each by its line
// on standard error as it comes (PutRefusalLine), with no alert. A quiet run also says nothing
// of how many lists it converted or checked when it changed none and refused none; a verbose one
// has a line for every list (run_summary.h).
enum class Telling { kOnTheScreen, kOffTheScreen, kQuietly, kVerbosely };
void TellRefusals(Telling telling, bool alertHeard);
Telling HowRefusalsAreTold();

// Refuses one list, named `listName` as it was given, while the run goes on with the next.
void RefuseList(std::uint8_t row, std::string_view listName, const Refusal& refusal);

// Ends a run that cannot go on safely, with kRefusedStatus: refused as RefuseList refuses a list,
// or, where `listName` is empty, the run before any list is touched; below its screen, its line
// (PutRefusalLine) follows.
[[noreturn]] void RefuseRun(std::uint8_t row, std::string_view listName, const Refusal& refusal);

// A screen that nobody reads any longer is no failure of the run.
inline void IgnoreFailedScreen(int /*error*/) {}

// Lines for standard error, gathered, so that many cost few writes.
using ErrorLines = GatheredOutput<system::WriteStandardError, IgnoreFailedScreen>;

// The line that tells a refusal off the screen, with the name whole and as it was given, and a
// line end: a message about the list follows its name as on the screen ("R.BBS is read-only..
// list not changed!"), any other comes after "NAME: ", and for a refusal of the run after
// "descfix: "; then " (reason)" where a failed call caused it.
void PutRefusalLine(ErrorLines& out, std::string_view listName, const Refusal& refusal);

}  // namespace descfix
