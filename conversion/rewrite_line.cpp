#include "conversion/rewrite_line.h"

#include "support/text_utilities.h"

namespace descfix {

const CharSet ContinuationMarks{'-', '|'};

namespace {

constexpr char kBlank = ' ';
const Text kBlankText(" ");
const Text kPlusText("+");

bool IsContinuationLine(const Text& line) {
  if (!(LeftPart(1, line) == kBlankText)) {
    return false;
  }
  // The scan always runs to the end: a mark counts only while nothing else has been seen after
  // the opening blank.
  bool markSeen = false;
  bool otherSeen = false;
  for (std::size_t position = 1; position <= line.Length(); ++position) {
    const unsigned char c = line.At(position);
    if (position > 1 && c != kBlank && !ContinuationMarks.Contains(c)) {
      otherSeen = true;
    }
    if (!otherSeen && ContinuationMarks.Contains(c)) {
      markSeen = true;
    }
  }
  return markSeen;
}

}  // namespace

Text RewriteLine(const Text& line) {
  if (!IsContinuationLine(line)) {
    return line;
  }
  // The four removals run once each and in this order, so a dash after a bar, or a second group
  // of marks after a blank, belongs to the description and stays.
  Text rest = StripChar('L', kBlank, line);
  rest = StripChar('L', '-', rest);
  rest = StripChar('L', '|', rest);
  rest = StripChar('L', kBlank, rest);
  return kPlusText + rest;
}

}  // namespace descfix
