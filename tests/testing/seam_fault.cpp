/*
 * Arms a FaultyFileSystem so that one chosen call fails, and afterwards compares a scratch
 * directory with the outcome expected of that run. The checks are EXPECTs, so one mismatch does
 * not hide the others.
 */
#include "testing/seam_fault.h"

#include <gtest/gtest.h>

#include <map>

#include "testing/list_files.h"
#include "testing/run_program.h"

namespace descfix::testing {
namespace {

const std::string kList = "FILES.BBS";
const std::string kBackup = "FILES.BAK";
const std::string kTemporary = "DESCFIX.$$$";
const std::string kMark = "FILES.BBS.descfix-unfinished";

}  // namespace

void PutFault(FaultyFileSystem& files, const CallFault& fault) {
  files.FailAt(fault.at, fault.error);
}

void ExpectFilesLeft(const ScratchDirectory& work, const std::string& list, const FilesLeft& left) {
  // A new ListLeft value needs its entry here, or at() below throws.
  const std::map<ListLeft, std::string> lists = {{ListLeft::kUntouched, list},
                                                 {ListLeft::kConverted, Converted(list)},
                                                 {ListLeft::kEmpty, ""}};
  EXPECT_TRUE(SameBytes(ReadBytes(work.Path(kList)), lists.at(left.list)));
  if (left.backup == BackupLeft::kComplete) {
    EXPECT_TRUE(SameBytes(ReadBytes(work.Path(kBackup)), list));
  } else {
    EXPECT_FALSE(Exists(work.Path(kBackup)));
  }
  // Each comparison adds 0 or 1 to the list's own entry: the defaults of FilesLeft give 1 + 1 + 0
  // + 0 = 2 names. The total catches a stray file that no other check here names.
  EXPECT_EQ(DirectoryEntries(work.Root()).size(), 1u + (left.backup == BackupLeft::kComplete) +
                                                      (left.temporary != TemporaryLeft::kAbsent) +
                                                      left.markLeft);
  EXPECT_EQ(Exists(work.Path(kMark)), left.markLeft);
  switch (left.temporary) {
    case TemporaryLeft::kAbsent:
      EXPECT_FALSE(Exists(work.Path(kTemporary)));
      break;
    case TemporaryLeft::kComplete:
      EXPECT_TRUE(SameBytes(ReadBytes(work.Path(kTemporary)), Converted(list)));
      break;
  }
}

}  // namespace descfix::testing
