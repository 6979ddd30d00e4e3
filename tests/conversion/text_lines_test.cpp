// A list's lines read from a text file through the line model: where each line ends and how,
// across the buffer's refills, and the converted lines written from the buffer.
#include "conversion/text_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conversion/convert_line.h"
#include "dos/io_error.h"
#include "system/error_numbers.h"
#include "testing/faulty_file_system.h"
#include "testing/scratch_directory.h"

namespace descfix {
namespace {

namespace error_number = system::error_number;
using dos::LineEnd;
using testing::Call;
using testing::FaultyFileSystem;
using testing::ScopedFileSystem;

// A line as read whole: its text, gathered from its pieces, and how it ended.
struct Line {
  std::string text;
  LineEnd end = LineEnd::kCrLf;
  friend bool operator==(const Line&, const Line&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Line& line) {
    return out << '"' << line.text << "\" " << static_cast<int>(line.end);
  }
};

// The lines as ReadLines hands them over, and where each look into the buffer found the reader.
struct GatheredLines {
  std::vector<Line> lines;
  // Holds the pieces of the line being read; LineEnded moves them into a Line and clears it for
  // the next.
  std::string text;
  std::vector<bool> readsAtLineStart;

  // A line cut by a refill comes in more than one piece. An empty line comes with no piece at all,
  // only with its end, so an empty piece is an error.
  void LineText(std::string_view piece) {
    EXPECT_FALSE(piece.empty());
    text += piece;
  }
  bool LineEnded(LineEnd end, std::string_view bytes) {
    // The end's bytes must agree with its kind: both bytes for CR LF, the CR alone for a lone CR,
    // and nothing where the data ends the line.
    EXPECT_EQ(bytes, end == LineEnd::kCrLf ? "\r\n" : end == LineEnd::kCr ? "\r" : "");
    lines.push_back({text, end});
    text.clear();
    return true;
  }
  void Read(const dos::LineSplit<GatheredLines>& split) {
    // One entry for each look into the buffer, so the vector's length also tells how many looks a
    // list took.
    readsAtLineStart.push_back(split.AtLineStart());
  }
  void Taken() {}
};

class TextLinesTest : public ::testing::Test {
 protected:
  // The fault test ends with its error still pending; it is taken here so that the next test
  // starts with none.
  void TearDown() override { dos::TakeIoError(); }

  // The file stays in the scratch directory afterwards, so a test can open the same list again by
  // its path.
  GatheredLines ReadAll(const std::string& bytes) {
    const std::string path = scratch_.Path("list");
    testing::WriteBytes(path, bytes);
    OpenList(path.c_str());
    GatheredLines lines;
    ReadLines(input_, lines);
    CloseList();
    EXPECT_EQ(dos::PendingIoError(), 0);
    return lines;
  }

  // The list read as a run reads it, through a handle of its own to the open file.
  void OpenList(const char* path) {
    dos::OpenFile(list_, path, system::FileSystem::Access::kRead);
    dos::ReopenTextInput(input_, list_);
  }
  void CloseList() {
    // The input was opened on list_, so it is closed first and the file under it after.
    dos::CloseTextInput(input_);
    dos::CloseFile(list_);
  }

  testing::ScratchDirectory scratch_;
  dos::File list_;
  dos::TextInput input_;
};

struct ReadCase {
  std::string name;
  std::string bytes;
  std::vector<Line> lines;
  friend std::ostream& operator<<(std::ostream& out, const ReadCase& c) { return out << c.name; }
};

class ReadLinesTest : public TextLinesTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadLinesTest, SplitsTheBytesIntoLines) {
  EXPECT_EQ(ReadAll(GetParam().bytes).lines, GetParam().lines);
}

// With this, lines of 255, 256 and 258 characters are read, and each must come out as one line,
// neither cut nor shortened.
const std::string k255(255, 'a');
constexpr LineEnd kCrLf = LineEnd::kCrLf;
constexpr LineEnd kCr = LineEnd::kCr;
constexpr LineEnd kNone = LineEnd::kNone;

// A CR ends a line by itself unless the very next byte is an LF: "one\r\x1A\n" gives a lone CR,
// and the LF behind the end mark is never read. An end mark right after a line end makes no
// further empty line. OtherBytesAreText gives its length, since the NUL would otherwise end the
// string early, and "after" is a separate literal because its first letters are hex digits that
// would run into the escape.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, ReadLinesTest,
    ::testing::Values(
        ReadCase{"Empty", "", {}}, ReadCase{"OnlyEndOfData", "\x1A", {}},
        ReadCase{"CrLf", "one\r\ntwo\r\n", {{"one", kCrLf}, {"two", kCrLf}}},
        ReadCase{"LoneCr", "one\rtwo\r", {{"one", kCr}, {"two", kCr}}},
        ReadCase{"CrCrLf", "abc\r\r\n", {{"abc", kCr}, {"", kCrLf}}},
        ReadCase{"EmptyLines", "\r\n\r\n", {{"", kCrLf}, {"", kCrLf}}},
        ReadCase{"LoneLfIsText", "a\nb\r\nc", {{"a\nb", kCrLf}, {"c", kNone}}},
        ReadCase{"LastLineWithoutEnd", "one\r\ntwo", {{"one", kCrLf}, {"two", kNone}}},
        ReadCase{"LoneCrAtTheEnd", "one\r", {{"one", kCr}}},
        ReadCase{"CrBeforeTheEndMark", "one\r\x1A\n", {{"one", kCr}}},
        ReadCase{
            "EndOfDataInTheMiddle", "one\r\ntw\x1Ao\r\nthree\r\n", {{"one", kCrLf}, {"tw", kNone}}},
        ReadCase{"EndOfDataAfterLastLine", "one\r\n\x1A", {{"one", kCrLf}}},
        ReadCase{"OtherBytesAreText",
                 std::string("\t\0\xFF\r\n", 5),
                 {{std::string("\t\0\xFF", 3), kCrLf}}},
        ReadCase{"FullLength", k255 + "\r\nnext\r\n", {{k255, kCrLf}, {"next", kCrLf}}},
        ReadCase{"LongerThanAText", k255 + "b\r\nnext\r\n", {{k255 + "b", kCrLf}, {"next", kCrLf}}},
        ReadCase{"LongAtTheEndOfData", k255 + "bcd\x1A" + "after", {{k255 + "bcd", kNone}}}),
    [](const auto& info) { return info.param.name; });

TEST_F(TextLinesTest, FollowsLinesAcrossBufferRefills) {
  // The CR is the last byte of the first fill and its LF the first of the next.
  const std::string first(dos::BlockFile::kBufferSize - 1, 'x');
  // The first fill takes the x's and the CR, the second the LF and all of "after", and a third
  // look finds nothing left. That makes three entries in readsAtLineStart.
  const GatheredLines read = ReadAll(first + "\r\nafter\r\n");
  EXPECT_EQ(read.lines, (std::vector<Line>{{first, kCrLf}, {"after", kCrLf}}));
  // The second fill finds the reader inside the first line, after its CR.
  EXPECT_EQ(read.readsAtLineStart, (std::vector<bool>{true, false, true}));
}

TEST_F(TextLinesTest, KeepsAShortLineWholeAcrossARefill) {
  // The filler and its CR LF leave 4 bytes of the first buffer, so "abcd" lies before the refill
  // and "efgh" after it.
  const std::string filler(dos::BlockFile::kBufferSize - 6, 'x');
  const GatheredLines read = ReadAll(filler + "\r\nabcdefgh\r\nlast\r\n");
  EXPECT_EQ(read.lines, (std::vector<Line>{{filler, kCrLf}, {"abcdefgh", kCrLf}, {"last", kCrLf}}));
}

TEST_F(TextLinesTest, ReadsAnLfOnlyListAsOneLineAndSaysSo) {
  std::string bytes;
  for (int line = 0; line < 100; ++line) {
    bytes += "entry " + std::to_string(line) + "\n";
  }
  // An LF does not end a line, so the 100 entries come back as a single line that the end of the
  // data closes.
  EXPECT_EQ(ReadAll(bytes).lines, (std::vector<Line>{{bytes, kNone}}));
  // ReadAll has closed its input, and HasUnixLineEnds asks about an input that has been read, so
  // the list is opened and read once more.
  OpenList(scratch_.Path("list").c_str());
  GatheredLines lines;
  ReadLines(input_, lines);
  EXPECT_TRUE(HasUnixLineEnds(input_));
  CloseList();
}

struct EndCase {
  std::string name;
  std::string bytes;
  // True when the text before the end mark has an LF but no CR; a single CR is enough to make it
  // false.
  bool unixLineEnds;
  // True when a byte other than another end mark comes after the first one.
  bool textFollows;
  friend std::ostream& operator<<(std::ostream& out, const EndCase& c) { return out << c.name; }
};

class TextEndTest : public TextLinesTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(TextEndTest, TellsWhatLiesAfterTheText) {
  const std::string path = scratch_.Path("list");
  testing::WriteBytes(path, GetParam().bytes);
  OpenList(path.c_str());
  GatheredLines lines;
  // Both questions are about a list whose text has been read to its end, so they come after
  // ReadLines and before the close.
  ReadLines(input_, lines);
  EXPECT_EQ(HasUnixLineEnds(input_), GetParam().unixLineEnds);
  EXPECT_EQ(TextFollowsTheEnd(input_), GetParam().textFollows);
  CloseList();
}

// An LF behind the mark is not a line end of the text but text that follows it, so "a\x1A\n"
// answers false and then true. In the last case the x comes after one more mark than a buffer
// holds, so the answer cannot be had from the first buffer alone.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, TextEndTest,
    ::testing::Values(EndCase{"CrLf", "a\r\nb\r\n", false, false},
                      EndCase{"LfAlone", "a\nb\n", true, false},
                      EndCase{"LfAfterTheEndMarkOnly", "a\x1A\n", false, true},
                      EndCase{"LfAndCr", "a\nb\r", false, false},
                      EndCase{"MarksAfterTheMark", "a\r\n\x1A\x1A\x1A", false, false},
                      EndCase{"TextAfterTheMark", "a\r\n\x1A\x1A" + std::string("x"), false, true},
                      EndCase{"TextAfterTheMarkInTheNextBuffer",
                              "a\x1A" + std::string(dos::BlockFile::kBufferSize, '\x1A') + "x",
                              false, true}),
    [](const auto& info) { return info.param.name; });

TEST_F(TextLinesTest, AReadFailureIsPendingAndNothingIsRead) {
  const std::string path = scratch_.Path("list");
  testing::WriteBytes(path, "one\r\ntwo\r\n");
  // Declared before the scope that uses it, so it is destroyed after the scope has ended. The list
  // itself is written before either exists, and so without faults.
  FaultyFileSystem files;
  ScopedFileSystem scope(files);
  files.FailAt({Call::kRead, path}, error_number::kReadFault);
  OpenList(path.c_str());
  GatheredLines lines;
  ReadLines(input_, lines);
  EXPECT_EQ(dos::PendingIoError(), 161);
  EXPECT_TRUE(lines.lines.empty());
  // A failed read must end the reading: a second one would show here.
  EXPECT_EQ(files.Count(Call::kRead), 1);
}

class OutputRunTest : public ::testing::Test {
 protected:
  void TearDown() override { dos::TakeIoError(); }

  testing::ScratchDirectory scratch_;
  void CloseOutput() {
    // Finishing puts out what the buffer still holds, so it has to come before the file is closed.
    dos::FinishTextOutput(output_);
    dos::CloseBlockFile(dos::WrittenFile(output_));
  }

  // The line and then CR LF, through a run of its own, as the conversion puts a line.
  void PutLine(std::string_view line) {
    OutputRun run(output_);
    run.Put(line);
    run.Put("\r\n");
    // Hands the run's bytes on to output_, not to the disk; they can stay in the output's buffer
    // until it is finished.
    run.Flush();
  }

  dos::TextOutput output_;
  std::string path_ = scratch_.Path("out");
};

TEST_F(OutputRunTest, WritesEachLineAsItIsWithCrLf) {
  dos::CreateTextOutput(output_, path_.c_str());
  // The LF inside "a\nb" must go out as it is, with no CR put before it.
  for (const char* line : {"+one", "", " two ", "a\nb"}) {
    PutLine(line);
  }
  CloseOutput();
  EXPECT_EQ(dos::PendingIoError(), 0);
  EXPECT_EQ(testing::ReadBytes(path_), "+one\r\n\r\n two \r\na\nb\r\n");
}

TEST_F(OutputRunTest, LeavesOutputUnwrittenUntilClosed) {
  dos::CreateTextOutput(output_, path_.c_str());
  PutLine("buffered");
  // The file exists but is empty, although the run has been flushed. An error in writing can
  // therefore come up long after the line that caused it was put.
  EXPECT_EQ(testing::ReadBytes(path_), "");
}

TEST_F(OutputRunTest, WritesOutEveryByteOfALongOutput) {
  dos::CreateTextOutput(output_, path_.c_str());
  std::string expected;
  // The lines come to 31,890 bytes, each put through a run of its own, and none may be lost,
  // doubled or out of order.
  for (int line = 0; line < 3000; ++line) {
    const std::string text = "line " + std::to_string(line);
    PutLine(text);
    expected += text + "\r\n";
  }
  CloseOutput();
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

class WriteFaultTest : public OutputRunTest, public ::testing::WithParamInterface<WriteFault> {};

TEST_P(WriteFaultTest, AFailedFlushIsPendingWithItsCode) {
  FaultyFileSystem files;
  ScopedFileSystem scope(files);
  // A case either makes the write fail outright or lets the disk fill up; the room counts only
  // when there is no error number.
  if (GetParam().error != 0) {
    files.FailAt({Call::kWrite, path_}, GetParam().error);
  } else {
    files.LeaveRoomFor(GetParam().room);
  }
  dos::CreateTextOutput(output_, path_.c_str());
  PutLine("a line");
  CloseOutput();
  // The write may happen only when the output is closed, so the code is looked for after that and
  // not after PutLine.
  EXPECT_EQ(dos::PendingIoError(), GetParam().code);
}

// "a line" and its CR LF are 8 bytes, so with room for 3 the write is first cut short and then
// finds the disk full. That must end in the same code, 101, as a write refused at once for want of
// space, for quota or for size; a device error keeps a code of its own, 160.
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
