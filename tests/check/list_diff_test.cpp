// The check's diff of a list against what a conversion would write: its hunks and their context,
// as `diff -u` gives them, and the quoted names in its headers. Each diff is put by a child
// process whose standard output goes to a file.
#include "check/list_diff.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "dos/file_services.h"
#include "dos/io_error.h"
#include "testing/scratch_directory.h"
#include "testing/standard_output.h"

namespace descfix {
namespace {

class ListDiffTest : public ::testing::Test {
 protected:
  // The diff that the check puts for `list` under `name`: a child ends with status 1 when it
  // says that a byte would change, 0 when not.
  std::string DiffOf(const std::string& list, const std::string& name, bool changes) {
    testing::WriteBytes(list_, list);
    EXPECT_EXIT(
        {
          testing::RedirectStandardOutput(diff_);
          dos::File file;
          dos::OpenFile(file, list_.c_str(), system::FileSystem::Access::kRead);
          DiffOutput out;
          const bool changed = PutListDiff(file, name, out);
          out.Flush();
          std::exit(changed ? 1 : 0);
        },
        ::testing::ExitedWithCode(changes ? 1 : 0), "");
    return testing::ReadBytes(diff_);
  }

  testing::ScratchDirectory scratch_;
  std::string list_ = scratch_.Path("list");
  std::string diff_ = scratch_.Path("diff");
};

struct HunkCase {
  std::string name;
  std::string list;
  // What follows the headers; none where no byte changes.
  std::string hunks;
  friend std::ostream& operator<<(std::ostream& out, const HunkCase& c) { return out << c.name; }
};

class ListHunksTest : public ListDiffTest, public ::testing::WithParamInterface<HunkCase> {};

// The hunks are those that GNU diff -u gives for the list and its conversion.
TEST_P(ListHunksTest, PutsTheHunksWithThreeLinesOfContext) {
  const HunkCase& c = GetParam();
  const std::string headers = c.hunks.empty() ? "" : "--- FILES.BBS\t\n+++ FILES.BBS\t\n";
  EXPECT_EQ(DiffOf(c.list, "FILES.BBS", !c.hunks.empty()), headers + c.hunks);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ListHunksTest,
    ::testing::Values(
        HunkCase{"NothingToChange", "A\r\nx - \r\n+b\r\n   x\r\n\r\n", ""},
        HunkCase{"Empty", "", ""},
        HunkCase{
            "OneLineInTheMiddle", "L1\r\nL2\r\nL3\r\nL4\r\n - five\r\nL6\r\nL7\r\nL8\r\nL9\r\n",
            "@@ -2,7 +2,7 @@\n L2\r\n L3\r\n L4\r\n- - five\r\n++five\r\n L6\r\n L7\r\n L8\r\n"},
        HunkCase{"TheFirstLine", " - one\r\nB\r\nC\r\nD\r\nE\r\n",
                 "@@ -1,4 +1,4 @@\n- - one\r\n++one\r\n B\r\n C\r\n D\r\n"},
        HunkCase{
            "TwoHunksSevenLinesApart",
            "L1\r\n | two\r\nL3\r\nL4\r\nL5\r\nL6\r\nL7\r\nL8\r\nL9\r\n - ten\r\nL11\r\nL12\r\n",
            "@@ -1,5 +1,5 @@\n L1\r\n- | two\r\n++two\r\n L3\r\n L4\r\n L5\r\n"
            "@@ -7,6 +7,6 @@\n L7\r\n L8\r\n L9\r\n- - ten\r\n++ten\r\n L11\r\n L12\r\n"},
        HunkCase{"OneHunkSixLinesApart",
                 "L1\r\n | two\r\nL3\r\nL4\r\nL5\r\nL6\r\nL7\r\n - eight\r\nL9\r\n",
                 "@@ -1,9 +1,9 @@\n L1\r\n- | two\r\n++two\r\n L3\r\n L4\r\n L5\r\n L6\r\n L7\r\n"
                 "- - eight\r\n++eight\r\n L9\r\n"},
        HunkCase{"ChangedLinesInARow", "A\r\n - b\r\n | c\r\nD\r\n",
                 "@@ -1,4 +1,4 @@\n A\r\n- - b\r\n- | c\r\n++b\r\n++c\r\n D\r\n"},
        HunkCase{"LoneCr", "A\rB\r\nC\r\n", "@@ -1,2 +1,3 @@\n-A\rB\r\n+A\r\n+B\r\n C\r\n"},
        HunkCase{"NoLineEndAtTheEnd", "A\r\nB",
                 "@@ -1,2 +1,2 @@\n A\r\n-B\n\\ No newline at end of file\n+B\r\n"},
        HunkCase{"EndMark", "A\r\n\x1A",
                 "@@ -1,2 +1 @@\n A\r\n-\x1A\n\\ No newline at end of file\n"},
        HunkCase{"EndMarksAfterTheText", "A\r\n\x1A\x1A",
                 "@@ -1,2 +1 @@\n A\r\n-\x1A\x1A\n\\ No newline at end of file\n"},
        HunkCase{"LoneLfEndsADiffLine", "A\nB\r\n - c\r\n",
                 "@@ -1,3 +1,3 @@\n A\n B\r\n- - c\r\n++c\r\n"}),
    [](const auto& info) { return info.param.name; });

// More changed lines in a row than the scout keeps blocks for, and a line longer than half the
// window, whose bytes are read from the file again for the new side.
TEST_F(ListDiffTest, PutsAHunkLongerThanWhatIsKeptOfIt) {
  std::string list;
  std::string removed;
  std::string added;
  for (int line = 0; line < 5000; ++line) {
    list += " - x\r\n";
    removed += "- - x\r\n";
    added += "++x\r\n";
  }
  EXPECT_EQ(DiffOf(list, "L", true), "--- L\t\n+++ L\t\n@@ -1,5000 +1,5000 @@\n" + removed + added);
  const std::string description(600000, 'd');
  EXPECT_EQ(DiffOf("A\r\n | " + description + "\r\n", "L", true),
            "--- L\t\n+++ L\t\n@@ -1,2 +1,2 @@\n A\r\n- | " + description + "\r\n+" + "+" +
                description + "\r\n");
}

struct NameCase {
  std::string name;
  std::string given;
  std::string shown;
  friend std::ostream& operator<<(std::ostream& out, const NameCase& c) { return out << c.name; }
};

class DiffNameTest : public ListDiffTest, public ::testing::WithParamInterface<NameCase> {};

// A name that a reader of the diff, or patch, would take for another is quoted as diff quotes
// it; any other is shown as it was given.
TEST_P(DiffNameTest, HeadsBothSidesWithTheNameQuotedWhereItMustBe) {
  const NameCase& c = GetParam();
  const std::string diff = DiffOf(" - x\r\n", c.given, true);
  EXPECT_EQ(diff.substr(0, diff.find("@@")), "--- " + c.shown + "\t\n+++ " + c.shown + "\t\n");
}

INSTANTIATE_TEST_SUITE_P(
    Names, DiffNameTest,
    ::testing::Values(
        NameCase{"Plain", "FILES.BBS", "FILES.BBS"},
        NameCase{"InnerBlank", "MY FILES.BBS", "MY FILES.BBS"},
        NameCase{"EightBitBytes", "caf\xC3\xA9.bbs", "caf\xC3\xA9.bbs"},
        NameCase{"LeadingBlank", " x", "\" x\""}, NameCase{"TrailingBlank", "x ", "\"x \""},
        NameCase{"Tab", "a\tb", "\"a\\tb\""}, NameCase{"LineFeed", "a\nb", "\"a\\nb\""},
        NameCase{"DoubleQuote", "a\"b", "\"a\\\"b\""}, NameCase{"Backslash", "a\\b", "\"a\\\\b\""},
        NameCase{"OtherControlByte", "a\x01z", "\"a\\001z\""},
        NameCase{"Delete", "a\x7F", "\"a\\177\""},
        NameCase{"EightBitBytesOnceQuoted", "\xC3\xA9\t", "\"\\303\\251\\t\""},
        NameCase{"Escapes", "\a\b\v\f\r", "\"\\a\\b\\v\\f\\r\""}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace descfix
