// The faults at a list's end: lines ended by LF alone, text after the end-of-text mark.
#include "conversion/list_faults.h"

#include "conversion/text_lines.h"
#include "run_end/run_end.h"
#include "tables/check_points.h"
#include "tables/screen_messages.h"

namespace descfix {
namespace {

using namespace check_point::list_end;

}  // namespace

Refusal EndFault(dos::TextInput& list) {
  if (HasUnixLineEnds(list)) {
    return ListRefusal(kUnixLineEnds);
  }
  // The text after a 1Ah would be lost with the next run's backup.
  const bool textFollows = TextFollowsTheEnd(list);
  StopOnIoError(kAfterReadPastTextEnd);
  if (textFollows) {
    return ListRefusal(kTextAfterTheEndMark);
  }
  return {};
}

}  // namespace descfix
