/*
 * Checks the screen writer in two settings. The first tests write with the default video hardware
 * and read the cells back from Screen(), to see where a text lands, where it wraps and where it
 * ends. The later ones put a RecordingVideo in place of the hardware and look at the segments
 * chosen, the retrace flag and the order of port readings and stores. The writer keeps its choice
 * in shared state, so InitScreenWriter has to run again after each change of hardware.
 */
#include "screen/screen_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/console.h"
#include "screen/text_screen.h"
#include "screen/video_hardware.h"

namespace descfix::screen {
namespace {

using screen::Screen;
using screen::TextScreen;

// Rows and columns count from 1, but the string from 0, so column 78 is at index 77.
std::string RowChars(int row) {
  std::string chars;
  for (int column = 1; column <= TextScreen::kColumns; ++column) {
    chars += Screen().CharAt(column, row);
  }
  return chars;
}

class ScreenWriterTest : public ::testing::Test {
 protected:
  // The tests share one screen, so each starts by clearing what an earlier one wrote.
  void SetUp() override {
    InitScreenWriter();
    screen::ClearScreen();
  }
};

TEST_F(ScreenWriterTest, WritesTheTextInItsColoursFromThePosition) {
  PutTextAt(2, 3, kMessageForeground, kMessageBackground, Text("DESCFIX"));
  // One blank, seven letters in columns 2 to 8 and 72 blanks make up the 80 columns. The cells on
  // both sides, 1 and 9, must keep their blank colours too.
  EXPECT_EQ(RowChars(3), " DESCFIX" + std::string(72, ' '));
  EXPECT_EQ(Screen().AttributeAt(2, 3), 0x0F);
  EXPECT_EQ(Screen().AttributeAt(8, 3), 0x0F);
  EXPECT_EQ(Screen().Cell(1, 3), TextScreen::kBlankCell);
  EXPECT_EQ(Screen().Cell(9, 3), TextScreen::kBlankCell);
  EXPECT_EQ(RowChars(2), std::string(80, ' '));
  EXPECT_EQ(RowChars(4), std::string(80, ' '));
}

TEST_F(ScreenWriterTest, GoesOnAtTheStartOfTheNextRowPastColumn80) {
  // Columns 78 to 80 take "abc", and "de" goes on in columns 1 and 2 of row 6.
  PutTextAt(78, 5, 15, 0, Text("abcde"));
  EXPECT_EQ(RowChars(5).substr(77), "abc");
  EXPECT_EQ(RowChars(6).substr(0, 3), "de ");
}

TEST_F(ScreenWriterTest, WritesAtMost80Characters) {
  std::string chars;
  // A hundred characters, 20 more than a row holds. The last 20 must be dropped and not wrap into
  // row 11.
  for (int i = 0; i < 100; ++i) {
    chars += static_cast<char>('A' + i % 26);
  }
  PutTextAt(1, 10, 15, 0, Text(chars));
  EXPECT_EQ(RowChars(10), chars.substr(0, 80));
  EXPECT_EQ(RowChars(11), std::string(80, ' '));
}

TEST_F(ScreenWriterTest, AShorterTextLeavesTheTailOfALongerOne) {
  // "65535" fills columns 21 to 25 and "0" replaces column 21 alone, which leaves "05535". A
  // caller that wants the old digits gone has to pad its text.
  PutTextAt(21, 9, 15, 0, Text("65535"));
  PutTextAt(21, 9, 15, 0, Text("0"));
  EXPECT_EQ(RowChars(9).substr(20, 5), "05535");
}

TEST_F(ScreenWriterTest, StoresControlCharactersLikeAnyOther) {
  // The length is given because the text holds a zero character, at which a string built from the
  // literal alone would end.
  PutTextAt(1, 1, 15, 0, Text(std::string("\a\t\n\r\0", 5)));
  EXPECT_EQ(RowChars(1).substr(0, 5), std::string("\a\t\n\r\0", 5));
}

TEST_F(ScreenWriterTest, AnEmptyTextWritesNothing) {
  PutTextAt(1, 1, 15, 0, Text(""));
  EXPECT_EQ(Screen().LastUsedRow(), 0);
}

// The fields are wider than the bytes ColorAttr takes, so that a failure prints them as numbers
// and not as characters.
struct AttributeCase {
  unsigned foreground;
  unsigned background;
  unsigned attribute;
};

// The attribute is the background times 16 plus the foreground: 15 on 8 gives 0x8F. A foreground
// of 128 + 3 keeps its top bit and gives 0x83.
TEST(ColorAttrTest, PutsTheBackgroundInTheHighFourBits) {
  for (const AttributeCase c :
       {AttributeCase{15, 0, 0x0F}, AttributeCase{7, 0, 0x07}, AttributeCase{1, 2, 0x21},
        AttributeCase{15, 8, 0x8F}, AttributeCase{128 + 3, 0, 0x83}, AttributeCase{0, 15, 0xF0}}) {
    EXPECT_EQ(
        ColorAttr(static_cast<std::uint8_t>(c.foreground), static_cast<std::uint8_t>(c.background)),
        c.attribute)
        << c.foreground << " on " << c.background;
  }
}

// Video hardware of an older PC: a chosen mode, no answer to the EGA-class probes unless told,
// and a status port that runs through a scripted sequence of readings.
class RecordingVideo final : public VideoHardware {
 public:
  explicit RecordingVideo(std::uint8_t mode, bool egaClass = false)
      : mode_(mode), egaClass_(egaClass) {}

  // Answers function 0x0F with the mode. The EGA probe is answered by a change in cx only when
  // egaClass_ is set; otherwise the registers go back as they came, which the writer must read as
  // no EGA.
  void CallVideoBios(Registers& registers) override {
    if (registers.ah == 0x0F) {
      registers.al = mode_;
    } else if (egaClass_ && registers.ah == 0x12 && registers.bl == 0x10) {
      registers.cx = 0;
    }
  }
  void StoreWord(std::uint16_t segment, std::uint16_t offset, std::uint16_t word) override {
    events.push_back("store " + std::to_string(segment) + ":" + std::to_string(offset) + "=" +
                     std::to_string(word));
  }
  std::span<std::uint16_t> Memory(std::uint16_t /*segment*/) override { return {}; }
  std::uint8_t ReadStatusPort() override {
    // Once the script is used up, each reading is 0x01, a retrace under way. A script for a store
    // that begins in a retrace must therefore hold a 0 reading, or the wait for its end would go
    // on for good.
    const std::uint8_t status = statusReadings.empty() ? 0x01 : statusReadings.front();
    if (!statusReadings.empty()) {
      statusReadings.erase(statusReadings.begin());
    }
    events.push_back("status " + std::to_string(status));
    return status;
  }
  void DisableInterrupts() override { events.push_back("cli"); }
  void EnableInterrupts() override { events.push_back("sti"); }

  std::vector<std::uint8_t> statusReadings;
  std::vector<std::string> events;

 private:
  std::uint8_t mode_;
  bool egaClass_;
};

class InitScreenWriterTest : public ::testing::Test {
 protected:
  // Runs after the test's own replacement has gone out of scope, so the writer is set up for the
  // default hardware again.
  void TearDown() override { InitScreenWriter(); }
};

TEST_F(InitScreenWriterTest, TheEmulatedVgaNeedsNoRetraceWait) {
  InitScreenWriter();
  EXPECT_EQ(ScreenWriter().videoSegment, 0xB800);
  EXPECT_EQ(ScreenWriter().targetSegment, 0xB800);
  EXPECT_EQ(ScreenWriter().targetOffset, 0);
  EXPECT_EQ(ScreenWriter().retraceWait, 0);
  EXPECT_TRUE(ProbeEgaClass());
}

TEST_F(InitScreenWriterTest, MonochromeModeUsesSegmentB000WithoutWaiting) {
  RecordingVideo video(7);
  system::ScopedReplacement<VideoHardware> scope(video);
  InitScreenWriter();
  EXPECT_EQ(ScreenWriter().videoSegment, 0xB000);
  EXPECT_EQ(ScreenWriter().targetSegment, 0xB000);
  EXPECT_EQ(ScreenWriter().retraceWait, 0);
}

TEST_F(InitScreenWriterTest, EveryOtherModeUsesB800AndWaitsOnlyBeforeTheEga) {
  // 0x87 is 7 with the top bit set. It must be treated as a colour mode, since 7 itself is the one
  // that selects segment 0xB000.
  for (const std::uint8_t mode : {0, 1, 3, 4, 0x87}) {
    RecordingVideo cga(mode);
    system::ScopedReplacement<VideoHardware> scope(cga);
    InitScreenWriter();
    EXPECT_EQ(ScreenWriter().videoSegment, 0xB800) << int{mode};
    EXPECT_EQ(ScreenWriter().retraceWait, 1) << int{mode};
  }
  RecordingVideo ega(3, true);
  system::ScopedReplacement<VideoHardware> scope(ega);
  InitScreenWriter();
  EXPECT_EQ(ScreenWriter().retraceWait, 0);
}

TEST_F(InitScreenWriterTest, TheRetraceWaitStoresEachCellInsideARetrace) {
  RecordingVideo cga(3);
  system::ScopedReplacement<VideoHardware> scope(cga);
  InitScreenWriter();
  // First cell: in a retrace already under way, wait for its end and the next one's start.
  // Second cell: a vertical retrace lets the store through at once.
  cga.statusReadings = {0x01, 0x01, 0x00, 0x00, 0x01, 0x08};
  PutTextAt(2, 1, 15, 0, Text("AB"));
  // 47104 is 0xB800. Column 2 of row 1 is the second cell, at byte offset 2, and 3905 is 0x0F41,
  // "A" in attribute 0x0F. Interrupts go off before the waiting and come on after the store,
  // separately for each cell.
  const std::vector<std::string> expected = {
      "cli",      "status 1", "status 1",           "status 0",
      "status 0", "status 1", "store 47104:2=3905", "sti",
      "cli",      "status 8", "store 47104:4=3906", "sti"};
  EXPECT_EQ(cga.events, expected);
}

}  // namespace
}  // namespace descfix::screen
