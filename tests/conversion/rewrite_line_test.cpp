// The continuation-line rule, given each line whole, cut in two at every place, and a byte at a
// time: what it puts, whether it says it rewrote the line, and that it puts the line's own bytes.
#include "conversion/rewrite_line.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace descfix {
namespace {

struct RewriteCase {
  std::string line;
  std::string expected;
  // Quotes make leading and trailing blanks visible when a row is printed.
  friend std::ostream& operator<<(std::ostream& out, const RewriteCase& c) {
    return out << '"' << c.line << '"';
  }
};

// What the rule puts, and whether the bytes it put from the line were the line's own, in place.
struct Collected {
  std::string text;
  std::string_view line;
  bool allInPlace = true;
  void Put(std::string_view bytes) {
    text += bytes;
    const bool inLine = bytes.data() >= line.data() && bytes.data() <= line.data() + line.size();
    allInPlace =
        allInPlace && (inLine || bytes == "+" || bytes.find_first_not_of(' ') == bytes.npos);
  }
};

// The line through the rule in pieces of at most `piece` bytes, the first cut after `first`.
std::string Rewritten(std::string_view line, std::size_t first, std::size_t piece, bool& rewritten,
                      bool& inPlace) {
  Collected sink{{}, line};
  RewriteLine rule(sink);
  rule.Take(line.substr(0, first));
  for (std::size_t at = first; at < line.size(); at += piece) {
    rule.Take(line.substr(at, piece));
  }
  rewritten = rule.Finish();
  inPlace = sink.allInPlace;
  return sink.text;
}

class RewriteLineTest : public ::testing::TestWithParam<RewriteCase> {};

TEST_P(RewriteLineTest, GivesThePlusFormOrTheLineUnchangedHoweverItIsCut) {
  const RewriteCase& c = GetParam();
  for (std::size_t first = 0; first <= c.line.size(); ++first) {
    for (const std::size_t piece : {std::size_t{1}, std::size_t{2}, c.line.size() + 1}) {
      bool rewritten = false;
      bool inPlace = false;
      EXPECT_EQ(Rewritten(c.line, first, piece, rewritten, inPlace), c.expected)
          << "cut after " << first << ", pieces of " << piece;
      EXPECT_EQ(rewritten, c.expected != c.line) << "cut after " << first;
      EXPECT_TRUE(inPlace) << "cut after " << first;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Continuations, RewriteLineTest,
    ::testing::Values(RewriteCase{" -", "+"}, RewriteCase{" |", "+"}, RewriteCase{"   -   ", "+"},
                      RewriteCase{" - Text", "+Text"}, RewriteCase{"   | More text", "+More text"},
                      RewriteCase{" --- Text", "+Text"}, RewriteCase{" -| Text", "+Text"},
                      RewriteCase{" |-x", "+-x"}, RewriteCase{" - - x", "+- x"},
                      RewriteCase{" | | x", "+| x"}, RewriteCase{" - x  ", "+x  "},
                      RewriteCase{" -\tx", "+\tx"}, RewriteCase{" -||--x", "+--x"}));

// A mark counts only after at least one leading blank, with nothing else before it, not even a
// tab.
INSTANTIATE_TEST_SUITE_P(
    Unchanged, RewriteLineTest,
    ::testing::Values(RewriteCase{"", ""}, RewriteCase{" ", " "}, RewriteCase{"     ", "     "},
                      RewriteCase{" x - y", " x - y"}, RewriteCase{" \t- x", " \t- x"},
                      RewriteCase{"\t- x", "\t- x"}, RewriteCase{" +x", " +x"},
                      RewriteCase{"-x", "-x"}, RewriteCase{"|x", "|x"},
                      RewriteCase{"Text - more", "Text - more"},
                      RewriteCase{"FILE.ZIP  12345 | a bar", "FILE.ZIP  12345 | a bar"}));

// A line of any length: its leading blanks, counted rather than kept, are all put back when they
// stay, and a rewrite keeps every character after its marks.
TEST(RewriteLineLongTest, KeepsEveryCharacterOfALongLine) {
  const std::string description(100000, 'd');
  const std::string blanks(70000, ' ');
  for (const RewriteCase& c :
       {RewriteCase{" -" + description, "+" + description},
        RewriteCase{blanks + "| " + description, "+" + description},
        RewriteCase{blanks + description, blanks + description}, RewriteCase{blanks, blanks}}) {
    bool rewritten = false;
    bool inPlace = false;
    EXPECT_EQ(Rewritten(c.line, 1000, 4096, rewritten, inPlace), c.expected);
    EXPECT_EQ(rewritten, c.expected != c.line);
  }
}

// The survey asks only whether a line changes: that is known at its first character that is not
// a leading blank, and the rule is ready for the next line once one is finished.
TEST(RewriteLineDecidedTest, IsDecidedAtTheFirstCharacterAfterTheLeadingBlanks) {
  DiscardedText discarded;
  RewriteLine rule(discarded);
  EXPECT_FALSE(rule.Decided());
  rule.Decide("   ");
  EXPECT_FALSE(rule.Decided());
  rule.Decide("-- x");
  EXPECT_TRUE(rule.Decided());
  EXPECT_TRUE(rule.Finish());
  EXPECT_FALSE(rule.Decided());
  rule.Decide("x - y");
  EXPECT_TRUE(rule.Decided());
  EXPECT_FALSE(rule.Finish());
}

}  // namespace
}  // namespace descfix
