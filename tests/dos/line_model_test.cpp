// The line model: a text's lines and their ends, and what its bytes tell of its end, however the
// bytes are cut into the pieces they come in.
#include "dos/line_model.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace descfix::dos {
namespace {

// A line as the model hands it over: its text gathered from its pieces, its end, and the end's
// bytes.
struct Line {
  std::string text;
  LineEnd end;
  std::string endBytes;
  friend bool operator==(const Line&, const Line&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Line& line) {
    return out << '"' << line.text << "\" " << static_cast<int>(line.end);
  }
};

struct Gathered {
  std::vector<Line> lines;
  std::string text;
  // The line after which to stop, if any.
  std::size_t stopAfter = SIZE_MAX;

  void LineText(std::string_view piece) {
    EXPECT_FALSE(piece.empty());
    text += piece;
  }
  bool LineEnded(LineEnd end, std::string_view bytes) {
    lines.push_back({text, end, std::string(bytes)});
    text.clear();
    return lines.size() != stopAfter;
  }
};

constexpr LineEnd kCrLf = LineEnd::kCrLf;
constexpr LineEnd kCr = LineEnd::kCr;
constexpr LineEnd kNone = LineEnd::kNone;

struct SplitCase {
  std::string name;
  std::string text;
  std::vector<Line> lines;
  friend std::ostream& operator<<(std::ostream& out, const SplitCase& c) { return out << c.name; }
};

class LineSplitTest : public ::testing::TestWithParam<SplitCase> {};

// Every cut into two pieces, and a byte at a time.
TEST_P(LineSplitTest, CutsTheTextIntoItsLinesWhereverThePiecesAreCut) {
  const SplitCase& c = GetParam();
  const std::string_view text = c.text;
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    Gathered lines;
    LineSplit split(lines);
    EXPECT_EQ(split.Take(text.substr(0, cut)), cut);
    EXPECT_EQ(split.Take(text.substr(cut)), text.size() - cut);
    split.Finish();
    EXPECT_EQ(lines.lines, c.lines) << "cut after " << cut;
  }
  Gathered lines;
  LineSplit split(lines);
  for (const char byte : text) {
    split.Take({&byte, 1});
  }
  split.Finish();
  EXPECT_EQ(lines.lines, c.lines) << "a byte at a time";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineSplitTest,
    ::testing::Values(
        SplitCase{"Empty", "", {}},
        SplitCase{"CrLf", "one\r\ntwo\r\n", {{"one", kCrLf, "\r\n"}, {"two", kCrLf, "\r\n"}}},
        SplitCase{"LoneCr", "one\rtwo\r", {{"one", kCr, "\r"}, {"two", kCr, "\r"}}},
        SplitCase{"CrCrLf", "a\r\r\n", {{"a", kCr, "\r"}, {"", kCrLf, "\r\n"}}},
        SplitCase{"EmptyLines", "\r\n\r", {{"", kCrLf, "\r\n"}, {"", kCr, "\r"}}},
        SplitCase{"LoneLfIsText", "a\nb\r\n\n", {{"a\nb", kCrLf, "\r\n"}, {"\n", kNone, ""}}},
        SplitCase{"LastLineWithoutEnd", "one\r\ntwo", {{"one", kCrLf, "\r\n"}, {"two", kNone, ""}}},
        SplitCase{"LfCrIsTwoEnds", "a\n\rb", {{"a\n", kCr, "\r"}, {"b", kNone, ""}}}),
    [](const auto& info) { return info.param.name; });

// A line end lies whole in the piece it is handed in: there its bytes are the piece's own.
TEST(LineSplitPlaceTest, HandsOverALineEndWhereItLies) {
  struct Places {
    std::string_view endBytes;
    void LineText(std::string_view /*piece*/) {}
    bool LineEnded(LineEnd /*end*/, std::string_view bytes) {
      endBytes = bytes;
      return true;
    }
  } places;
  const std::string_view text = "line\r\n";
  LineSplit split(places);
  split.Take(text);
  EXPECT_EQ(places.endBytes.data(), text.data() + 4);
  EXPECT_EQ(places.endBytes.size(), 2u);
}

// A reader that wants one line at a time stops the split after it, and is told how far it took
// the piece.
TEST(LineSplitStopTest, StopsAfterTheLineThatAsksItTo) {
  for (const std::size_t stopAfter : {1u, 2u, 3u}) {
    Gathered lines;
    lines.stopAfter = stopAfter;
    LineSplit split(lines);
    const std::string_view text = "a\r\nb\rc\r\nd";
    const std::size_t taken = split.Take(text);
    EXPECT_EQ(lines.lines.size(), stopAfter);
    EXPECT_EQ(taken, std::vector<std::size_t>({3, 5, 8})[stopAfter - 1]);
  }
}

TEST(LineSplitStateTest, TellsWhetherALineIsUnderWay) {
  Gathered lines;
  LineSplit split(lines);
  EXPECT_TRUE(split.AtLineStart());
  split.Take("ab");
  EXPECT_FALSE(split.AtLineStart());
  EXPECT_EQ(split.LineLength(), 2u);
  // The line's end is under way until what follows its CR is seen.
  split.Take("c\r");
  EXPECT_FALSE(split.AtLineStart());
  EXPECT_EQ(split.LineLength(), 3u);
  EXPECT_TRUE(lines.lines.empty());
  split.Take("\n");
  EXPECT_TRUE(split.AtLineStart());
  EXPECT_EQ(split.LineLength(), 0u);
}

struct EndsCase {
  std::string name;
  std::string bytes;
  std::string text;
  bool endSeen;
  bool unixLineEnds;
  bool textAfterTheEnd;
  friend std::ostream& operator<<(std::ostream& out, const EndsCase& c) { return out << c.name; }
};

class TextEndsTest : public ::testing::TestWithParam<EndsCase> {};

TEST_P(TextEndsTest, FindsTheTextsEndAndWhatLiesAfterItWhereverTheBlocksAreCut) {
  const EndsCase& c = GetParam();
  const std::string_view bytes = c.bytes;
  for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
    TextEnds ends;
    std::string text(ends.See(bytes.substr(0, cut)));
    text += ends.See(bytes.substr(cut));
    EXPECT_EQ(text, c.text) << "cut after " << cut;
    EXPECT_EQ(ends.EndSeen(), c.endSeen) << "cut after " << cut;
    EXPECT_EQ(ends.UnixLineEnds(), c.unixLineEnds) << "cut after " << cut;
    EXPECT_EQ(ends.TextAfterTheEnd(), c.textAfterTheEnd) << "cut after " << cut;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextEndsTest,
    ::testing::Values(EndsCase{"Empty", "", "", false, false, false},
                      EndsCase{"CrLf", "a\r\nb\r\n", "a\r\nb\r\n", false, false, false},
                      EndsCase{"LfAlone", "a\nb\n", "a\nb\n", false, true, false},
                      EndsCase{"LfAndACr", "a\nb\r", "a\nb\r", false, false, false},
                      EndsCase{"EndMark", "a\r\n\x1A", "a\r\n", true, false, false},
                      EndsCase{"EndMarks", "a\x1A\x1A\x1A", "a", true, false, false},
                      EndsCase{"TextAfterTheMark",
                               "a\x1A\x1A"
                               "b",
                               "a", true, false, true},
                      EndsCase{"CrAfterTheMarkIsNotText", "a\n\x1A\r", "a\n", true, true, true},
                      EndsCase{"LfAfterTheMarkIsNotText", "a\r\x1A\n", "a\r", true, false, true}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace descfix::dos
