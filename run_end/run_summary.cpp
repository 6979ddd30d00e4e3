// The summary, written on standard error once the run's screen is shown for good.
#include "run_end/run_summary.h"

#include <cstring>

#include "screen/console.h"
#include "support/text_utilities.h"
#include "tables/check_points.h"

namespace descfix {
namespace {

using namespace check_point::conversion;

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

void RunSummary::Add(const char* ListName, const Refusal& refusal) {
  // Counts refused and finished lists alike, so that Write can take the refused ones from the
  // total.
  ++lists_;
  if (refusal.IsEmpty()) {
    return;
  }
  Refused entry{ListName,
                {},
                static_cast<std::uint8_t>(refusal.message.Length()),
                refusal.aboutTheList,
                refusal.reason};
  // Only the message's own characters are copied, with no terminator; `messageLength` tells Write
  // where they end when it rebuilds the text.
  std::memcpy(entry.message, refusal.message.View().data(), refusal.message.Length());
  if (!refused_.Add(entry)) {
    EndRun(RunTimeError{kOutOfMemoryCode, kAfterGrowingTheSummary});
  }
}

void RunSummary::Write() const {
  const Telling telling = HowRefusalsAreTold();
  if (lists_ < 2 || (telling == Telling::kQuietly && AllDone())) {
    return;
  }
  ErrorLines out;
  // Five lists with three refused give 5 - 3, so the line starts "2 of 5 lists".
  out.Put(IntToText(static_cast<std::int64_t>(lists_ - refused_.Size())).View());
  out.Put(" of ");
  out.Put(IntToText(static_cast<std::int64_t>(lists_)).View());
  out.Put(" lists ");
  out.Put(done_);
  out.Put(".\n");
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
