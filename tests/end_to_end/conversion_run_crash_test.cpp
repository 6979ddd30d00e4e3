// A power cut at any moment of a run leaves the list's text whole on the disk, in the list or in
// its backup; once the run has said that it finished, the converted list is on the disk. The same
// command run again afterwards, as a nightly batch or a sysop would, never loses that text.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/crash_file_system.h"
#include "testing/expected_screen.h"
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

// A temporary file left on the disk may be the one converted copy of a list that was being copied
// back, and the list half rewritten: the run stops before it touches anything. The mark left
// beside a list that was about to be rewritten, or was being rewritten, refuses that list
// untouched. Without either, the list is whole, as it was or converted, and the run converts it,
// or leaves it as it is when it is converted already.
void ExpectARunAgainKeepsTheText(const std::string& image) {
  const std::string disk = image + "-again";
  std::filesystem::copy(image, disk);
  const std::vector<std::string> before = testing::DirectoryEntries(disk);
  const std::string list = OnDisk(disk, "FILES.BBS");
  const std::string backup = OnDisk(disk, "FILES.BAK");
  const testing::ProgramResult again = testing::RunDescfix({"FILES.BBS"}, disk);
  if (testing::Exists(disk + "/DESCFIX.$$$")) {
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(
        again.standardError,
        testing::ExpectedScreen(
            {.message =
                 " DESCFIX.$$$ is left from an unfinished run.. check the list and its .BAK!",
             .below = "descfix: DESCFIX.$$$ is left from an unfinished run.. check the list and "
                      "its .BAK!"}));
    EXPECT_EQ(testing::DirectoryEntries(disk), before);
    EXPECT_EQ(OnDisk(disk, "FILES.BBS"), list);
    EXPECT_EQ(OnDisk(disk, "FILES.BAK"), backup);
    EXPECT_EQ(backup, kList);
    return;
  }
  if (testing::Exists(disk + "/FILES.BBS.descfix-unfinished")) {
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.standardError,
              testing::ExpectedScreen({.message = " FILES.BBS is left half-written by an "
                                                  "unfinished run.. check it and its .BAK!",
                                       .below = "FILES.BBS is left half-written by an unfinished "
                                                "run.. check it and its .BAK!"}));
    EXPECT_EQ(testing::DirectoryEntries(disk), before);
    EXPECT_EQ(OnDisk(disk, "FILES.BBS"), list);
    EXPECT_EQ(OnDisk(disk, "FILES.BAK"), backup);
    EXPECT_TRUE(list == kList || backup == kList) << list;
    return;
  }
  EXPECT_TRUE(list == kList || list == testing::Converted(kList)) << list;
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(OnDisk(disk, "FILES.BBS"), testing::Converted(kList));
  // A list converted already is left alone: its backup is the one made from its own text.
  if (list == testing::Converted(kList)) {
    EXPECT_EQ(OnDisk(disk, "FILES.BAK"), backup);
  }
}

TEST(PowerCutTest, AfterAnyCallOfARunLeavesTheListWholeForTheRunAfterIt) {
  SKIP_FOR_WINDOWS_PROGRAM(testing::kFaultInThisProcess);
  testing::ScratchDirectory work;
  int lastCall = 0;
  for (int crashAfter = 1;; ++crashAfter) {
    SCOPED_TRACE("the power cut after call " + std::to_string(crashAfter));
    CrashFileSystem files(crashAfter, work.Path(std::to_string(crashAfter)));
    files.Put("FILES.BBS", kList);
    const testing::ProgramResult result = testing::RunInProcess({"FILES.BBS"}, work.Root(), files);
    if (result.status != CrashFileSystem::kCrashStatus) {
      // The run made fewer calls than that and ended as it should.
      EXPECT_EQ(result.status, 0) << result.standardError;
      EXPECT_NE(result.standardError.find("Finished"), std::string::npos);
      break;
    }
    lastCall = crashAfter;
    for (const char* writes : {"lost", "kept"}) {
      SCOPED_TRACE(std::string("with the writes since the last sync ") + writes);
      const std::string disk = work.Path(std::to_string(crashAfter) + "/" + writes);
      EXPECT_TRUE(OnDisk(disk, "FILES.BBS") == kList || OnDisk(disk, "FILES.BAK") == kList)
          << "the list holds " << OnDisk(disk, "FILES.BBS") << ", the backup "
          << OnDisk(disk, "FILES.BAK");
      ExpectARunAgainKeepsTheText(disk);
    }
  }
  // The run's last calls give up its locks, once the closing notice is shown.
  ASSERT_GT(lastCall, 0);
  for (const char* writes : {"lost", "kept"}) {
    const std::string disk = work.Path(std::to_string(lastCall) + "/" + writes);
    EXPECT_EQ(OnDisk(disk, "FILES.BBS"), testing::Converted(kList)) << writes;
    EXPECT_EQ(OnDisk(disk, "FILES.BAK"), kList) << writes;
  }
}

}  // namespace
}  // namespace descfix
