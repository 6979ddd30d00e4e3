#include "conversion/rewrite_line.h"

#include "support/text_utilities.h"

namespace descfix {

const CharSet ContinuationMarks{'-', '|'};

namespace {

constexpr char kBlank = ' ';
const Text kBlankText(" ");
const Text kPlusText("+");

// The line begins with a blank and its first character that is not a blank is a mark. Only
// blanks and marks may come before a mark for it to count, so the first other character
// decides.
bool IsContinuationLine(const Text& line) {
  if (!(LeftPart(1, line) == kBlankText)) {
    return false;
  }
  const std::string_view chars = line.View();
  const std::size_t firstOther = chars.find_first_not_of(kBlank);
  return firstOther != std::string_view::npos &&
         ContinuationMarks.Contains(static_cast<unsigned char>(chars[firstOther]));
}

}  // namespace

Text RewriteLine(const Text& line) {
  if (!IsContinuationLine(line)) {
    return line;
  }
  // The four removals run once each and in this order, so a dash after a bar, or a second group
  // of marks after a blank, belongs to the description and stays.
  std::string_view rest = StripLeading(kBlank, line.View());
  rest = StripLeading('-', rest);
  rest = StripLeading('|', rest);
  rest = StripLeading(kBlank, rest);
  Text rewritten = kPlusText;
  rewritten.Append(rest);
  return rewritten;
}

}  // namespace descfix
