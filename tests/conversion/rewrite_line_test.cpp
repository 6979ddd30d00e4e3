/*
 * Checks RewriteLine and ContinuationStart against one table of lines, each with the form it
 * should take. Every row runs through both parameterised tests, so the two functions cannot drift
 * apart on which lines are continuations. A row whose two strings are equal stands for a line that
 * must stay as it is.
 */
#include "conversion/rewrite_line.h"

#include <gtest/gtest.h>

#include <string>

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

class RewriteLineTest : public ::testing::TestWithParam<RewriteCase> {};

TEST_P(RewriteLineTest, GivesThePlusFormOrTheLineUnchanged) {
  const RewriteCase& c = GetParam();
  EXPECT_EQ(std::string(RewriteLine(Text(c.line)).View()), c.expected)
      << "line \"" << c.line << "\"";
}

// The run rewrites the lines whose continuation start is not 0, and writes every other line as
// it is: that must be what RewriteLine does.
TEST_P(RewriteLineTest, FindsAContinuationStartInExactlyTheLinesItChanges) {
  const RewriteCase& c = GetParam();
  const Text line(c.line);
  // Positions count from 1, which leaves 0 free for "no continuation": "   | More text" gives 3,
  // and its mark is character 4.
  const std::size_t start = ContinuationStart(line);
  EXPECT_EQ(start != 0, c.expected != c.line) << "line \"" << c.line << "\"";
  if (start != 0) {
    EXPECT_TRUE(ContinuationMarks.Contains(line.At(start + 1))) << "line \"" << c.line << "\"";
  }
}

// Blanks after the marks go too, but a tab stays. " -| Text" loses both marks, while " |-x" keeps
// its hyphen.
INSTANTIATE_TEST_SUITE_P(
    Continuations, RewriteLineTest,
    ::testing::Values(RewriteCase{" -", "+"}, RewriteCase{" |", "+"}, RewriteCase{"   -   ", "+"},
                      RewriteCase{" - Text", "+Text"}, RewriteCase{"   | More text", "+More text"},
                      RewriteCase{" --- Text", "+Text"}, RewriteCase{" -| Text", "+Text"},
                      RewriteCase{" |-x", "+-x"}, RewriteCase{" - - x", "+- x"},
                      RewriteCase{" | | x", "+| x"}, RewriteCase{" - x  ", "+x  "},
                      RewriteCase{" -\tx", "+\tx"}));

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

TEST(RewriteLineTest, KeepsEveryCharacterOfAFullLengthLine) {
  // With " -" in front the line is 255 characters long; its converted form has 254.
  const std::string description(253, 'd');
  const Text rewritten = RewriteLine(Text(" -" + description));
  EXPECT_EQ(std::string(rewritten.View()), "+" + description);
}

}  // namespace
}  // namespace descfix
