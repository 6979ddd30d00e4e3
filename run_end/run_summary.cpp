// The summary, written on standard error once the run's screen is shown for good.
#include "run_end/run_summary.h"

#include <cstring>

#include "screen/console.h"
#include "screen/row_text.h"
#include "support/text_utilities.h"
#include "tables/check_points.h"
#include "tables/screen_messages.h"

namespace descfix {
namespace {

using namespace check_point::conversion;
using Outcome = ListEnd::Outcome;

// A number and the words that follow it: `one` after 1, `many` (where it differs) after any other.
void PutCount(ErrorLines& out, std::size_t count, std::string_view one,
              std::string_view many = {}) {
  out.Put(IntToText(static_cast<std::int64_t>(count)).View());
  out.Put(count == 1 || many.empty() ? one : many);
}

// What a verbose run says of a list that was not refused, after its name.
Text WhatWasDone(RunSummary::Kind kind, const ListEnd& end) {
  const bool changed = end.outcome == Outcome::kChanged;
  if (kind == RunSummary::Kind::kCheck) {
    return Text(changed ? ": would change, " : ": would not change, ") + LinesRead(end.lines) +
           IntToText(end.rewritten) + Text(kWouldBeRewritten);
  }
  return Text(changed ? ": converted, " : ": left as it was, ") + LinesRead(end.lines) +
         IntToText(end.rewritten) + Text(kRewritten);
}

}  // namespace

bool RunSummary::BeginList(const char* argument) const {
  if (*argument == '\0') {
    return false;
  }
  // The earlier list's screen is shown for good before the next list takes its place. The test
  // relies on Add having been called for each list before the next one begins.
  if (lists_ != 0) {
    screen::CompleteScreen();
  }
  return true;
}

void RunSummary::Add(const char* listName, const ListEnd& end) {
  ++lists_;
  if (end.outcome != Outcome::kRefused) {
    changed_ += end.outcome == Outcome::kChanged ? 1 : 0;
    if (HowRefusalsAreTold() == Telling::kVerbosely) {
      ErrorLines out;
      screen::PutNameOffTheScreen(listName, [&](std::string_view part) { out.Put(part); });
      out.Put(WhatWasDone(kind_, end).View());
      out.Put("\n");
      out.Flush();
    }
    return;
  }
  const Refusal& refusal = end.refusal;
  Refused entry{listName,
                {},
                static_cast<std::uint8_t>(refusal.message.Length()),
                refusal.aboutTheList,
                refusal.reason};
  std::memcpy(entry.message, refusal.message.View().data(), refusal.message.Length());
  if (!refused_.Add(entry)) {
    EndRun(RunTimeError{kOutOfMemoryCode, kAfterGrowingTheSummary});
  }
}

// "descfix: 3 converted, 294 left as they were, 2 refused.", or for the check "descfix: 1 would
// change, 2 would not, 1 could not be checked."; the line is the run's, not a list's.
void RunSummary::PutCount(ErrorLines& out) const {
  out.Put("descfix: ");
  const std::size_t refused = refused_.Size();
  const std::size_t leftAlone = lists_ - refused - changed_;
  if (kind_ == Kind::kCheck) {
    descfix::PutCount(out, changed_, " would change, ");
    descfix::PutCount(out, leftAlone, " would not, ");
    descfix::PutCount(out, refused, " could not be checked.\n");
    return;
  }
  descfix::PutCount(out, changed_, " converted, ");
  descfix::PutCount(out, leftAlone, " left as it was, ", " left as they were, ");
  descfix::PutCount(out, refused, " refused.\n");
}

void RunSummary::Write() const {
  const Telling telling = HowRefusalsAreTold();
  // The screen of a single list gives the message alone: its line below gives the reason too.
  if (lists_ == 1 && telling == Telling::kOnTheScreen && !AllDone()) {
    const Refused& entry = *refused_.begin();
    ErrorLines out;
    PutRefusalLine(out, entry.name,
                   {Text({entry.message, entry.messageLength}), entry.aboutTheList, entry.reason});
    out.Flush();
    return;
  }
  if (lists_ < 2 || (telling == Telling::kQuietly && changed_ == 0 && AllDone())) {
    return;
  }
  ErrorLines out;
  PutCount(out);
  if (telling == Telling::kOnTheScreen) {
    for (const Refused& entry : refused_) {
      out.Put("  ");
      PutRefusalLine(
          out, entry.name,
          {Text({entry.message, entry.messageLength}), entry.aboutTheList, entry.reason});
    }
  }
  out.Flush();
}

}  // namespace descfix
