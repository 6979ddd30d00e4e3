// The continuation-line rule over a line held whole as a text.
#include "conversion/rewrite_line.h"

#include "support/text_utilities.h"

namespace descfix {

const CharSet ContinuationMarks{'-', '|'};

namespace {

constexpr char kBlank = ' ';
const Text kPlusText("+");

}  // namespace

// Only blanks and marks may come before a mark for it to count, so the first character that is
// not a blank decides.
std::size_t ContinuationStart(const Text& line) {
  const std::string_view chars = line.View();
  if (chars.empty() || chars.front() != kBlank) {
    return 0;
  }
  const std::size_t firstOther = LeadingRunLength(kBlank, chars);
  const bool marked = firstOther < chars.size() &&
                      ContinuationMarks.Contains(static_cast<unsigned char>(chars[firstOther]));
  return marked ? firstOther : 0;
}

Text RewriteLine(const Text& line) {
  const std::size_t start = ContinuationStart(line);
  if (start == 0) {
    return line;
  }
  return RewriteContinuation(line, start);
}

Text RewriteContinuation(const Text& line, std::size_t start) {
  // The four removals run once each and in this order, so a dash after a bar, or a second group
  // of marks after a blank, belongs to the description and stays. The leading blanks end where
  // the mark was found.
  std::string_view rest = Slice(line.View(), start);
  rest = StripLeading('-', rest);
  rest = StripLeading('|', rest);
  rest = StripLeading(kBlank, rest);
  Text rewritten = kPlusText;
  rewritten.Append(rest);
  return rewritten;
}

}  // namespace descfix
