// Journals beside a list as a run cut off leaves them, written by a test: for the states that
// the next run must finish, and those it must refuse.
#pragma once

#include <string>

namespace descfix::testing {

// How much of its record the journal holds.
enum class JournalRecord {
  // Its first lines only, as a run writes them before the backup is on the disk.
  kPartial,
  // Whole: the backup recorded, as a run writes it before the list's first write.
  kWhole,
  // Whole, but for its end line's checksum, which no run wrote.
  kForged,
};

// Writes FILES.BBS's journal in `directory` for the list and FILES.BAK as they stand now: the
// list as the run found it, the backup as the run made it.
void LeaveJournal(const std::string& directory, JournalRecord record = JournalRecord::kWhole,
                  const std::string& list = "FILES.BBS", const std::string& backup = "FILES.BAK");

}  // namespace descfix::testing
