// The survey: a list read up to the first byte a conversion would change.
#include "conversion/list_survey.h"

#include <string_view>

#include "run_end/run_end.h"
#include "tables/check_points.h"
#include "tables/screen_messages.h"

namespace descfix {
namespace {

using namespace check_point::survey;

}  // namespace

Surveyed SurveyList(const dos::File& list) {
  dos::BlockFile input;
  dos::ReopenBlockFile(input, list, system::FileSystem::Access::kRead);
  StopOnIoError(kAfterOpenForTheSurvey);
  ListScan scan;
  bool goesOn = true;
  while (goesOn && dos::RefillBlocks(input)) {
    StopOnIoError(kAfterReadForTheSurvey);
    const std::string_view bytes = input.Unread().View();
    if (bytes.empty()) {
      break;
    }
    goesOn = scan.Take(bytes);
    input.Consume(bytes.size());
  }
  dos::CloseBlockFile(input);
  StopOnIoError(kAfterCloseForTheSurvey);
  // The last line is ended only here, so one without CR LF still makes the list changed; an empty
  // list gives unchanged with 0 lines.
  return {goesOn && scan.UnchangedAtTheEnd(), scan.Lines()};
}

// Call only once Refuses is true: without LF line ends it names text after the end mark untested.
// LF line ends win when both hold, as in EndFault.
Refusal TextEndWatch::WhatRefuses() const {
  return ListRefusal(ends_.UnixLineEnds() ? kUnixLineEnds : kTextAfterTheEndMark);
}

}  // namespace descfix
