#include "conversion/text_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dos/io_error.h"
#include "system/error_numbers.h"
#include "testing/faulty_file_system.h"
#include "testing/scratch_directory.h"

namespace descfix {
namespace {

namespace error_number = system::error_number;
using testing::Call;
using testing::FaultyFileSystem;
using testing::ScopedFileSystem;

// A line as read whole: what ReadTextLine gave, then the rest that it left standing, if any.
struct Line {
  std::string text;
  bool cut;
  friend bool operator==(const Line&, const Line&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Line& line) {
    return out << '"' << line.text << '"' << (line.cut ? " (cut)" : "");
  }
};

class TextLinesTest : public ::testing::Test {
 protected:
  void TearDown() override { dos::TakeIoError(); }

  std::vector<Line> ReadAll(const std::string& bytes) {
    const std::string path = scratch_.Path("list");
    testing::WriteBytes(path, bytes);
    dos::OpenTextInput(input_, path.c_str());
    std::vector<Line> lines;
    while (!AtTextEnd(input_)) {
      const LineRead read = ReadTextLine(input_);
      Line line{std::string(read.text.View()), read.cut};
      if (read.cut) {
        EXPECT_EQ(read.text.Length(), Text::kCapacity);
        ReadRestOfLine(input_, [&](std::string_view piece) { line.text += piece; });
      }
      lines.push_back(line);
    }
    dos::CloseTextInput(input_);
    EXPECT_EQ(dos::PendingIoError(), 0);
    return lines;
  }

  testing::ScratchDirectory scratch_;
  dos::TextInput input_;
};

struct ReadCase {
  std::string name;
  std::string bytes;
  std::vector<Line> lines;
  friend std::ostream& operator<<(std::ostream& out, const ReadCase& c) { return out << c.name; }
};

class ReadTextLineTest : public TextLinesTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadTextLineTest, SplitsTheBytesIntoLines) {
  EXPECT_EQ(ReadAll(GetParam().bytes), GetParam().lines);
}

const std::string k255(255, 'a');

INSTANTIATE_TEST_SUITE_P(
    Fixtures, ReadTextLineTest,
    ::testing::Values(
        ReadCase{"Empty", "", {}}, ReadCase{"OnlyEndOfData", "\x1A", {}},
        ReadCase{"CrLf", "one\r\ntwo\r\n", {{"one", false}, {"two", false}}},
        ReadCase{"LoneCr", "one\rtwo\r", {{"one", false}, {"two", false}}},
        ReadCase{"CrCrLf", "abc\r\r\n", {{"abc", false}, {"", false}}},
        ReadCase{"LoneLfIsText", "a\nb\r\nc", {{"a\nb", false}, {"c", false}}},
        ReadCase{"LastLineWithoutEnd", "one\r\ntwo", {{"one", false}, {"two", false}}},
        ReadCase{
            "EndOfDataInTheMiddle", "one\r\ntw\x1Ao\r\nthree\r\n", {{"one", false}, {"tw", false}}},
        ReadCase{"EndOfDataAfterLastLine", "one\r\n\x1A", {{"one", false}}},
        ReadCase{"OtherBytesAreText",
                 std::string("\t\0\xFF\r\n", 5),
                 {{std::string("\t\0\xFF", 3), false}}},
        ReadCase{"FullLength", k255 + "\r\nnext\r\n", {{k255, false}, {"next", false}}},
        ReadCase{"OneTooLong", k255 + "b\r\nnext\r\n", {{k255 + "b", true}, {"next", false}}},
        ReadCase{"TooLongAtTheEnd", k255 + "bcd", {{k255 + "bcd", true}}},
        ReadCase{"TooLongBeforeTheEndOfData", k255 + "bcd\x1A" + "after", {{k255 + "bcd", true}}}),
    [](const auto& info) { return info.param.name; });

TEST_F(TextLinesTest, FollowsLinesAcrossBufferRefills) {
  // The CR is the last byte of the first fill and its LF the first of the next.
  const std::string first(dos::BlockFile::kBufferSize - 1, 'x');
  const std::vector<Line> lines = ReadAll(first + "\r\nafter\r\n");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], (Line{first, true}));
  EXPECT_EQ(lines[1], (Line{"after", false}));
}

TEST_F(TextLinesTest, KeepsAShortLineWholeAcrossARefill) {
  const std::string filler(dos::BlockFile::kBufferSize - 6, 'x');
  const std::vector<Line> lines = ReadAll(filler + "\r\nabcdefgh\r\nlast\r\n");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], (Line{"abcdefgh", false}));
  EXPECT_EQ(lines[2], (Line{"last", false}));
}

TEST_F(TextLinesTest, ReadsAnLfOnlyListAsOneTooLongLine) {
  std::string bytes;
  for (int line = 0; line < 100; ++line) {
    bytes += "entry " + std::to_string(line) + "\n";
  }
  const std::vector<Line> lines = ReadAll(bytes);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], (Line{bytes, true}));
}

TEST_F(TextLinesTest, AReadFailureIsPendingAndTheSkipDoesNothing) {
  const std::string path = scratch_.Path("list");
  testing::WriteBytes(path, "one\r\ntwo\r\n");
  FaultyFileSystem files;
  ScopedFileSystem scope(files);
  files.FailAt({Call::kRead, path}, error_number::kReadFault);
  dos::OpenTextInput(input_, path.c_str());
  const LineRead read = ReadTextLine(input_);
  EXPECT_EQ(dos::PendingIoError(), 161);
  EXPECT_EQ(read.text.Length(), 0u);
  EXPECT_EQ(files.Count(Call::kRead), 1);
}

class WriteTextLineTest : public ::testing::Test {
 protected:
  void TearDown() override { dos::TakeIoError(); }

  testing::ScratchDirectory scratch_;
  dos::TextOutput output_;
  std::string path_ = scratch_.Path("out");
};

TEST_F(WriteTextLineTest, WritesEachLineAsItIsWithCrLf) {
  dos::CreateTextOutput(output_, path_.c_str());
  for (const char* line : {"+one", "", " two ", "a\nb"}) {
    WriteTextLine(output_, Text(line));
  }
  dos::CloseTextOutput(output_);
  EXPECT_EQ(dos::PendingIoError(), 0);
  EXPECT_EQ(testing::ReadBytes(path_), "+one\r\n\r\n two \r\na\nb\r\n");
}

TEST_F(WriteTextLineTest, LeavesOutputUnwrittenUntilClosed) {
  dos::CreateTextOutput(output_, path_.c_str());
  WriteTextLine(output_, Text("buffered"));
  EXPECT_EQ(testing::ReadBytes(path_), "");
}

TEST_F(WriteTextLineTest, WritesOutEveryByteOfALongOutput) {
  dos::CreateTextOutput(output_, path_.c_str());
  std::string expected;
  for (int line = 0; line < 3000; ++line) {
    const std::string text = "line " + std::to_string(line);
    WriteTextLine(output_, Text(text));
    expected += text + "\r\n";
  }
  dos::CloseTextOutput(output_);
  EXPECT_EQ(testing::ReadBytes(path_), expected);
}

struct WriteFault {
  std::string name;
  int error;
  // Where `error` is 0, the room the disk has for the output, which it then fills.
  std::size_t room;
  std::uint16_t code;
  friend std::ostream& operator<<(std::ostream& out, const WriteFault& f) { return out << f.name; }
};

class WriteFaultTest : public WriteTextLineTest,
                       public ::testing::WithParamInterface<WriteFault> {};

TEST_P(WriteFaultTest, AFailedFlushIsPendingWithItsCode) {
  FaultyFileSystem files;
  ScopedFileSystem scope(files);
  if (GetParam().error != 0) {
    files.FailAt({Call::kWrite, path_}, GetParam().error);
  } else {
    files.LeaveRoomFor(GetParam().room);
  }
  dos::CreateTextOutput(output_, path_.c_str());
  WriteTextLine(output_, Text("a line"));
  dos::CloseTextOutput(output_);
  EXPECT_EQ(dos::PendingIoError(), GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, WriteFaultTest,
    ::testing::Values(WriteFault{"NoSpace", error_number::kNoSpace, 0, 101},
                      WriteFault{"QuotaExceeded", error_number::kQuotaExceeded, 0, 101},
                      WriteFault{"TooLarge", error_number::kFileTooLarge, 0, 101},
                      WriteFault{"ShortThenNoSpace", 0, 3, 101},
                      WriteFault{"DeviceError", error_number::kWriteFault, 0, 160}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace descfix
