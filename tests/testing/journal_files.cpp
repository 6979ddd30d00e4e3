/*
 * Builds a journal's text from what stat reports of the list and the backup, then writes it beside
 * the list. Both files must be there beforehand, though a partial journal never looks at the
 * backup; a missing one fails the test and leaves no journal.
 */
#include "testing/journal_files.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support/checksum.h"
#include "testing/scratch_directory.h"

namespace descfix::testing {
namespace {

// For example, 2 s and 5 ns become 2000000005.
std::int64_t Nanoseconds(const timespec& time) {
  return std::int64_t{time.tv_sec} * 1'000'000'000 + time.tv_nsec;
}

std::string Identity(const struct stat& file) {
  return std::to_string(file.st_dev) + " " + std::to_string(file.st_ino) + " 0";
}

std::uint64_t SumOf(const std::string& bytes) {
  Checksum sum;
  sum.Add(bytes);
  return sum.Value();
}

}  // namespace

void LeaveJournal(const std::string& directory, JournalRecord record, const std::string& list,
                  const std::string& backup) {
  struct stat found {};
  struct stat made {};
  ASSERT_EQ(stat((directory + "/" + list).c_str(), &found), 0);
  std::string text = "descfix journal 1\nlist " + Identity(found) + " " +
                     std::to_string(found.st_size) + " " +
                     std::to_string(static_cast<std::uint64_t>(Nanoseconds(found.st_mtim))) + " " +
                     std::to_string(static_cast<std::uint64_t>(Nanoseconds(found.st_ctim))) +
                     "\nstaging 1f3a9c07\n";
  if (record != JournalRecord::kPartial) {
    ASSERT_EQ(stat((directory + "/" + backup).c_str(), &made), 0);
    text += "backup " + Identity(made) + " " + std::to_string(made.st_size) + " " +
            std::to_string(SumOf(ReadBytes(directory + "/" + backup))) + "\n";
    // The sum covers every byte above the end line, so this line must be added last. A forged
    // record adds 1 to the sum, which then cannot match.
    text += "end " + std::to_string(SumOf(text) + (record == JournalRecord::kForged)) + "\n";
  }
  WriteBytes(directory + "/" + list + ".descfix-unfinished", text);
}

}  // namespace descfix::testing
