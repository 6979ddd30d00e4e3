// A fault put at one call of a conversion of FILES.BBS, and what the run that it ends must
// leave beside the list: the tables of faults in the end-to-end tests are made of these.
#pragma once

#include <cerrno>
#include <string>

#include "testing/faulty_file_system.h"
#include "testing/scratch_directory.h"

namespace descfix::testing {

// The call fails with `error`.
struct CallFault {
  Target at;
  int error = EIO;
};

void PutFault(FaultyFileSystem& files, const CallFault& fault);

enum class ListLeft { kUntouched, kConverted, kEmpty };
enum class BackupLeft { kComplete, kAbsent };
enum class TemporaryLeft { kAbsent, kComplete };

// What the run leaves of FILES.BBS, FILES.BAK and DESCFIX.$$$; the defaults are how most faults
// end, with the list untouched beside its whole backup.
struct FilesLeft {
  ListLeft list = ListLeft::kUntouched;
  BackupLeft backup = BackupLeft::kComplete;
  TemporaryLeft temporary = TemporaryLeft::kAbsent;
  // Whether the mark beside a list that may not be whole is left.
  bool markLeft = false;
};

// Checks that `work` holds what `left` says, given the list's bytes before the run, and nothing
// else: the backup in the making never outlives the run.
void ExpectFilesLeft(const ScratchDirectory& work, const std::string& list, const FilesLeft& left);

}  // namespace descfix::testing
