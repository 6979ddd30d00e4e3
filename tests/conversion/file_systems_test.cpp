// Runs on the file systems a board's lists live on other than the machine's own: a DOS board's
// FAT drive mounted on the Linux host, through FUSE as fusefat mounts it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "testing/run_program.h"
#include "testing/scratch_directory.h"

namespace descfix {
namespace {

using testing::ProgramResult;
using testing::ReadBytes;
using testing::WriteBytes;

const std::string kList = "A.ZIP\r\n - a continuation\r\n";
const std::string kConverted = "A.ZIP\r\n+a continuation\r\n";

int Shell(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str());
}

// A FAT image made for the test and mounted through fusefat on a directory of the test's own,
// unmounted, and so given up, when the object goes; Reason() says why where it cannot be.
class FatVolume {
 public:
  explicit FatVolume(const testing::ScratchDirectory& scratch)
      : image_(scratch.Path("fat.img")), mountPoint_(scratch.Path("fat")) {
    if (geteuid() != 0) {
      reason_ = "only root mounts a FUSE file system here";
    } else if (Shell("command -v fusefat && command -v mkfs.vfat") != 0) {
      reason_ = "fusefat and mkfs.vfat (packages fusefat, dosfstools) are not installed";
    } else if (Shell("truncate -s 16M '" + image_ + "' && mkfs.vfat '" + image_ + "' && mkdir '" +
                     mountPoint_ + "' && fusefat -o rw+ '" + image_ + "' '" + mountPoint_ + "'") !=
               0) {
      reason_ = "the FAT image could not be made or mounted through fusefat";
    } else {
      mounted_ = true;
    }
  }
  ~FatVolume() {
    if (mounted_) {
      Shell("fusermount -u '" + mountPoint_ + "'");
    }
  }
  FatVolume(const FatVolume&) = delete;
  FatVolume& operator=(const FatVolume&) = delete;

  bool Mounted() const { return mounted_; }
  const std::string& Reason() const { return reason_; }
  std::string Path(const std::string& name) const { return mountPoint_ + "/" + name; }
  const std::string& Root() const { return mountPoint_; }

 private:
  std::string image_;
  std::string mountPoint_;
  bool mounted_ = false;
  std::string reason_;
};

// FAT keeps no owners or modes: the backup has what the file system gives every file, which is
// what the list has there, and the list is converted, then left alone the night after.
TEST(FatVolumeTest, ConvertsAListAndLeavesItAloneTheNightAfter) {
  SKIP_FOR_WINDOWS_PROGRAM("descfix.exe sees a FUSE volume as wine's drive Z:");
  testing::ScratchDirectory scratch;
  FatVolume fat(scratch);
  if (!fat.Mounted()) {
    GTEST_SKIP() << fat.Reason();
  }
  WriteBytes(fat.Path("FILES.BBS"), kList);
  const ProgramResult first = testing::RunDescfix({"FILES.BBS"}, fat.Root());
  EXPECT_EQ(first.status, 0) << first.standardError;
  EXPECT_EQ(ReadBytes(fat.Path("FILES.BBS")), kConverted);
  EXPECT_EQ(ReadBytes(fat.Path("FILES.BAK")), kList);
  struct stat list {};
  struct stat backup {};
  ASSERT_EQ(stat(fat.Path("FILES.BBS").c_str(), &list), 0);
  ASSERT_EQ(stat(fat.Path("FILES.BAK").c_str(), &backup), 0);
  EXPECT_EQ(backup.st_mode & 0777 & ~(list.st_mode & 0777), 0u);
  const ProgramResult second = testing::RunDescfix({"FILES.BBS"}, fat.Root());
  EXPECT_EQ(second.status, 0);
  EXPECT_NE(second.standardError.find("0 rewritten.. list left as it was."), std::string::npos);
  EXPECT_EQ(ReadBytes(fat.Path("FILES.BAK")), kList);
  EXPECT_EQ(testing::DirectoryEntries(fat.Root()),
            (std::vector<std::string>{"FILES.BAK", "FILES.BBS"}));
}

}  // namespace
}  // namespace descfix
