// A power cut at any moment of a run leaves the list's text whole on the disk, in the list or in
// its backup; once the run has said that it finished, the converted list is on the disk.
#include <gtest/gtest.h>

#include <string>

#include "testing/crash_file_system.h"
#include "testing/list_files.h"
#include "testing/run_program.h"
#include "testing/scratch_directory.h"

namespace descfix {
namespace {

using testing::CrashFileSystem;
using testing::ReadBytes;

const std::string kList =
    "PKZ204G.EXE  202574  PKZip 2.04g\r\n"
    "             - Compression utility\r\n"
    "             | by PKWARE\r\n";

std::string OnDisk(const std::string& disk, const std::string& name) {
  const std::string path = disk + "/" + name;
  return testing::Exists(path) ? ReadBytes(path) : "(none)";
}

TEST(PowerCutTest, AfterAnyCallOfARunLeavesTheListWhole) {
  testing::ScratchDirectory work;
  int lastCall = 0;
  for (int crashAfter = 1;; ++crashAfter) {
    SCOPED_TRACE("the power cut after call " + std::to_string(crashAfter));
    CrashFileSystem files(crashAfter, work.Path(std::to_string(crashAfter)));
    files.Put("FILES.BBS", kList);
    const testing::ProgramResult result = testing::RunInProcess({"FILES.BBS"}, work.Root(), files);
    if (result.status != CrashFileSystem::kCrashStatus) {
      // The run made fewer calls than that and ended as it should.
      EXPECT_EQ(result.status, 0);
      EXPECT_NE(result.standardError.find("Finished"), std::string::npos);
      break;
    }
    lastCall = crashAfter;
    for (const char* writes : {"lost", "kept"}) {
      const std::string disk = work.Path(std::to_string(crashAfter) + "/" + writes);
      EXPECT_TRUE(OnDisk(disk, "FILES.BBS") == kList || OnDisk(disk, "FILES.BAK") == kList)
          << "with the writes since the last sync " << writes << ": the list holds "
          << OnDisk(disk, "FILES.BBS") << ", the backup " << OnDisk(disk, "FILES.BAK");
    }
  }
  // The run's last call deletes the temporary file; only the closing notice follows it.
  ASSERT_GT(lastCall, 0);
  for (const char* writes : {"lost", "kept"}) {
    const std::string disk = work.Path(std::to_string(lastCall) + "/" + writes);
    EXPECT_EQ(OnDisk(disk, "FILES.BBS"), testing::Converted(kList)) << writes;
    EXPECT_EQ(OnDisk(disk, "FILES.BAK"), kList) << writes;
  }
}

}  // namespace
}  // namespace descfix
