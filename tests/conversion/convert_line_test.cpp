// A list's lines converted from where they lie in the read buffer: the converted text, byte for
// byte, wherever the buffer's refills cut the lines, and the count of lines rewritten.
#include "conversion/convert_line.h"

#include <gtest/gtest.h>

#include <string>

#include "conversion/text_lines.h"
#include "dos/io_error.h"
#include "testing/scratch_directory.h"

namespace descfix {
namespace {

// Converts lists from one scratch file into another, and compares the output's bytes and the count
// of rewritten lines with what each case expects. The lines go from the text input through the
// rule straight to the buffered output, so a fault in any of the three shows in the bytes. Several
// cases place the buffer's edge at a chosen byte of a line, which is why their sizes are worked
// out from kBuffer and not written as numbers.
constexpr std::size_t kBuffer = dos::BlockFile::kBufferSize;

struct ConvertCase {
  std::string name;
  std::string list;
  std::string converted;
  std::uint32_t rewritten;
  friend std::ostream& operator<<(std::ostream& out, const ConvertCase& c) { return out << c.name; }
};

class ConvertedLinesTest : public ::testing::TestWithParam<ConvertCase> {
 protected:
  // A case that fails with an error pending would otherwise spoil the next case's check that none
  // is.
  void TearDown() override { dos::TakeIoError(); }

  testing::ScratchDirectory scratch_;
};

// The conversion's lines without the walk's check points.
struct Converted : ConvertedLines {
  using ConvertedLines::ConvertedLines;
  void Read(const dos::LineSplit<Converted>& /*split*/) {}
};

TEST_P(ConvertedLinesTest, WritesEachLineByTheRuleEndedByCrLf) {
  const ConvertCase& c = GetParam();
  const std::string from = scratch_.Path("list");
  const std::string to = scratch_.Path("converted");
  testing::WriteBytes(from, c.list);
  dos::File list;
  dos::OpenFile(list, from.c_str(), system::FileSystem::Access::kRead);
  dos::TextInput input;
  dos::ReopenTextInput(input, list);
  dos::TextOutput output;
  dos::CreateTextOutput(output, to.c_str());
  Converted lines(output, {});
  ReadLines(input, lines);
  // The output must be finished before its file is closed, since converted text can still lie in
  // the buffer; the error check waits for the closes, so that a failed last write shows too.
  dos::FinishTextOutput(output);
  dos::CloseBlockFile(dos::WrittenFile(output));
  dos::CloseTextInput(input);
  dos::CloseFile(list);
  ASSERT_EQ(dos::PendingIoError(), 0);
  EXPECT_EQ(testing::ReadBytes(to), c.converted);
  EXPECT_EQ(lines.Rewritten(), c.rewritten);
}

// Lines that fill the first buffer but its last `before` bytes: the line after them begins
// `before` bytes before the refill.
std::string Filler(std::size_t before) {
  // The loop adds lines of 33 bytes while more than 40 are still to fill, so 8 to 40 bytes are
  // left for the last line. It takes 6 to 38 letters and CR LF, and the subtraction cannot go
  // below zero.
  std::string filler;
  while (filler.size() + 40 < kBuffer - before) {
    filler += "FILLER.ZIP  fills the buffer up\r\n";
  }
  return filler + std::string(kBuffer - before - filler.size() - 2, 'f') + "\r\n";
}

const std::string kLong(3 * kBuffer, 'd');
const std::string kBlanks(kBuffer, ' ');

// Filler(5) leaves room for " - x" and its CR, so the refill falls between the CR and the byte
// that tells whether it stands alone. The count is of rewritten marks only: BlanksThatStay gains
// an LF and still counts 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConvertedLinesTest,
    ::testing::Values(
        ConvertCase{"Empty", "", "", 0},
        ConvertCase{"Mixed", "A.ZIP  x\r\n - one\r\n   | two\r\n  x - y\r\n+three\r\n",
                    "A.ZIP  x\r\n+one\r\n+two\r\n  x - y\r\n+three\r\n", 2},
        ConvertCase{"LoneCrsAndTheLastLine", "A\r - b\rC", "A\r\n+b\r\nC\r\n", 1},
        ConvertCase{"EndMark", "A\r\n - b\r\n\x1A", "A\r\n+b\r\n", 1},
        ConvertCase{"BlanksThatStay", "   \r\n  x\r", "   \r\n  x\r\n", 0},
        ConvertCase{"TheMarkAfterTheRefill", Filler(3) + "     - x\r\nafter\r\n",
                    Filler(3) + "+x\r\nafter\r\n", 1},
        ConvertCase{"TheBlanksAcrossTheRefill", Filler(3) + "     x\r\nafter\r\n",
                    Filler(3) + "     x\r\nafter\r\n", 0},
        ConvertCase{"TheRestAfterTheRefill", Filler(6) + " - description\r\nafter\r\n",
                    Filler(6) + "+description\r\nafter\r\n", 1},
        ConvertCase{"TheLfAfterTheRefill", Filler(5) + " - x\r\nafter\r\n",
                    Filler(5) + "+x\r\nafter\r\n", 1},
        ConvertCase{"ALoneCrAtTheRefill", Filler(5) + " - x\rnext\r\n",
                    Filler(5) + "+x\r\nnext\r\n", 1},
        ConvertCase{"LinesLongerThanTheBuffer", " | " + kLong + "\r\n" + kBlanks + "x\r\n",
                    "+" + kLong + "\r\n" + kBlanks + "x\r\n", 1}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace descfix
