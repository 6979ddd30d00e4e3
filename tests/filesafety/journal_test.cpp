/*
 * Checks how ParseJournal tells whole, partial and damaged journal bytes apart. Both tests start
 * from one valid record: the first reads its fields back, the second cuts it at each length and
 * then tries altered texts.
 */
#include "filesafety/journal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace descfix {
namespace {

using State = JournalRecord::State;

// The checksum covers the text with its last newline but not the end line, so the text must
// already end in a newline.
std::string Ended(std::string text) {
  Checksum sum;
  sum.Add(text);
  return text + "end " + std::to_string(sum.Value()) + "\n";
}

// Must stay above kWhole, which is built from it during initialization.
const std::string kFound = "descfix journal 1\nlist 1 2 0 300 1000 2000\nstaging 1f3a9c07\n";
const std::string kWhole = Ended(kFound + "backup 1 3 0 300 12345\n");

TEST(JournalTest, ReadsAWholeRecord) {
  const JournalRecord record = ParseJournal(kWhole);
  EXPECT_EQ(record.state, State::kWhole);
  EXPECT_EQ(record.list.identity, (system::FileSystem::Identity{1, 2, 0}));
  EXPECT_EQ(record.list.size, 300u);
  EXPECT_EQ(record.list.modified, 1000);
  EXPECT_EQ(record.list.changed, 2000);
  ASSERT_EQ(record.stagingCount, 1u);
  // The staging number is read as hexadecimal, while the list's 300 is decimal.
  EXPECT_EQ(record.staging[0], 0x1f3a9c07u);
  EXPECT_EQ(record.backup, (system::FileSystem::Identity{1, 3, 0}));
  EXPECT_EQ(record.backupSize, 300u);
  EXPECT_EQ(record.backupChecksum, 12345u);
}

// Every cut of a whole record short of its end line is partial, as a run leaves a journal it was
// writing; what no run writes is damaged.
TEST(JournalTest, TellsARecordCutShortFromOneNoRunWrote) {
  for (std::size_t cut = 0; cut < kWhole.size(); ++cut) {
    EXPECT_EQ(ParseJournal(kWhole.substr(0, cut)).state, State::kPartial) << "cut at " << cut;
  }
  // The newline matters: "list 1 2 0 300 1000" without it would be a mere cut, hence partial.
  const struct {
    const char* name;
    std::string bytes;
  } damaged[] = {
      {"another header", "descfix journal 2\n"},
      {"a word no run writes", kFound + "upload 1\n"},
      {"a number that is not one", "descfix journal 1\nlist 1 2 0 x 1000 2000\n"},
      {"a line with a number short", "descfix journal 1\nlist 1 2 0 300 1000\n"},
      {"an end with another checksum", kFound + "backup 1 3 0 300 12345\nend 1\n"},
      {"an end before the backup", Ended(kFound)},
      {"bytes after the end", kWhole + "x"},
  };
  for (const auto& each : damaged) {
    EXPECT_EQ(ParseJournal(each.bytes).state, State::kDamaged) << each.name;
  }
}

}  // namespace
}  // namespace descfix
