// Runs the main cases on each file system a board's lists can live on that this machine mounts:
// loop images of ext4, xfs and btrfs, a tmpfs, an overlay, and a DOS board's FAT drive and a
// Windows NTFS drive through FUSE, as fusefat and ntfs-3g mount them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "testing/expected_screen.h"
#include "testing/faulty_file_system.h"
#include "testing/list_files.h"
#include "testing/run_program.h"
#include "testing/scratch_directory.h"

namespace descfix {
namespace {

namespace fs = std::filesystem;
using testing::ExpectedScreen;
using testing::ProgramResult;
using testing::ReadBytes;
using testing::SameBytes;
using testing::WriteBytes;

const std::string kList = "A.ZIP\r\n - a continuation\r\n";
const std::string kConverted = "A.ZIP\r\n+a continuation\r\n";
const std::string kTemporary = "DESCFIX.$$$";
// The line below the screen of a list whose copy back did not fit.
const std::string kRestoredLine =
    "vol/FILES.BBS: Error Copying TempFile.. list restored from .BAK file! (" +
    std::string(std::strerror(ENOSPC)) + ")";

int Shell(const std::string& command) {
  return std::system(("(" + command + ") >/dev/null 2>&1").c_str());
}

std::string Quoted(const std::string& path) {
  return "'" + path + "'";
}

// How a kind of volume is made at a mount point, from an image or directories beside it, and
// given up again.
struct VolumeKind {
  std::string name;
  // The commands that must be there, and the packages that bring them.
  std::string tools;
  std::string packages;
  // Shell commands, given the image's path (or the directory for an overlay's layers) and the
  // mount point, a new directory.
  std::string (*make)(const std::string& image, const std::string& mountPoint);
  std::string (*unmake)(const std::string& image, const std::string& mountPoint);
  // Why the disk cannot be filled for real so that a copy back does not fit, if it cannot.
  std::string noFullDisk;
  // Whether the system's copy of a file on the volume shares its blocks (a reflink).
  bool sharesBlocks = false;
  friend std::ostream& operator<<(std::ostream& out, const VolumeKind& v) { return out << v.name; }
};

std::string LoopImage(const std::string& size, const std::string& format, const std::string& image,
                      const std::string& mountPoint) {
  return "truncate -s " + size + " " + Quoted(image) + " && " + format + " " + Quoted(image) +
         " && mount -o loop " + Quoted(image) + " " + Quoted(mountPoint);
}

std::string Unmount(const std::string&, const std::string& mountPoint) {
  return "umount " + Quoted(mountPoint);
}

// The loop device that mount set up for the image is let go of with the unmount, but by the
// kernel once it has closed the device, which a loaded machine does some moments later: the
// unmount returns once it has, or after five seconds.
std::string UnmountLoop(const std::string& image, const std::string& mountPoint) {
  return Unmount(image, mountPoint) + " && for wait in $(seq 50); do losetup -j " + Quoted(image) +
         " | grep -q . || exit 0; sleep 0.1; done; exit 1";
}

std::string UnmountFuse(const std::string&, const std::string& mountPoint) {
  return "fusermount -u " + Quoted(mountPoint);
}

// The overlay's layers are on a tmpfs of their own, so that its disk can be filled.
std::string Layers(const std::string& base) {
  return "lowerdir=" + base + "/lower,upperdir=" + base + "/upper,workdir=" + base + "/work";
}

const VolumeKind kVolumes[] = {
    {"Ext4", "mkfs.ext4", "e2fsprogs",
     [](const std::string& image, const std::string& mountPoint) {
       // No blocks are kept back for root, which the tests run as, so the free space is exact.
       return LoopImage("16M", "mkfs.ext4 -F -q -m 0", image, mountPoint);
     },
     UnmountLoop, ""},
    {"Xfs", "mkfs.xfs", "xfsprogs",
     [](const std::string& image, const std::string& mountPoint) {
       // mkfs.xfs makes no file system smaller than 300 MB; the image is sparse.
       return LoopImage("300M", "mkfs.xfs -f -q", image, mountPoint);
     },
     UnmountLoop, "", true},
    {"Btrfs", "mkfs.btrfs", "btrfs-progs",
     [](const std::string& image, const std::string& mountPoint) {
       // Data and metadata share their blocks, which a volume as small as this one needs, and
       // are kept once, not twice, so that the free space is what a file can take.
       return LoopImage("16M", "mkfs.btrfs -f -q --mixed -m single -d single", image, mountPoint);
     },
     UnmountLoop,
     "btrfs keeps room back for its own records on a nearly full disk: it refuses the backup's "
     "rename (ENOSPC) on a disk with room for the backup but not for the longer list",
     true},
    {"Tmpfs", "mount", "mount",
     [](const std::string&, const std::string& mountPoint) {
       return "mount -t tmpfs -o size=8M tmpfs " + Quoted(mountPoint);
     },
     Unmount, ""},
    {"Overlay", "mount", "mount",
     [](const std::string& base, const std::string& mountPoint) {
       return "mkdir " + Quoted(base) + " && mount -t tmpfs -o size=8M tmpfs " + Quoted(base) +
              " && mkdir " + Quoted(base + "/lower") + " " + Quoted(base + "/upper") + " " +
              Quoted(base + "/work") + " && mount -t overlay overlay -o " + Layers(base) + " " +
              Quoted(mountPoint);
     },
     [](const std::string& base, const std::string& mountPoint) {
       return "umount " + Quoted(mountPoint) + "; umount " + Quoted(base);
     },
     ""},
    {"FatThroughFusefat", "fusefat mkfs.vfat", "dosfstools, fusefat",
     [](const std::string& image, const std::string& mountPoint) {
       return "truncate -s 16M " + Quoted(image) + " && mkfs.vfat " + Quoted(image) +
              " && fusefat -o rw+ " + Quoted(image) + " " + Quoted(mountPoint);
     },
     UnmountFuse, ""},
    {"NtfsThroughNtfs3g", "ntfs-3g mkfs.ntfs", "ntfs-3g",
     [](const std::string& image, const std::string& mountPoint) {
       return "truncate -s 16M " + Quoted(image) + " && mkfs.ntfs -F -Q -f " + Quoted(image) +
              " && ntfs-3g " + Quoted(image) + " " + Quoted(mountPoint);
     },
     Unmount, ""},
};

// A volume of a kind, made for the test on a directory of the test's own and unmounted, and so
// given up, when the object goes; Reason() says why where it cannot be made.
class Volume {
 public:
  Volume(const VolumeKind& kind, const testing::ScratchDirectory& scratch)
      : kind_(kind), image_(scratch.Path("vol.img")), mountPoint_(scratch.Path("vol")) {
    if (geteuid() != 0) {
      reason_ = "only root mounts a " + kind.name + " volume here";
      return;
    }
    if (Shell("for tool in " + kind.tools + "; do command -v $tool || exit 1; done") != 0) {
      reason_ = kind.tools + " (package " + kind.packages + ") not installed";
      return;
    }
    fs::create_directory(mountPoint_);
    if (Shell(kind.make(image_, mountPoint_)) != 0) {
      Shell(kind.unmake(image_, mountPoint_));
      reason_ = "a " + kind.name + " volume could not be made or mounted (package " +
                kind.packages + ", and the kernel's file system)";
      return;
    }
    mounted_ = true;
    madeWith_ = testing::DirectoryEntries(mountPoint_);
  }
  ~Volume() {
    if (mounted_) {
      Shell(kind_.unmake(image_, mountPoint_));
    }
  }
  Volume(const Volume&) = delete;
  Volume& operator=(const Volume&) = delete;

  bool Mounted() const { return mounted_; }
  const std::string& Reason() const { return reason_; }
  std::string Path(const std::string& name) const { return mountPoint_ + "/" + name; }
  const std::string& Root() const { return mountPoint_; }
  std::string Read(const std::string& name) const { return ReadBytes(Path(name)); }

  // The names in the root, less those the volume was made with (ext4's lost+found).
  std::vector<std::string> Entries() const {
    std::vector<std::string> names = testing::DirectoryEntries(mountPoint_);
    std::erase_if(names, [this](const std::string& name) {
      return std::find(madeWith_.begin(), madeWith_.end(), name) != madeWith_.end();
    });
    return names;
  }

  // Fills the disk with a file of the board's at `name`, leaving `room` bytes: a file that size
  // holds the room while the disk fills, and is removed whole, which gives back all it took on
  // every file system (btrfs gives back no part of an extent that a cut file still uses).
  ::testing::AssertionResult FillLeaving(const std::string& name, std::uint64_t room) const {
    const std::string held = Path("room");
    if (Fill(held, room) != room) {
      return ::testing::AssertionFailure() << "the disk has no room for " << room << " bytes";
    }
    Fill(Path(name), UINT64_MAX);
    const bool given = fs::remove(held);
    sync();
    return given ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "room kept";
  }

 private:
  // Makes a file of up to `bytes` bytes, as long as the disk takes, and returns its length.
  static std::uint64_t Fill(const std::string& path, std::uint64_t bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::uint64_t filled = 0;
    // Big steps first, then smaller ones, down to the last byte the disk takes.
    for (std::uint64_t step = 1 << 20; fd >= 0 && step > 0; step /= 16) {
      while (bytes - filled >= step && Grow(fd, filled, step)) {
        filled += step;
      }
    }
    if (fd >= 0) {
      fsync(fd);
      close(fd);
    }
    return filled;
  }

  // fallocate where the file system has it, quick even for 300 MB; written bytes elsewhere.
  static bool Grow(int fd, std::uint64_t at, std::uint64_t bytes) {
    if (fallocate(fd, 0, static_cast<off_t>(at), static_cast<off_t>(bytes)) == 0) {
      return true;
    }
    if (errno != EOPNOTSUPP) {
      return false;
    }
    const std::string block(bytes, 'f');
    return pwrite(fd, block.data(), block.size(), static_cast<off_t>(at)) ==
           static_cast<ssize_t>(bytes);
  }

  const VolumeKind& kind_;
  std::string image_;
  std::string mountPoint_;
  bool mounted_ = false;
  std::string reason_;
  std::vector<std::string> madeWith_;
};

class FileSystemTest : public ::testing::TestWithParam<VolumeKind> {
 protected:
  void SetUp() override {
    SKIP_FOR_WINDOWS_PROGRAM("descfix.exe sees a mounted volume as wine's drive Z:");
    volume_ = std::make_unique<Volume>(GetParam(), scratch_);
    if (!volume_->Mounted()) {
      GTEST_SKIP() << volume_->Reason();
    }
  }
  // What the volume was made on is given up whole: no mount (the overlay's layers are a tmpfs
  // at the image's name) and no loop device on the image.
  void TearDown() override {
    volume_.reset();
    for (const char* name : {"vol", "vol.img"}) {
      EXPECT_NE(Shell("mountpoint -q " + Quoted(scratch_.Path(name))), 0) << name << " mounted";
    }
    EXPECT_NE(Shell("losetup -j " + Quoted(scratch_.Path("vol.img")) + " | grep -q ."), 0)
        << "a loop device is left on the image";
  }

  // Runs in the volume's root, where the temporary file is then made too.
  ProgramResult RunOnTheVolume(const std::vector<std::string>& arguments) const {
    return testing::RunDescfix(arguments, volume_->Root());
  }

  // The run converted kList, and left the list and its backup alone on the volume.
  void ExpectConverted(const ProgramResult& result) const {
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(result.standardError,
              ExpectedScreen({.list = "FILES.BBS",
                              .lineCount = "2",
                              .notice = "  Finished: 2 lines read, 1 rewritten."}));
    EXPECT_EQ(volume_->Read("FILES.BBS"), kConverted);
    EXPECT_EQ(volume_->Read("FILES.BAK"), kList);
    EXPECT_EQ(volume_->Entries(), (std::vector<std::string>{"FILES.BAK", "FILES.BBS"}));
  }

  testing::ScratchDirectory scratch_;
  std::unique_ptr<Volume> volume_;
};

// The backup has no permission the list lacks; FAT keeps no owners or modes, and gives every file
// the same. The night after finds the list converted and leaves both as they are.
TEST_P(FileSystemTest, ConvertsAListAndLeavesItAloneTheNightAfter) {
  const Volume& volume = *volume_;
  WriteBytes(volume.Path("FILES.BBS"), kList);
  ExpectConverted(RunOnTheVolume({"FILES.BBS"}));
  struct stat list {};
  struct stat backup {};
  ASSERT_EQ(stat(volume.Path("FILES.BBS").c_str(), &list), 0);
  ASSERT_EQ(stat(volume.Path("FILES.BAK").c_str(), &backup), 0);
  EXPECT_EQ(backup.st_mode & 0777 & ~(list.st_mode & 0777), 0u);

  const ProgramResult second = RunOnTheVolume({"FILES.BBS"});
  EXPECT_EQ(second.status, 0);
  EXPECT_EQ(second.standardOutput, "");
  EXPECT_EQ(
      second.standardError,
      ExpectedScreen({.list = "FILES.BBS",
                      .backupShown = false,
                      .lineCount = "2",
                      .notice = "  Finished: 2 lines read, 0 rewritten.. list left as it was."}));
  EXPECT_EQ(volume.Read("FILES.BBS"), kConverted);
  EXPECT_EQ(volume.Read("FILES.BAK"), kList);
  EXPECT_EQ(volume.Entries(), (std::vector<std::string>{"FILES.BAK", "FILES.BBS"}));
}

// Lone CRs become CR LF: the list grows by half, over many writes past its old end.
TEST_P(FileSystemTest, ConvertsAListThatGrows) {
  const Volume& volume = *volume_;
  const std::string list = testing::LoneCrList(100000);
  WriteBytes(volume.Path("FILES.BBS"), list);
  const ProgramResult result = RunOnTheVolume({"FILES.BBS"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.standardOutput, "");
  EXPECT_EQ(result.standardError,
            ExpectedScreen({.list = "FILES.BBS",
                            .lineCount = "100000",
                            .notice = "  Finished: 100000 lines read, 0 rewritten."}));
  EXPECT_TRUE(SameBytes(volume.Read("FILES.BBS"), testing::Converted(list)));
  EXPECT_TRUE(SameBytes(volume.Read("FILES.BAK"), list));
  EXPECT_EQ(volume.Entries(), (std::vector<std::string>{"FILES.BAK", "FILES.BBS"}));
}

TEST_P(FileSystemTest, RefusesAListWithUnixLineEndsAndLeavesIt) {
  const Volume& volume = *volume_;
  const std::string unixList = "A.ZIP  first\n - more\n";
  WriteBytes(volume.Path("FILES.BBS"), unixList);
  const ProgramResult result = RunOnTheVolume({"FILES.BBS"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.standardOutput, "");
  EXPECT_EQ(result.standardError,
            ExpectedScreen({.message = " FILES.BBS has Unix line ends.. list not changed!",
                            .list = "FILES.BBS",
                            .backupShown = false,
                            .processing = false,
                            .below = "FILES.BBS has Unix line ends.. list not changed!"}));
  EXPECT_EQ(volume.Read("FILES.BBS"), unixList);
  EXPECT_EQ(volume.Entries(), (std::vector<std::string>{"FILES.BBS"}));
}

// What a run cut off left at the temporary file's name is made anew: each list's journal and
// backup make its converted text again.
TEST_P(FileSystemTest, ALeftTemporaryFileIsMadeAnew) {
  const Volume& volume = *volume_;
  WriteBytes(volume.Path(kTemporary), "old");
  WriteBytes(volume.Path("FILES.BBS"), kList);
  ExpectConverted(RunOnTheVolume({"FILES.BBS"}));
}

// A board's reader that holds the list open keeps the run from taking a lease on it: after two
// seconds the run goes on without, and the list is converted all the same.
TEST_P(FileSystemTest, ConvertsAListThatAReaderHoldsOpen) {
  const Volume& volume = *volume_;
  WriteBytes(volume.Path("FILES.BBS"), kList);
  const int reader = open(volume.Path("FILES.BBS").c_str(), O_RDONLY);
  ASSERT_GE(reader, 0);
  const ProgramResult result = RunOnTheVolume({"FILES.BBS"});
  close(reader);
  ExpectConverted(result);
}

// The list grows by half (its lone CRs become CR LF); its disk holds it, its backup and a file
// of the board's, but not the longer converted list as well. The run is elsewhere, so that the
// temporary file is not on the full disk.
TEST_P(FileSystemTest, ACopyBackThatDoesNotFitRestoresTheListAndARunWithRoomConvertsIt) {
  if (!GetParam().noFullDisk.empty()) {
    GTEST_SKIP() << GetParam().noFullDisk;
  }
  const Volume& volume = *volume_;
  const std::string list = testing::LoneCrList(1000000);
  WriteBytes(volume.Path("FILES.BBS"), list);
  // Room for the backup, with a margin for the file system's own records, and less than half
  // of what the list grows by besides.
  ASSERT_TRUE(volume.FillLeaving("UPLOAD.ZIP", list.size() + list.size() / 4));
  const std::string screen =
      ExpectedScreen({.list = "vol/FILES.BBS",
                      .lineCount = "1000000",
                      .notice = " Error Copying TempFile.. list restored from .BAK file!",
                      .below = kRestoredLine});
  ProgramResult result = testing::RunDescfix({"vol/FILES.BBS"}, scratch_.Root());
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.standardOutput, "");
  EXPECT_EQ(result.standardError, screen);
  EXPECT_TRUE(SameBytes(volume.Read("FILES.BBS"), list));
  EXPECT_TRUE(SameBytes(volume.Read("FILES.BAK"), list));
  EXPECT_EQ(volume.Entries(), (std::vector<std::string>{"FILES.BAK", "FILES.BBS", "UPLOAD.ZIP"}));
  EXPECT_FALSE(testing::Exists(scratch_.Path(kTemporary)));

  // The sysop makes room and runs it again instead of restoring anything by hand.
  fs::remove(volume.Path("UPLOAD.ZIP"));
  sync();
  result = testing::RunDescfix({"vol/FILES.BBS"}, scratch_.Root());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.standardError,
            ExpectedScreen({.list = "vol/FILES.BBS",
                            .lineCount = "1000000",
                            .notice = "  Finished: 1000000 lines read, 0 rewritten."}));
  EXPECT_TRUE(SameBytes(volume.Read("FILES.BBS"), testing::Converted(list)));
  EXPECT_TRUE(SameBytes(volume.Read("FILES.BAK"), list));
  EXPECT_EQ(volume.Entries(), (std::vector<std::string>{"FILES.BAK", "FILES.BBS"}));
  EXPECT_FALSE(testing::Exists(scratch_.Path(kTemporary)));
}

// Where a file's bytes lie on the disk, as FIEMAP maps them: each run of blocks, and whether
// another file shares it.
struct DiskRun {
  std::uint64_t logical;
  std::uint64_t physical;
  std::uint64_t length;
  bool shared;
  friend bool operator==(const DiskRun&, const DiskRun&) = default;
  friend std::ostream& operator<<(std::ostream& out, const DiskRun& r) {
    return out << r.logical << "@" << r.physical << "+" << r.length << (r.shared ? " shared" : "");
  }
};

std::vector<DiskRun> DiskRuns(const std::string& path) {
  constexpr std::size_t kMostRuns = 256;
  std::vector<char> request(sizeof(fiemap) + kMostRuns * sizeof(fiemap_extent));
  auto* map = reinterpret_cast<fiemap*>(request.data());
  map->fm_length = FIEMAP_MAX_OFFSET;
  map->fm_flags = FIEMAP_FLAG_SYNC;
  map->fm_extent_count = kMostRuns;
  std::vector<DiskRun> runs;
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd >= 0 && ioctl(fd, FS_IOC_FIEMAP, map) == 0) {
    for (std::uint32_t at = 0; at < map->fm_mapped_extents; ++at) {
      const fiemap_extent& extent = map->fm_extents[at];
      runs.push_back({extent.fe_logical, extent.fe_physical, extent.fe_length,
                      (extent.fe_flags & FIEMAP_EXTENT_SHARED) != 0});
    }
  }
  if (fd >= 0) {
    close(fd);
  }
  return runs;
}

// The runs, their sharing left out.
std::vector<DiskRun> Unshared(std::vector<DiskRun> runs) {
  for (DiskRun& run : runs) {
    run.shared = false;
  }
  return runs;
}

bool AllShared(const std::vector<DiskRun>& runs) {
  return !runs.empty() &&
         std::all_of(runs.begin(), runs.end(), [](const DiskRun& run) { return run.shared; });
}

// A write into the list where it stands, as a board's editor saves it.
void OverwriteAtTheStart(const std::string& path, const std::string& bytes) {
  const int fd = open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  EXPECT_EQ(fsync(fd), 0);
  close(fd);
}

// On a volume that shares blocks between files the backup is the list's own blocks, not a copy
// of them: a backup of any size costs the disk nothing until the list is rewritten, and the
// rewritten list leaves the backup as the list was.
TEST_P(FileSystemTest, TheBackupTakesTheListsOwnBlocks) {
  if (!GetParam().sharesBlocks) {
    GTEST_SKIP() << "the volume shares no blocks between files";
  }
  const Volume& volume = *volume_;
  const std::string list = testing::LoneCrList(200000);
  WriteBytes(volume.Path("FILES.BBS"), list);
  const std::vector<DiskRun> listRuns = DiskRuns(volume.Path("FILES.BBS"));
  ASSERT_FALSE(listRuns.empty());
  const ProgramResult result = RunOnTheVolume({"FILES.BBS"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.standardError,
            ExpectedScreen({.list = "FILES.BBS",
                            .lineCount = "200000",
                            .notice = "  Finished: 200000 lines read, 0 rewritten."}));
  EXPECT_EQ(Unshared(DiskRuns(volume.Path("FILES.BAK"))), Unshared(listRuns));
  EXPECT_TRUE(SameBytes(volume.Read("FILES.BBS"), testing::Converted(list)));
  EXPECT_TRUE(SameBytes(volume.Read("FILES.BAK"), list));
  EXPECT_EQ(volume.Entries(), (std::vector<std::string>{"FILES.BAK", "FILES.BBS"}));
}

// The converted text does not fit, and the list takes its own text again from the backup's
// blocks: the two share them, and a write into the list afterwards is the list's alone.
TEST_P(FileSystemTest, AListRestoredFromItsBackupSharesItsBlocksAndAWriteStaysItsOwn) {
  if (!GetParam().sharesBlocks || !GetParam().noFullDisk.empty()) {
    GTEST_SKIP() << "the volume shares no blocks between files, or its disk cannot be filled: "
                 << GetParam().noFullDisk;
  }
  const Volume& volume = *volume_;
  const std::string list = testing::LoneCrList(1000000);
  WriteBytes(volume.Path("FILES.BBS"), list);
  ASSERT_TRUE(volume.FillLeaving("UPLOAD.ZIP", list.size() + list.size() / 4));
  const ProgramResult result = testing::RunDescfix({"vol/FILES.BBS"}, scratch_.Root());
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.standardError,
            ExpectedScreen({.list = "vol/FILES.BBS",
                            .lineCount = "1000000",
                            .notice = " Error Copying TempFile.. list restored from .BAK file!",
                            .below = kRestoredLine}));
  const std::vector<DiskRun> backupRuns = DiskRuns(volume.Path("FILES.BAK"));
  EXPECT_TRUE(AllShared(backupRuns)) << ::testing::PrintToString(backupRuns);
  EXPECT_EQ(Unshared(DiskRuns(volume.Path("FILES.BBS"))), Unshared(backupRuns));
  EXPECT_TRUE(SameBytes(volume.Read("FILES.BBS"), list));

  OverwriteAtTheStart(volume.Path("FILES.BBS"), "NEW.ZIP  the sysop's own\r\n");
  EXPECT_TRUE(SameBytes(volume.Read("FILES.BAK"), list));
  EXPECT_TRUE(SameBytes(volume.Read("FILES.BBS"),
                        "NEW.ZIP  the sysop's own\r\n" +
                            list.substr(std::string("NEW.ZIP  the sysop's own\r\n").size())));
  EXPECT_EQ(volume.Entries(), (std::vector<std::string>{"FILES.BAK", "FILES.BBS", "UPLOAD.ZIP"}));
}

// A kill before any call of a run, on a list written just before it, as a board's upload script
// that adds a file and then starts the run leaves it: the same command again finishes the job,
// with the list converted, its backup its own text, and nothing else beside them. The list is
// long enough to be rewritten in several writes, so that a kill can come between them. fusefat
// gives a file no new times for a write, and FAT counts them in whole seconds besides: a list
// written in part keeps the times it was found with.
TEST_P(FileSystemTest, AKillBeforeAnyCallOfARunOnAFreshListLeavesAJobTheNextRunFinishes) {
  SKIP_FOR_WINDOWS_PROGRAM(testing::kFaultInThisProcess);
  const Volume& volume = *volume_;
  std::string list;
  for (int entry = 0; entry < 60; ++entry) {
    list += "F" + std::to_string(10000 + entry) +
            ".ZIP  1000  An upload\r\n"
            "             - and its description, carried on\r\n";
  }
  for (int killBefore = 1;; ++killBefore) {
    SCOPED_TRACE("killed before call " + std::to_string(killBefore));
    const std::string area = "area" + std::to_string(killBefore);
    ASSERT_TRUE(fs::create_directory(volume.Path(area)));
    WriteBytes(volume.Path(area + "/FILES.BBS"), list);
    testing::FaultyFileSystem files;
    files.KillBeforeCall(killBefore);
    const ProgramResult killed = testing::RunInProcess({area + "/FILES.BBS"}, volume.Root(), files);
    if (killed.signal != SIGKILL) {
      // The run made fewer calls than that, and ended as it should.
      EXPECT_EQ(killed.status, 0) << killed.standardError;
      EXPECT_GT(killBefore, 10);
      break;
    }
    const ProgramResult again = RunOnTheVolume({area + "/FILES.BBS"});
    EXPECT_EQ(again.status, 0) << again.standardError;
    EXPECT_EQ(again.standardOutput, "");
    EXPECT_TRUE(SameBytes(volume.Read(area + "/FILES.BBS"), testing::Converted(list)));
    EXPECT_TRUE(SameBytes(volume.Read(area + "/FILES.BAK"), list));
    EXPECT_EQ(testing::DirectoryEntries(volume.Path(area)),
              (std::vector<std::string>{"FILES.BAK", "FILES.BBS"}));
    EXPECT_FALSE(testing::Exists(volume.Path(kTemporary)));
  }
}

INSTANTIATE_TEST_SUITE_P(Volumes, FileSystemTest, ::testing::ValuesIn(kVolumes),
                         [](const auto& info) { return info.param.name; });

// Every file and its bytes, in the directory and below.
std::map<std::string, std::string> Contents(const std::string& directory) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : fs::recursive_directory_iterator(directory)) {
    contents[entry.path().string()] = entry.is_regular_file() ? ReadBytes(entry.path()) : "<dir>";
  }
  return contents;
}

const VolumeKind& KindNamed(const std::string& name) {
  return *std::find_if(std::begin(kVolumes), std::end(kVolumes),
                       [&](const VolumeKind& v) { return v.name == name; });
}

struct CaseCommandCase {
  std::string name;
  std::vector<std::string> lists;
  std::string message;
  friend std::ostream& operator<<(std::ostream& out, const CaseCommandCase& c) {
    return out << c.name;
  }
};

class FoldedCaseTest : public ::testing::TestWithParam<CaseCommandCase> {};

// FAT finds a name in either case: names that differ in case alone are one file, and their
// backups one backup, as on Windows. Nothing is touched.
TEST_P(FoldedCaseTest, RefusesListsThatWouldBeOneFileOrShareABackup) {
  SKIP_FOR_WINDOWS_PROGRAM("descfix.exe sees a mounted volume as wine's drive Z:");
  testing::ScratchDirectory scratch;
  Volume volume(KindNamed("FatThroughFusefat"), scratch);
  if (!volume.Mounted()) {
    GTEST_SKIP() << volume.Reason();
  }
  WriteBytes(volume.Path("FILES.BBS"), " - a\r\n");
  WriteBytes(volume.Path("A.BBS"), " - b\r\n");
  WriteBytes(volume.Path("a.bbx"), " - c\r\n");
  const std::map<std::string, std::string> before = Contents(volume.Root());
  const ProgramResult result = testing::RunDescfix(GetParam().lists, volume.Root());
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.standardOutput, "");
  // Both lists are refused, each on its screen and in the summary.
  const std::vector<std::string>& lists = GetParam().lists;
  EXPECT_TRUE(result.standardError.ends_with(
      ExpectedScreen({.message = " " + GetParam().message}) +
      "descfix: 0 converted, 0 left as they were, 2 refused.\n  " + lists[0] + ": " +
      GetParam().message + "\n  " + lists[1] + ": " + GetParam().message + "\n"))
      << result.standardError;
  EXPECT_EQ(Contents(volume.Root()), before);
}

INSTANTIATE_TEST_SUITE_P(CommandLines, FoldedCaseTest,
                         ::testing::Values(CaseCommandCase{"OneFileUnderTwoNames",
                                                           {"FILES.BBS", "files.bbs"},
                                                           "FILES.BBS and files.bbs are one file!"},
                                           CaseCommandCase{
                                               "ListsWhoseBackupsAreOneFile",
                                               {"A.BBS", "a.bbx"},
                                               "A.BBS and a.bbx would share the backup A.BAK!"},
                                           CaseCommandCase{"ABackupNamedInAnotherCase",
                                                           {"A.BBS", "a.bak"},
                                                           "a.bak is the backup of A.BBS!"}),
                         [](const auto& info) { return info.param.name; });

// Where names are the bytes they are, two names that differ in case are two lists, with two
// backups.
TEST(CaseKeptTest, ConvertsListsWhoseNamesDifferInCaseAlone) {
  SKIP_FOR_WINDOWS_PROGRAM("Windows finds a name in either case");
  testing::ScratchDirectory scratch;
  Volume volume(KindNamed("Tmpfs"), scratch);
  if (!volume.Mounted()) {
    GTEST_SKIP() << volume.Reason();
  }
  WriteBytes(volume.Path("FILES.BBS"), " - a\r\n");
  WriteBytes(volume.Path("files.bbs"), " - b\r\n");
  const ProgramResult result = testing::RunDescfix({"FILES.BBS", "files.bbs"}, volume.Root());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.standardOutput, "");
  EXPECT_EQ(volume.Read("FILES.BBS"), "+a\r\n");
  EXPECT_EQ(volume.Read("FILES.BAK"), " - a\r\n");
  EXPECT_EQ(volume.Read("files.bbs"), "+b\r\n");
  EXPECT_EQ(volume.Read("files.BAK"), " - b\r\n");
}

// The disk of a run killed as its copy back began to write, as the machine finds it when it starts
// again: the same files, but on a device of another number, as a USB drive, a loop image or a
// volume of a device mapper can be after a reboot. The same command again finishes the job from the
// journal and the backup, which are what they were.
TEST(ReattachedDiskTest, ARunKilledInItsCopyBackIsFinishedOnTheDiskAtAnotherDevice) {
  SKIP_FOR_WINDOWS_PROGRAM(testing::kFaultInThisProcess);
  if (geteuid() != 0 || Shell("command -v mkfs.ext4 && command -v losetup") != 0) {
    GTEST_SKIP() << "only root attaches loop devices, with mkfs.ext4 (e2fsprogs) and losetup";
  }
  testing::ScratchDirectory scratch;
  const std::string image = scratch.Path("vol.img");
  const std::string mountPoint = scratch.Path("vol");
  fs::create_directory(mountPoint);
  // Attaches the image to a free loop device, whose name is kept in `named`.
  const auto attach = [&](const std::string& named) {
    return Shell("losetup -f --show " + Quoted(image) + " >" + Quoted(scratch.Path(named)));
  };
  const auto device = [&](const std::string& named) {
    return "$(cat " + Quoted(scratch.Path(named)) + ")";
  };
  ASSERT_EQ(Shell("truncate -s 16M " + Quoted(image) + " && mkfs.ext4 -F -q -m 0 " + Quoted(image)),
            0);
  ASSERT_EQ(attach("first"), 0);
  ASSERT_EQ(Shell("mount " + device("first") + " " + Quoted(mountPoint)), 0);
  const std::string listPath = mountPoint + "/FILES.BBS";
  WriteBytes(listPath, kList);
  struct stat before {};
  ASSERT_EQ(stat(listPath.c_str(), &before), 0);

  testing::FaultyFileSystem files;
  files.BeforeCall({testing::Call::kWrite, "FILES.BBS"}, [] { raise(SIGKILL); });
  const ProgramResult killed = testing::RunInProcess({"FILES.BBS"}, mountPoint, files);
  EXPECT_EQ(killed.signal, SIGKILL);
  EXPECT_TRUE(testing::Exists(listPath + ".descfix-unfinished"));

  // The machine starts again with the disk on another device: attached a second time while the
  // first still holds its number, then mounted from there, and the first let go.
  EXPECT_EQ(Shell("umount " + Quoted(mountPoint)), 0);
  EXPECT_EQ(attach("second"), 0);
  EXPECT_EQ(Shell("mount " + device("second") + " " + Quoted(mountPoint) + " && losetup -d " +
                  device("first")),
            0);
  struct stat after {};
  EXPECT_EQ(stat(listPath.c_str(), &after), 0);
  EXPECT_NE(after.st_dev, before.st_dev);
  EXPECT_EQ(after.st_ino, before.st_ino);

  const ProgramResult again = testing::RunDescfix({"FILES.BBS"}, mountPoint);
  EXPECT_EQ(again.status, 0) << again.standardError;
  EXPECT_EQ(again.standardOutput, "");
  EXPECT_EQ(ReadBytes(listPath), kConverted);
  EXPECT_EQ(ReadBytes(mountPoint + "/FILES.BAK"), kList);
  std::vector<std::string> entries = testing::DirectoryEntries(mountPoint);
  std::erase(entries, "lost+found");
  EXPECT_EQ(entries, (std::vector<std::string>{"FILES.BAK", "FILES.BBS"}));

  Shell("umount " + Quoted(mountPoint));
  Shell("losetup -d " + device("second"));
}

// The board's lists are on a CD or a drive mounted read-only: each one that needs converting is
// refused, and nothing anywhere is written. The run is in a writable directory elsewhere.
TEST(ReadOnlyVolumeTest, RefusesEveryListAndWritesNothing) {
  SKIP_FOR_WINDOWS_PROGRAM("descfix.exe sees a mounted volume as wine's drive Z:");
  testing::ScratchDirectory scratch;
  Volume volume(KindNamed("Ext4"), scratch);
  if (!volume.Mounted()) {
    GTEST_SKIP() << volume.Reason();
  }
  const std::map<std::string, std::string> lists = {
      {"FILES.BBS", kList}, {"GROWS.BBS", testing::LoneCrList(3)}, {"OLD.BBS", " | b\r\n"}};
  for (const auto& [name, text] : lists) {
    WriteBytes(volume.Path(name), text);
  }
  WriteBytes(volume.Path("OLD.BAK"), "last week's backup");
  ASSERT_EQ(Shell("mount -o remount,ro " + Quoted(volume.Root())), 0);
  fs::create_directory(scratch.Path("cwd"));
  const std::map<std::string, std::string> before = Contents(volume.Root());
  for (const auto& [name, text] : lists) {
    SCOPED_TRACE(name);
    const ProgramResult result = testing::RunDescfix({"../vol/" + name}, scratch.Path("cwd"));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(result.standardError,
              ExpectedScreen({.message = " Error Making Backup!",
                              .below = "../vol/" + name + ": Error Making Backup! (" +
                                       std::strerror(EROFS) + ")"}));
    EXPECT_EQ(Contents(volume.Root()), before);
    EXPECT_TRUE(testing::DirectoryEntries(scratch.Path("cwd")).empty());
  }
}

}  // namespace
}  // namespace descfix
