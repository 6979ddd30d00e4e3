/*
 * Checks the two ways a TextScreen becomes text for a terminal. Plain text gives the used rows as
 * glyphs with no sequences; drawn rows come with cursor movements and, when asked for, colours.
 * The tests fill a screen of the fixture's own, render it into the fixture's buffer and compare
 * the bytes.
 */
#include "screen/terminal_rendering.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace descfix::screen {
namespace {

class TerminalRenderingTest : public ::testing::Test {
 protected:
  // Turns a column and row counted from 1 into a cell index: column 2 of row 3 is 2 * 80 + 1 =
  // 161. The cast to unsigned char keeps a character such as 0x82 from spreading its sign over the
  // attribute in the high byte.
  void Put(int column, int row, std::string_view chars, std::uint8_t attribute) {
    for (const char ch : chars) {
      screen_.Store(static_cast<std::size_t>((row - 1) * 80 + column - 1),
                    static_cast<std::uint16_t>(attribute << 8 | static_cast<unsigned char>(ch)));
      ++column;
    }
  }
  std::string Rows(std::bitset<TextScreen::kRows> rows, Colours colours = Colours::kShown) {
    // The renderer returns the length it wrote, and that many bytes of the buffer are copied into
    // the string.
    return {out_.data(), RenderRows(screen_, rows, out_.data(), colours)};
  }
  std::string Plain() { return {out_.data(), RenderPlainText(screen_, out_.data())}; }

  TextScreen screen_;
  // The renderers are not told the buffer's size, so it has to hold the largest output by itself.
  std::array<char, kRenderedScreenSize> out_;
};

TEST_F(TerminalRenderingTest, PlainTextHasTheUsedRowsWithoutTrailingBlanks) {
  Put(2, 3, "Title  ", 0x0F);
  Put(21, 9, "42", 0x0F);
  // Rows 1 and 2 and rows 4 to 8 come out as empty lines, the blanks after "Title" are dropped,
  // and nothing follows row 9, the last one used.
  EXPECT_EQ(Plain(), "\n\n Title\n\n\n\n\n\n" + std::string(20, ' ') + "42\n");
}

// Text shown later, in a log or on another terminal, cannot start a line or send a sequence.
TEST_F(TerminalRenderingTest, PlainTextShowsEveryCharacterByItsGlyph) {
  Put(1, 1, "\x1b[2J\a\n\r\x7f\x82\xdb!", 0x0F);
  EXPECT_EQ(Plain(), "←[2J•◙♪⌂é█!\n");
}

TEST_F(TerminalRenderingTest, PlainTextOfABlankScreenIsEmpty) {
  EXPECT_EQ(Plain(), "");
}

TEST_F(TerminalRenderingTest, DrawsARowInPlaceAndPutsTheCursorBack) {
  Put(1, 2, "Hi", 0x0F);
  // Bit 1 stands for row 2. ESC 7 saves the cursor and ESC 8 restores it; their digits stand in
  // separate literals because "\x1b" would otherwise take them in as hexadecimal digits.
  const std::string drawn = Rows(std::bitset<TextScreen::kRows>().set(1));
  EXPECT_EQ(drawn,
            "\x1b"
            "7\x1b[2;1H\x1b[0;97;40mHi\x1b[0m" +
                std::string(78, ' ') +
                "\x1b[0m\x1b"
                "8");
}

TEST_F(TerminalRenderingTest, MapsPcColoursToTerminalColours) {
  // Blue on red, then bright cyan on a bright (bit 7) blue background.
  Put(1, 1, "a", 0x41);
  // In 0x9B the low half, 0xB, gives 96 and the high half, 9, gives 104. The two number their
  // colours differently: blue is 1 in the attribute but 4 in the terminal's 34.
  Put(2, 1, "b", 0x9B);
  const std::string drawn = Rows(std::bitset<TextScreen::kRows>().set(0));
  EXPECT_NE(drawn.find("\x1b[0;34;41ma"), std::string::npos);
  EXPECT_NE(drawn.find("\x1b[0;96;104mb"), std::string::npos);
}

// Without colours the row is drawn in the terminal's own, and no sequence but the cursor's is sent.
TEST_F(TerminalRenderingTest, DrawsARowWithoutColoursWhereNoneAreAsked) {
  Put(1, 2, "Hi", 0x41);
  EXPECT_EQ(Rows(std::bitset<TextScreen::kRows>().set(1), Colours::kNone),
            "\x1b"
            "7\x1b[2;1HHi" +
                std::string(78, ' ') +
                "\x1b"
                "8");
}

TEST_F(TerminalRenderingTest, ShowsControlAndUpperCodesAsTheAdapterDraws) {
  EXPECT_EQ(Glyph('A'), "A");
  EXPECT_EQ(Glyph(0x07), "•");
  EXPECT_EQ(Glyph(0x0A), "◙");
  EXPECT_EQ(Glyph(0x1A), "→");
  EXPECT_EQ(Glyph(0x7F), "⌂");
  EXPECT_EQ(Glyph(0x80), "Ç");
  EXPECT_EQ(Glyph(0xC4), "─");
  EXPECT_EQ(Glyph(0xFE), "■");
  for (int code = 0; code < 256; ++code) {
    const std::string_view glyph = Glyph(static_cast<unsigned char>(code));
    ASSERT_FALSE(glyph.empty()) << code;
    // No glyph may begin with a control character. The cast is needed since the first byte of a
    // longer UTF-8 glyph is negative where char is signed.
    EXPECT_GE(static_cast<unsigned char>(glyph.front()), 0x20) << code;
  }
}

}  // namespace
}  // namespace descfix::screen
