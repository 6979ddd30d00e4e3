/*
 * Checks the Text value, which holds at most 255 characters, and the functions that cut, search,
 * strip and format characters. Results that are a Text go through Chars, so that std::string
 * compares their length and bytes. LeftPart, StripChar, CharPos and IntToText run from tables of
 * cases, while Slice, LeadingRunLength, Find and BeginsWith are called directly on string views.
 * Two ways of counting meet here: At and CharPos count from one, with zero for no match in
 * CharPos, but Slice and Find count from zero, and Find gives the size for no match.
 */
#include "support/text_utilities.h"

#include <gtest/gtest.h>

#include <string>

namespace descfix {
namespace {

// The string is built from the view's length, not up to a NUL, so a text with zero bytes is
// compared whole. It is a copy, so it may be taken from a temporary Text.
std::string Chars(const Text& text) {
  return std::string(text.View());
}

TEST(TextTest, KeepsTheFirst255CharactersOfALongerValue) {
  const std::string long_chars(300, 'x');
  EXPECT_EQ(Text(long_chars).Length(), 255u);
  // The sum is cut at the same limit as a single value: after 200 of 'a' there is room for 55 of
  // the 100 of 'b'.
  EXPECT_EQ(Chars(Text(std::string(200, 'a')) + Text(std::string(100, 'b'))),
            std::string(200, 'a') + std::string(55, 'b'));
}

TEST(TextTest, HoldsEveryByteValueIncludingNul) {
  // The length is given because the literal alone would end at its NUL, leaving only "a".
  const std::string bytes("a\0\x1A\xFF", 4);
  EXPECT_EQ(Chars(Text(bytes)), bytes);
  // Position 4 is the last of the four bytes, as At counts from one. The byte must come back
  // unsigned: a signed char would give -1 here.
  EXPECT_EQ(Text(bytes).At(4), 0xFF);
}

// Copies move whole chunks of the characters: every length, on both sides of a chunk's end.
TEST(TextTest, ACopyHasExactlyTheCharactersOfEveryLength) {
  for (std::size_t length = 0; length <= Text::kCapacity; ++length) {
    std::string chars(length, 'c');
    for (std::size_t index = 0; index < length; ++index) {
      // Neighbouring characters differ and repeat only after 26, so a chunk left out or taken from
      // a shifted place shows, which a run of one letter would hide.
      chars[index] = static_cast<char>('a' + index % 26);
    }
    const Text original(chars);
    const Text copy(original);
    // The target starts full, so assigning a shorter text must also shorten it: a length left as
    // it was would show as extra characters.
    Text assigned(std::string(Text::kCapacity, 'z'));
    assigned = original;
    EXPECT_EQ(Chars(copy), chars) << length;
    EXPECT_EQ(Chars(assigned), chars) << length;
  }
}

TEST(TextTest, AssigningATextToItselfKeepsIt) {
  Text text(std::string(200, 's'));
  // The reference makes source and target one object without writing `text = text`, which some
  // compilers warn about.
  const Text& same = text;
  text = same;
  EXPECT_EQ(Chars(text), std::string(200, 's'));
}

TEST(TextTest, EqualityNeedsTheSameLengthAndBytes) {
  EXPECT_EQ(Text("ab"), Text("ab"));
  // A trailing blank counts: the shorter text is not padded before it is compared.
  EXPECT_FALSE(Text("ab") == Text("ab "));
  EXPECT_FALSE(Text("ab") == Text("aB"));
  EXPECT_FALSE(Text("") == Text(" "));
}

struct LeftPartCase {
  // Wider than the byte that LeftPart takes, so that it prints as a number and not as a character.
  // It is narrowed at the call, so cases must stay within 0 to 255.
  unsigned count;
  std::string text;
  std::string expected;
  friend std::ostream& operator<<(std::ostream& out, const LeftPartCase& c) {
    return out << c.count << " of \"" << c.text << '"';
  }
};

class LeftPartTest : public ::testing::TestWithParam<LeftPartCase> {};

TEST_P(LeftPartTest, TakesAtMostCountCharacters) {
  const LeftPartCase& c = GetParam();
  EXPECT_EQ(Chars(LeftPart(static_cast<std::uint8_t>(c.count), Text(c.text))), c.expected);
}

// A count beyond the length takes the whole text, as 255 of "abc" does, and a blank is a character
// like the others: 1 of " -x" gives " ".
INSTANTIATE_TEST_SUITE_P(Cases, LeftPartTest,
                         ::testing::Values(LeftPartCase{0, "abc", ""}, LeftPartCase{1, "abc", "a"},
                                           LeftPartCase{3, "abc", "abc"},
                                           LeftPartCase{255, "abc", "abc"}, LeftPartCase{1, "", ""},
                                           LeftPartCase{1, " -x", " "}));

struct SliceCase {
  std::size_t start;
  std::size_t count;
  // Compared only when the slice is not empty, so the 0 in a row such as start 7 has no effect.
  std::size_t expectedStart;
  std::size_t expectedLength;
};

// A start or count past the end is cut to the end rather than refused, and the slice is a view
// into the characters themselves.
TEST(SliceTest, TakesWhatLiesWithinTheCharacters) {
  const std::string_view chars = "abcdef";
  constexpr std::size_t kRest = std::string_view::npos;
  // Of six characters, start 4 with count 10 leaves two. The last row has a start of npos, where
  // adding the count of 1 would wrap round to 0 and make the range look valid.
  for (const SliceCase& c :
       {SliceCase{0, kRest, 0, 6}, SliceCase{0, 1, 0, 1}, SliceCase{2, 3, 2, 3},
        SliceCase{4, 10, 4, 2}, SliceCase{6, kRest, 6, 0}, SliceCase{7, kRest, 0, 0},
        SliceCase{kRest, 1, 0, 0}}) {
    const std::string_view slice = Slice(chars, c.start, c.count);
    EXPECT_EQ(slice.size(), c.expectedLength) << c.start << ", " << c.count;
    if (!slice.empty()) {
      EXPECT_EQ(slice.data(), chars.data() + c.expectedStart) << c.start << ", " << c.count;
    }
  }
  EXPECT_TRUE(Slice({}, 0, 1).empty());
}

// The run is counted eight characters a step: every run length around those steps, ended by
// another character, by a character that differs in one bit, or by the end of the characters.
TEST(LeadingRunLengthTest, CountsTheRunWhateverEndsIt) {
  for (std::size_t run = 0; run <= 40; ++run) {
    // '!' differs from the blank in one bit, 0x21 against 0x20. With the empty end, the 't' of
    // "tail" follows the run directly.
    for (const std::string& end : {std::string("x"), std::string("!"), std::string("")}) {
      const std::string chars = std::string(run, ' ') + end + "tail  ";
      EXPECT_EQ(LeadingRunLength(' ', chars), run) << run << " then \"" << end << '"';
      // Cut to the run itself, the view holds no other character, so its whole size must come
      // back; for a run of 0 it is empty.
      EXPECT_EQ(LeadingRunLength(' ', std::string_view(chars).substr(0, run)), run) << run;
    }
  }
  EXPECT_EQ(LeadingRunLength('-', "--------|-"), 8u);
  // These bytes are negative where char is signed, and 0x7F differs from them in the top bit
  // alone. Nine is one full step and one character more.
  EXPECT_EQ(LeadingRunLength('\xFF', "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x7F"), 9u);
}

TEST(FindTest, GivesTheFirstFromThePlaceAskedOrTheSize) {
  const std::string_view chars("a\rb\rc\0\r", 7);
  EXPECT_EQ(Find(chars, 0, '\r'), 1u);
  // The place asked for is itself searched, so a match there is returned at once.
  EXPECT_EQ(Find(chars, 1, '\r'), 1u);
  EXPECT_EQ(Find(chars, 2, '\r'), 3u);
  EXPECT_EQ(Find(chars, 4, '\r'), 6u);
  EXPECT_EQ(Find(chars, 0, '\0'), 5u);
  EXPECT_EQ(Find(chars, 0, 'z'), 7u);
  EXPECT_EQ(Find(chars, 7, '\r'), 7u);
  EXPECT_EQ(Find("", 0, 'a'), 0u);
  EXPECT_TRUE(Holds(chars, 'c'));
  // The slice holds only "a", with a '\r' right behind it in memory: the search must end with the
  // view.
  EXPECT_FALSE(Holds(Slice(chars, 0, 1), '\r'));
}

TEST(BeginsWithTest, TakesTheWholeStartAndNoMore) {
  EXPECT_TRUE(BeginsWith("--files-from", "--files"));
  EXPECT_TRUE(BeginsWith("--check", "--check"));
  EXPECT_TRUE(BeginsWith("x", ""));
  EXPECT_FALSE(BeginsWith("--check", "--checks"));
  EXPECT_FALSE(BeginsWith("--check", "--chk"));
  // The difference lies behind a NUL, where a comparison of C strings would have stopped and found
  // a match.
  EXPECT_FALSE(BeginsWith(std::string_view("a\0b", 3), std::string_view("a\0c", 3)));
  EXPECT_FALSE(BeginsWith("", "-"));
}

TEST(UpperTextTest, ChangesOnlyTheLettersAToZ) {
  EXPECT_EQ(Chars(UpperText(Text("abc-XYZ 123"))), "ABC-XYZ 123");
  // The characters just outside both letter ranges stay: '`' and '{' around a to z, '@' and '['
  // around A to Z.
  EXPECT_EQ(Chars(UpperText(Text("az`{@["))), "AZ`{@[");
  // 0xE4 is a small letter in Latin-1, yet it must stay as it is, like the other bytes from 0x80
  // up.
  const std::string others("\x01\t\x7F\x80\xE4\xFF", 6);
  EXPECT_EQ(Chars(UpperText(Text(others))), others);
  EXPECT_EQ(Chars(UpperText(Text(""))), "");
}

struct StripCase {
  char mode;
  char ch;
  std::string text;
  std::string expected;
  friend std::ostream& operator<<(std::ostream& out, const StripCase& c) {
    return out << c.mode << " '" << c.ch << "' \"" << c.text << '"';
  }
};

class StripCharTest : public ::testing::TestWithParam<StripCase> {};

TEST_P(StripCharTest, RemovesTheCharacterWhereTheModeSays) {
  const StripCase& c = GetParam();
  EXPECT_EQ(Chars(StripChar(c.mode, c.ch, Text(c.text))), c.expected)
      << "mode '" << c.mode << "' on \"" << c.text << "\"";
}

// L strips the start, R the end, B both ends and A every place, in either case of the mode letter;
// B keeps the inner dash of "--a-b--". An unknown mode such as 'x' returns the text unchanged. The
// character to strip does respect case: 'a' is not taken from the start of "Aab".
INSTANTIATE_TEST_SUITE_P(
    Cases, StripCharTest,
    ::testing::Values(StripCase{'L', ' ', "   - text", "- text"},
                      StripCase{'L', ' ', "  a  ", "a  "}, StripCase{'l', ' ', "  a  ", "a  "},
                      StripCase{'R', '-', "--ab--", "--ab"}, StripCase{'r', '-', "--ab--", "--ab"},
                      StripCase{'B', '-', "--ab--", "ab"}, StripCase{'b', '-', "--a-b--", "a-b"},
                      StripCase{'A', '-', "a--b-", "ab"}, StripCase{'a', '-', "-a--b-", "ab"},
                      StripCase{'L', '-', "----", ""}, StripCase{'R', '-', "----", ""},
                      StripCase{'B', '-', "----", ""}, StripCase{'A', '-', "----", ""},
                      StripCase{'L', '-', "", ""}, StripCase{'A', '-', "abc", "abc"},
                      StripCase{'x', ' ', " a ", " a "}, StripCase{'1', ' ', " a ", " a "},
                      StripCase{' ', ' ', " a ", " a "}, StripCase{'L', 'a', "Aab", "Aab"},
                      StripCase{'L', 'A', "aAb", "aAb"}));

// At full length a counter of one byte wraps to 0 when it steps past 255, so each mode is tried
// with nothing to remove.
TEST(StripCharTest, LeavesA255CharacterTextWithoutTheCharacterWhole) {
  const std::string chars(255, 'q');
  for (const char mode : {'L', 'R', 'B', 'A'}) {
    EXPECT_EQ(Chars(StripChar(mode, '-', Text(chars))), chars) << mode;
  }
}

struct CharPosCase {
  char ch;
  std::string text;
  unsigned expected;
  friend std::ostream& operator<<(std::ostream& out, const CharPosCase& c) {
    return out << '"' << c.text << '"';
  }
};

class CharPosTest : public ::testing::TestWithParam<CharPosCase> {};

TEST_P(CharPosTest, GivesTheLastPositionOrZero) {
  const CharPosCase& c = GetParam();
  EXPECT_EQ(CharPos(c.ch, Text(c.text)), c.expected) << c.text;
}

// In "A.B.C" the points are at 2 and 4, and the last one counts. 255 is the highest position a
// text can have, and 'a' does not match 'A'.
INSTANTIATE_TEST_SUITE_P(Cases, CharPosTest,
                         ::testing::Values(CharPosCase{'.', "A.B.C", 4}, CharPosCase{'.', "ABC", 0},
                                           CharPosCase{'.', "", 0}, CharPosCase{'.', ".ABC", 1},
                                           CharPosCase{'.', std::string(254, 'x') + ".", 255},
                                           CharPosCase{'a', "AbA", 0}));

struct IntCase {
  std::int64_t value;
  std::string expected;
  friend std::ostream& operator<<(std::ostream& out, const IntCase& c) { return out << c.value; }
};

class IntToTextTest : public ::testing::TestWithParam<IntCase> {};

TEST_P(IntToTextTest, WritesPlainDecimal) {
  EXPECT_EQ(Chars(IntToText(GetParam().value)), GetParam().expected);
}

// The smallest 64-bit value has no positive counterpart in its type, so negating it before writing
// the digits would overflow. 4294967295 shows that values beyond a signed 32-bit integer are not
// cut.
INSTANTIATE_TEST_SUITE_P(Cases, IntToTextTest,
                         ::testing::Values(IntCase{0, "0"}, IntCase{7, "7"}, IntCase{10, "10"},
                                           IntCase{65535, "65535"}, IntCase{-1, "-1"},
                                           IntCase{2147483647, "2147483647"},
                                           IntCase{-2147483647 - 1, "-2147483648"},
                                           IntCase{4294967295, "4294967295"},
                                           IntCase{INT64_MIN, "-9223372036854775808"}));

}  // namespace
}  // namespace descfix
