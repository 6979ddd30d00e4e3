/*
 * Checks BackupName against a table of list names and one name of 310 characters, comparing what
 * View returns with the expected backup name.
 */
#include "filesafety/backup.h"

#include <gtest/gtest.h>

#include <string>

namespace descfix {
namespace {

struct NameCase {
  std::string list;
  std::string backup;
};

// Only a dot after the last separator starts an extension: C:\BBS.2\FILES keeps its directory's
// dot and gains .BAK, while .hidden is all extension and becomes .BAK.
TEST(BackupNameTest, ReplacesTheExtensionOfTheFileItself) {
  for (const NameCase& c :
       {NameCase{"FILES.BBS", "FILES.BAK"}, NameCase{"C:\\BBS\\FILES.BBS", "C:\\BBS\\FILES.BAK"},
        NameCase{"FILES.B", "FILES.BAK"}, NameCase{"FILES.", "FILES.BAK"},
        NameCase{"A.B.C", "A.B.BAK"}, NameCase{"FILES", "FILES.BAK"},
        NameCase{"C:\\BBS.2\\FILES", "C:\\BBS.2\\FILES.BAK"},
        NameCase{"bbs.2/files", "bbs.2/files.BAK"},
        NameCase{"/srv/bbs/files.bbs", "/srv/bbs/files.BAK"}, NameCase{"A:FILES", "A:FILES.BAK"},
        NameCase{"FILES.BAK", "FILES.BAK"}, NameCase{".hidden", ".BAK"}}) {
    EXPECT_EQ(BackupName(c.list).View(), c.backup) << c.list;
  }
}

TEST(BackupNameTest, KeepsANameLongerThanAText) {
  const std::string directory(300, 'd');
  EXPECT_EQ(BackupName(directory + "/files.bbs").View(), directory + "/files.BAK");
}

}  // namespace
}  // namespace descfix
