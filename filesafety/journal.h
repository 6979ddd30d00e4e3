// The journal a run keeps beside a list it is about to rewrite, "FILES.BBS.descfix-unfinished":
// made before anything is written for the list and removed once the list is whole again, it
// records what a later run needs to finish the job after a kill or a power cut, with no person
// involved. Private to the run's account, as every file the run makes beside a list.
//
// Its format is text, a line each, in this order, numbers in decimal:
//
//   descfix journal 1
//   list DEVICE INODE INODE-HIGH SIZE MODIFIED CHANGED     the list as it was found, for a person
//   staging HEX                                            a copy in the making, one a name drawn
//   backup DEVICE INODE INODE-HIGH SIZE CHECKSUM           once the backup is whole on the disk
//   end CHECKSUM                                           of every byte before this line
//
// The backup and end lines are written, and the journal synced, before the list's first write.
// A journal without a whole end line therefore shows that the list was never written.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dos/file_services.h"
#include "filesafety/copy_file_blocks.h"
#include "support/checksum.h"
#include "system/file_system.h"
#include "system/path_name.h"

namespace descfix {

struct ListFile;

// What follows a list's name in the name of its journal.
inline constexpr const char* kUnfinishedMarkSuffix = ".descfix-unfinished";

// "FILES.BBS.descfix-unfinished".
system::PathName JournalPathOf(std::string_view listPath);

// What a journal records. Whole when its end line is there and its checksum holds; partial when
// its lines stop short of that, every one of them as a run writes it (a cut while it was being
// written, or an empty file); damaged when any is not, which no run writes.
struct JournalRecord {
  static constexpr std::size_t kStagingLimit = 16;
  enum class State { kPartial, kWhole, kDamaged };

  State state = State::kPartial;
  bool listFound = false;
  system::FileSystem::Status list;
  std::array<std::uint32_t, kStagingLimit> staging{};
  std::size_t stagingCount = 0;
  bool backupMade = false;
  system::FileSystem::Identity backup;
  std::uint64_t backupSize = 0;
  std::uint64_t backupChecksum = 0;
};

// Parses the bytes of a journal.
JournalRecord ParseJournal(std::string_view bytes);

// The journal as a run writes it: each entry is handed to the file system as it is written, and
// the whole record synced once the backup is on the disk (Seal).
class Journal final : public CopyJournal {
 public:
  // Makes the journal beside the list, at a name that must be free, with the list as found;
  // kNameTaken, and nothing recorded, when a journal is there already. A failure is recorded.
  dos::Made Begin(const ListFile& list, const system::FileSystem::Status& found);
  bool IsOpen() const { return file_.Underlying().handle != dos::File::kClosed; }
  const dos::File& File() const { return file_.Underlying(); }
  // Its name, in the list's directory.
  dos::Name Name() const { return name_; }

  // A copy in the making of the backup is about to be made under the name with that random part.
  void Making(std::uint32_t randomPart) override;
  // The backup, whole and on the disk: recorded, and the whole journal synced, so that the list
  // may be written; false when the sync failed, and the list must not be written. A failed write
  // is recorded.
  bool Seal(const system::FileSystem::Identity& backup, std::uint64_t size, std::uint64_t checksum);
  // Removes the journal through its open file, and then closes it; a failure is recorded, but
  // for a journal that another removed already. The entry's removal is the caller's to sync.
  void Delete();
  void Close();

 private:
  void Put(std::string_view line);

  system::PathName path_{""};
  dos::Name name_{""};
  dos::BlockFile file_;
  Checksum sum_;
};

// Reads the journal open as `file`, from its start; a failure is recorded.
JournalRecord ReadJournal(const dos::File& file);

}  // namespace descfix
