// The survey: a list read up to the first byte a conversion would change.
#include "conversion/list_survey.h"

#include <string_view>

#include "conversion/rewrite_line.h"
#include "conversion/text_lines.h"
#include "dos/text_file.h"
#include "run_end/run_end.h"
#include "support/text_utilities.h"
#include "tables/check_points.h"
#include "tables/screen_messages.h"

namespace descfix {
namespace {

using namespace check_point::survey;

}  // namespace

// A line's end and an end mark are looked for a line at a time, with memchr; only a line's
// leading blanks are looked at a byte at a time.
bool ListScan::Take(std::string_view bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    switch (at_) {
      case At::kAfterCarriageReturn:
        if (bytes[at] != kLineFeed) {
          return Changed();
        }
        ++at;
        ++lines_;
        at_ = At::kLineStart;
        break;
      case At::kLineStart:
        if (bytes[at] == ' ') {
          ++at;
          at_ = At::kBlanks;
        } else {
          at_ = At::kLine;
        }
        break;
      case At::kBlanks:
        while (at < bytes.size() && bytes[at] == ' ') {
          ++at;
        }
        if (at < bytes.size()) {
          if (ContinuationMarks.Contains(static_cast<unsigned char>(bytes[at]))) {
            return Changed();
          }
          at_ = At::kLine;
        }
        break;
      case At::kLine: {
        const std::size_t end = Find(bytes, at, kCarriageReturn);
        // A conversion drops an end mark, and the line model refuses text after one.
        if (Holds({bytes.data() + at, end - at}, dos::kEndOfText)) {
          return Changed();
        }
        at = end == bytes.size() ? end : end + 1;
        if (end != bytes.size()) {
          at_ = At::kAfterCarriageReturn;
        }
        break;
      }
    }
  }
  return true;
}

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
  return {goesOn && scan.UnchangedAtTheEnd(), scan.Lines()};
}

void TextEndWatch::See(std::string_view block) {
  sum_.Add(block);
  if (!endSeen_) {
    const std::size_t mark = Find(block, 0, dos::kEndOfText);
    const std::string_view text(block.data(), mark);
    if (!sawCarriageReturn_) {
      sawCarriageReturn_ = Holds(text, kCarriageReturn);
      sawLineFeed_ = sawLineFeed_ || Holds(text, kLineFeed);
    }
    if (mark == block.size()) {
      return;
    }
    endSeen_ = true;
    block.remove_prefix(mark + 1);
  }
  textAfterTheEnd_ =
      textAfterTheEnd_ || block.find_first_not_of(dos::kEndOfText) != std::string_view::npos;
}

Refusal TextEndWatch::WhatRefuses() const {
  return ListRefusal(UnixLineEnds() ? kUnixLineEnds : kTextAfterTheEndMark);
}

}  // namespace descfix
