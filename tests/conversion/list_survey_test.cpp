// The survey of a list before anything is written for it, and the watch over its backup's bytes:
// what each finds in a list's bytes, however the bytes are cut into the blocks they come in.
#include "conversion/list_survey.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "dos/file_services.h"
#include "dos/io_error.h"
#include "support/checksum.h"
#include "tables/screen_messages.h"
#include "testing/scratch_directory.h"

namespace descfix {
namespace {

// Feeds lists as raw bytes to two readers that keep their state from block to block. ListScan
// tells whether a conversion would change a byte and counts the lines; TextEndWatch tells whether
// the list must be refused and sums its bytes. The cases for both are cut in two at every place,
// so an answer that depends on where a block ends fails with the cut that shows it. SurveyList is
// run on a real file longer than its buffer, where the cuts fall where the reads put them.
struct ScanCase {
  std::string name;
  std::string bytes;
  bool unchanged;
  // The lines read, where the list needs no change.
  std::uint32_t lines;
  friend std::ostream& operator<<(std::ostream& out, const ScanCase& c) { return out << c.name; }
};

// The bytes through a scan in two blocks, cut after `cut`; whether no byte would change.
bool ScannedUnchanged(std::string_view bytes, std::size_t cut, std::uint32_t& lines) {
  ListScan scan;
  // A scan that returns false is given no more bytes: the && skips the second block.
  const bool goesOn = scan.Take(bytes.substr(0, cut)) && scan.Take(bytes.substr(cut));
  const bool unchanged = scan.UnchangedAtTheEnd();
  lines = scan.Lines();
  // A scan that stopped early has found a change, so it must not call the list unchanged when
  // asked at the end.
  EXPECT_TRUE(goesOn || !unchanged);
  return goesOn && unchanged;
}

class ListScanTest : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ListScanTest, FindsWhetherAConversionWouldChangeAByteWhereverTheBlocksAreCut) {
  const ScanCase& c = GetParam();
  // The first and last cuts give an empty block before or after the whole list, which must change
  // nothing.
  for (std::size_t cut = 0; cut <= c.bytes.size(); ++cut) {
    std::uint32_t lines = 0;
    EXPECT_EQ(ScannedUnchanged(c.bytes, cut, lines), c.unchanged) << "cut after " << cut;
    // A scan may stop at the first change, so its count means something only for an unchanged
    // list. The 0 in the changed cases is never compared.
    if (c.unchanged) {
      EXPECT_EQ(lines, c.lines) << "cut after " << cut;
    }
  }
}

// A mark counts only when blanks, and nothing but blanks, stand before it. In " \t- x" the tab is
// the first character after the blanks, so the line stays; "-x" has no blank before its mark and
// stays too.
INSTANTIATE_TEST_SUITE_P(Unchanged, ListScanTest,
                         ::testing::Values(ScanCase{"Empty", "", true, 0},
                                           ScanCase{"CrLfLines", "A.ZIP  one\r\n+two\r\n", true, 2},
                                           ScanCase{"EmptyLines", "\r\n\r\n", true, 2},
                                           ScanCase{"BlanksOnly", "   \r\n", true, 1},
                                           ScanCase{"MarkAfterText", "  x - y\r\n x | y\r\n", true,
                                                    2},
                                           ScanCase{"TabBeforeTheMark", " \t- x\r\n", true, 1},
                                           ScanCase{"MarkWithoutBlank", "-x\r\n|y\r\n", true, 2},
                                           ScanCase{"LoneLfIsText", "A\nB\r\n", true, 1}),
                         [](const auto& info) { return info.param.name; });

// Line ends and end marks count as changes as much as continuation marks do. "A\r\r\n" is a line
// ended by a lone CR and then an empty one, so it would gain an LF; "A\nB\n" is a single line
// without an end, so it would gain CR LF.
INSTANTIATE_TEST_SUITE_P(Changed, ListScanTest,
                         ::testing::Values(ScanCase{"Dash", "A\r\n - x\r\n", false, 0},
                                           ScanCase{"BarAfterBlanks", "    | x\r\n", false, 0},
                                           ScanCase{"MarkAlone", " -\r\n", false, 0},
                                           ScanCase{"LoneCr", "A\rB\r\n", false, 0},
                                           ScanCase{"CrAtTheEnd", "A\r\nB\r", false, 0},
                                           ScanCase{"CrCrLf", "A\r\r\n", false, 0},
                                           ScanCase{"NoLineEndAtTheEnd", "A\r\nB", false, 0},
                                           ScanCase{"EndMark", "A\r\n\x1A", false, 0},
                                           ScanCase{"EndMarkInALine", "A\x1A\r\n", false, 0},
                                           ScanCase{"UnixLineEnds", "A\nB\n", false, 0}),
                         [](const auto& info) { return info.param.name; });

class SurveyListTest : public ::testing::Test {
 protected:
  void TearDown() override { dos::TakeIoError(); }

  Surveyed Survey(const std::string& bytes) {
    testing::WriteBytes(path_, bytes);
    dos::File list;
    dos::OpenFile(list, path_.c_str(), system::FileSystem::Access::kRead);
    const Surveyed surveyed = SurveyList(list);
    dos::CloseFile(list);
    // Checked after the close, so that an error from any of the three steps shows. An ASSERT
    // cannot stand here, since the function returns a value.
    EXPECT_EQ(dos::PendingIoError(), 0);
    return surveyed;
  }

  testing::ScratchDirectory scratch_;
  std::string path_ = scratch_.Path("list");
};

// The list is read through as many buffers as it fills, a line across two of them too.
TEST_F(SurveyListTest, ReadsTheListAcrossItsBuffers) {
  std::string list;
  std::uint32_t lines = 0;
  // The line's length grows with the digits of its number, so the buffers' edges do not keep
  // falling at the same place in a line.
  while (list.size() < 3 * dos::BlockFile::kBufferSize) {
    list += "FILE" + std::to_string(lines++) + ".ZIP  a description\r\n";
  }
  const Surveyed unchanged = Survey(list);
  EXPECT_TRUE(unchanged.unchanged);
  EXPECT_EQ(unchanged.lines, lines);
  // The only change is in the last line, so the survey has to read all the buffers before it to
  // find it.
  EXPECT_FALSE(Survey(list + " - one more\r\n").unchanged);
  // Without its last byte the list ends in a lone CR, to which a conversion would add the LF.
  EXPECT_FALSE(Survey(list.substr(0, list.size() - 1)).unchanged);
}

struct WatchCase {
  std::string name;
  std::string bytes;
  bool refuses;
  // What its screen says after its name, where something refuses it.
  std::string_view refusal;
  friend std::ostream& operator<<(std::ostream& out, const WatchCase& c) { return out << c.name; }
};

class TextEndWatchTest : public ::testing::TestWithParam<WatchCase> {};

// The watch sees the backup's blocks as the copy makes them: a refusal and the bytes' sum are the
// same however they are cut.
TEST_P(TextEndWatchTest, RefusesWhatTheLineModelCannotCarryOverWhole) {
  const WatchCase& c = GetParam();
  const std::string_view bytes = c.bytes;
  for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
    TextEndWatch watch;
    watch.See(bytes.substr(0, cut));
    watch.See(bytes.substr(cut));
    EXPECT_EQ(watch.Refuses(), c.refuses) << "cut after " << cut;
    if (c.refuses) {
      const Refusal refusal = watch.WhatRefuses();
      EXPECT_EQ(refusal.message.View(), c.refusal) << "cut after " << cut;
      EXPECT_TRUE(refusal.aboutTheList);
    }
    // The expected sum is taken over the bytes in one piece, end marks and what follows them
    // included, and is compared for refused lists too.
    Checksum sum;
    sum.Add(bytes);
    EXPECT_EQ(watch.Sum(), sum.Value()) << "cut after " << cut;
  }
}

// Only a CR before the end mark saves a list with LFs from refusal: "A\n\x1A\r" is refused for its
// line ends, although its CR is also text after the mark. More marks after the first are no text.
// "\x1A" and "B" are separate literals because B is a hex digit and would be read into the escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextEndWatchTest,
    ::testing::Values(WatchCase{"CrLf", "A\r\n - b\r\n", false, {}},
                      WatchCase{"LoneCr", "A\rB", false, {}}, WatchCase{"Empty", "", false, {}},
                      WatchCase{"LfAndCr", "A\nB\r\n", false, {}},
                      WatchCase{"EndMarks", "A\r\n\x1A\x1A", false, {}},
                      WatchCase{"LfAlone", "A\nB\n", true, kUnixLineEnds},
                      WatchCase{"LfBeforeTheMarkCrAfter", "A\n\x1A\r", true, kUnixLineEnds},
                      WatchCase{"TextAfterTheMark",
                                "A\r\n\x1A"
                                "B",
                                true, kTextAfterTheEndMark},
                      WatchCase{"LfAfterTheMark", "A\r\n\x1A\n", true, kTextAfterTheEndMark}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace descfix
