#include "filesafety/copy_file_blocks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dos/file_services.h"
#include "dos/io_error.h"
#include "system/error_numbers.h"
#include "testing/faulty_file_system.h"
#include "testing/scratch_directory.h"
#include "testing/standard_output.h"

namespace descfix {
namespace {

namespace fs = std::filesystem;
namespace error_number = system::error_number;
using system::FileSystem;
using testing::Call;
using testing::FaultyFileSystem;
using testing::ReadBytes;
using testing::ScopedFileSystem;
using testing::WriteBytes;

// Byte i is 7i + i/256 cut to eight bits, so byte 0 is 0 while byte 256 is 1793, which leaves 1. A
// 2048-byte block written in place of the next one would be off by 8 in every byte, where a
// constant filler would hide the mistake.
std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<char>(i * 7 + i / 256);
  }
  return bytes;
}

// The copy in the making, under a name of its own beside the destination FILES.BAK.
const std::string kCopyInTheMaking = "FILES.BAK.descfix-*";

// Replaces the permission bits rather than adding to them: the owner loses the right to write, yet
// the tests can still read the file back.
void MakeReadOnly(const std::string& path) {
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

class CopyFileBlocksTest : public ::testing::Test {
 protected:
  // Holds after failed copies as well: CopyFileBlocks must tell of a failure through its result
  // and leave no I/O error pending.
  void TearDown() override { EXPECT_EQ(dos::TakeIoError(), 0); }

  // Copies the source, opened as the run opens a list, into a new file that takes the
  // destination's name, as a backup is made; the copy is closed once it is done.
  CopyResult Copy(const std::string& destination,
                  FileSystem::Access sourceAccess = FileSystem::Access::kRead) {
    dos::File source;
    dos::OpenFile(source, source_.c_str(), FileSystem::Access::kRead);
    FileSystem::Status like;
    dos::InspectOpenFile(source, like);
    // A source that could not be opened or inspected shows up here, before its error could be
    // taken for the copy's.
    EXPECT_EQ(dos::TakeIoError(), 0);
    const CopyResult result =
        CopyFileBlocks(source, sourceAccess, destination.c_str(), like, copy_);
    // Only a finished copy is handed back open in copy_. After any other result CopyFileBlocks
    // must have closed what it opened, since nothing here does it.
    if (result == CopyDone) {
      CloseCopy(copy_);
    }
    dos::CloseFile(source);
    return result;
  }
  CopyResult Copy() { return Copy(destination_); }

  // The copies in the making left in the directory.
  static std::vector<std::string> CopiesInTheMaking(const std::string& directory) {
    std::vector<std::string> left;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
      if (const std::string name = entry.path().filename().string();
          name.find(".descfix-") != std::string::npos) {
        left.push_back(name);
      }
    }
    return left;
  }

  // Declared before the two paths because their initializers call it; being first, it is also
  // destroyed last.
  testing::ScratchDirectory scratch_;
  std::string source_ = scratch_.Path("FILES.BBS");
  std::string destination_ = scratch_.Path("FILES.BAK");
  FaultyFileSystem files_;
  dos::BlockFile copy_;
};

struct SizeCase {
  std::size_t size;
  // The transfers to the file system: the 2048-byte blocks are gathered into 64 KiB ones.
  std::vector<std::size_t> writes;
  friend std::ostream& operator<<(std::ostream& out, const SizeCase& c) {
    return out << c.size << " bytes";
  }
};

class CopySizeTest : public CopyFileBlocksTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(CopySizeTest, CopiesEveryByte) {
  const std::string bytes = Pattern(GetParam().size);
  WriteBytes(source_, bytes);
  ScopedFileSystem scope(files_);
  EXPECT_EQ(Copy(), CopyDone);
  EXPECT_EQ(ReadBytes(destination_), bytes);
  // The system's own copy is not let through in this fixture, so the writes add up to the whole
  // source. A source of 2049 bytes goes out as one write, not 2048 and 1; one of 131077 bytes
  // fills two transfers and leaves 5 bytes for a third.
  EXPECT_EQ(files_.WriteSizes(), GetParam().writes);
  EXPECT_EQ(files_.OpenHandles(), 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, CopySizeTest,
                         ::testing::Values(SizeCase{0, {}}, SizeCase{1, {1}},
                                           SizeCase{2048, {2048}}, SizeCase{2049, {2049}},
                                           SizeCase{4096, {4096}},
                                           SizeCase{2 * 65536 + 5, {65536, 65536, 5}}));

TEST_F(CopyFileBlocksTest, ReplacesALongerDestinationWhole) {
  WriteBytes(source_, "short");
  WriteBytes(destination_, Pattern(10000));
  EXPECT_EQ(Copy(), CopyDone);
  // Had the old file been overwritten in place without being cut, its bytes from the sixth on
  // would still follow.
  EXPECT_EQ(ReadBytes(destination_), "short");
  EXPECT_EQ(CopiesInTheMaking(scratch_.Root()), std::vector<std::string>{});
}

// The copy is read again through the file it made, whatever is put at its name afterwards.
TEST_F(CopyFileBlocksTest, LeavesTheCopyOpenToBeReadAgainWhateverTakesItsName) {
  WriteBytes(source_, "the list");
  dos::File source;
  dos::OpenFile(source, source_.c_str(), FileSystem::Access::kRead);
  FileSystem::Status like;
  dos::InspectOpenFile(source, like);
  // Called directly because the fixture's Copy would close copy_. The assertion stops the test on
  // failure, as the steps below need the copy open.
  ASSERT_EQ(CopyFileBlocks(source, FileSystem::Access::kRead, destination_.c_str(), like, copy_),
            CopyDone);
  dos::CloseFile(source);
  // An open handle follows the file and not its name, so the copy is now at MOVED and the next
  // write makes a different file.
  fs::rename(destination_, scratch_.Path("MOVED"));
  WriteBytes(destination_, "planted");
  // Rewinds so that the read starts at the first byte, wherever the copy left the position.
  dos::SeekBlockFile(copy_, 0);
  char read[32] = {};
  const std::size_t delivered = dos::ReadBlock(copy_, read, sizeof read);
  CloseCopy(copy_);
  EXPECT_EQ(std::string(read, delivered), "the list");
  EXPECT_EQ(ReadBytes(destination_), "planted");
}

TEST_F(CopyFileBlocksTest, ASourceThatMayNotBeWrittenWhenThatIsAskedCreatesNothing) {
  WriteBytes(source_, "x");
  MakeReadOnly(source_);
  ScopedFileSystem scope(files_);
  // The fixture's own open for reading succeeds; it is the access asked of CopyFileBlocks that the
  // permissions deny. That must be found out before any file is created.
  EXPECT_EQ(Copy(destination_, FileSystem::Access::kReadWrite), CopySourceNotOpened);
  EXPECT_FALSE(testing::Exists(destination_));
  EXPECT_EQ(files_.Count(Call::kCreate), 0);
  EXPECT_EQ(files_.OpenHandles(), 0);
}

TEST_F(CopyFileBlocksTest, ADestinationThatCannotBeCreatedIsLeftAndTheSourceClosed) {
  WriteBytes(source_, "the list");
  WriteBytes(destination_, "old backup");
  MakeReadOnly(destination_);
  fs::create_directory(scratch_.Path("dir"));
  ScopedFileSystem scope(files_);
  // Three ways to fail: a read-only file, a directory, and a parent that does not exist. A rename
  // can replace a read-only file where the directory is writable, so the first has to be refused
  // for the file's own permissions.
  for (const std::string& destination :
       {destination_, scratch_.Path("dir"), scratch_.Path("missing/FILES.BAK")}) {
    EXPECT_EQ(Copy(destination), CopyTargetNotCreated) << destination;
    EXPECT_EQ(files_.OpenHandles(), 0);
  }
  EXPECT_EQ(ReadBytes(destination_), "old backup");
  EXPECT_EQ(ReadBytes(source_), "the list");
  EXPECT_EQ(CopiesInTheMaking(scratch_.Root()), std::vector<std::string>{});
}

// Another's file at the name drawn for the copy is left, and another name drawn; a copy that
// finds every name it draws taken is not made.
TEST_F(CopyFileBlocksTest, ANameTakenForTheCopyIsLeftAndAnotherDrawn) {
  WriteBytes(source_, "the list");
  ScopedFileSystem scope(files_);
  const std::string making = scratch_.Path(kCopyInTheMaking);
  files_.FailAt({Call::kCreate, making}, error_number::kExists);
  EXPECT_EQ(Copy(), CopyDone);
  EXPECT_EQ(files_.Count(Call::kCreate), 2);
  EXPECT_EQ(ReadBytes(destination_), "the list");
  files_.FailAt(
      {.call = Call::kCreate, .path = scratch_.Path("OTHER.BAK.descfix-*"), .every = true},
      error_number::kExists);
  EXPECT_EQ(Copy(scratch_.Path("OTHER.BAK")), CopyTargetNotCreated);
  EXPECT_FALSE(testing::Exists(scratch_.Path("OTHER.BAK")));
  EXPECT_EQ(files_.OpenHandles(), 0);
}

// A copy that cannot be made whole never takes the destination's name, and goes.
TEST_F(CopyFileBlocksTest, ADestinationThatRunsOutOfSpaceIsAShortWrite) {
  WriteBytes(source_, Pattern(5000));
  WriteBytes(destination_, "old backup");
  ScopedFileSystem scope(files_);
  files_.LeaveRoomFor(2148);
  EXPECT_EQ(Copy(), CopyShortWrite);
  EXPECT_EQ(ReadBytes(destination_), "old backup");
  EXPECT_EQ(CopiesInTheMaking(scratch_.Root()), std::vector<std::string>{});
  EXPECT_EQ(files_.OpenHandles(), 0);
}

TEST_F(CopyFileBlocksTest, AFullDiskIsAShortWrite) {
  testing::SmallDisk disk(64 * 1024, scratch_.Path("disk"));
  if (!disk.Mounted()) {
    GTEST_SKIP() << disk.Reason();
  }
  WriteBytes(source_, Pattern(200 * 1024));
  EXPECT_EQ(Copy(disk.Path("FILES.BAK")), CopyShortWrite);
  EXPECT_FALSE(testing::Exists(disk.Path("FILES.BAK")));
  // The unfinished copy is looked for on the small disk, beside its destination, and not in the
  // scratch directory that holds the source.
  EXPECT_EQ(CopiesInTheMaking(disk.Path(".")), std::vector<std::string>{});
}

TEST_F(CopyFileBlocksTest, AFileSizeLimitIsAShortWrite) {
  // Written before the limit is set, since 10000 bytes would exceed it too.
  WriteBytes(source_, Pattern(10000));
  // Outlives the inner block so that the limit is gone before the checks run. Skipping returns
  // from the test, so the value is not read unset.
  CopyResult result;
  {
    testing::FileSizeLimit limit(5000);
    if (!limit.Set()) {
      GTEST_SKIP() << limit.Reason();
    }
    result = Copy();
  }
  EXPECT_EQ(result, CopyShortWrite);
  EXPECT_FALSE(testing::Exists(destination_));
  EXPECT_EQ(CopiesInTheMaking(scratch_.Root()), std::vector<std::string>{});
}

// The copy takes the destination's name only once it holds exactly the source's bytes on the
// disk, and returns once that name is on the disk too.
TEST_F(CopyFileBlocksTest, PutsTheWholeCopyOnTheDiskBeforeNamingIt) {
  WriteBytes(source_, "short");
  WriteBytes(destination_, Pattern(10000));
  ScopedFileSystem scope(files_);
  std::vector<std::string> events;
  files_.BeforeCall({Call::kSync, scratch_.Path(kCopyInTheMaking)}, [&] {
    events.push_back("sync, backup of " + std::to_string(fs::file_size(destination_)));
  });
  files_.BeforeCall({Call::kSyncDirectory, destination_}, [&] {
    events.push_back("directory, backup of " + std::to_string(fs::file_size(destination_)));
  });
  files_.BeforeCall({Call::kClose, destination_}, [&] { events.push_back("close"); });
  EXPECT_EQ(Copy(), CopyDone);
  EXPECT_EQ(events,
            (std::vector<std::string>{"sync, backup of 10000", "directory, backup of 5", "close"}));
  EXPECT_EQ(files_.Count(Call::kSync), 1);
  EXPECT_EQ(ReadBytes(destination_), "short");
}

struct SyncCase {
  std::string name;
  // The sync that fails, and the name in the directory of the file it acts on: the copy in the
  // making, or the destination, whose directory is synced once the copy has its name.
  Call call;
  std::string file;
  int error;
  CopyResult result;
  friend std::ostream& operator<<(std::ostream& out, const SyncCase& c) { return out << c.name; }
};

class CopySyncTest : public CopyFileBlocksTest, public ::testing::WithParamInterface<SyncCase> {};

TEST_P(CopySyncTest, ACopyThatCannotBeKeptIsNotDone) {
  const SyncCase& c = GetParam();
  WriteBytes(source_, Pattern(3000));
  ScopedFileSystem scope(files_);
  files_.FailAt({c.call, scratch_.Path(c.file)}, c.error);
  EXPECT_EQ(Copy(), c.result);
  EXPECT_EQ(files_.OpenHandles(), 0);
  EXPECT_EQ(ReadBytes(source_), Pattern(3000));
}

INSTANTIATE_TEST_SUITE_P(Faults, CopySyncTest,
                         ::testing::Values(SyncCase{"FileFails", Call::kSync, kCopyInTheMaking,
                                                    error_number::kDeviceFailure, CopyNotSynced},
                                           SyncCase{"DirectoryFails", Call::kSyncDirectory,
                                                    "FILES.BAK", error_number::kDeviceFailure,
                                                    CopyNotSynced},
                                           SyncCase{"FileHasNoRoom", Call::kSync, kCopyInTheMaking,
                                                    error_number::kNoSpace, CopyShortWrite},
                                           SyncCase{"OverQuota", Call::kSync, kCopyInTheMaking,
                                                    error_number::kQuotaExceeded, CopyShortWrite}),
                         [](const auto& info) { return info.param.name; });

struct StopCase {
  std::string name;
  // The call that fails, its path a name in the directory.
  testing::Target fails;
  int error;
  // The exit code is the number in the report, which pads it to three digits: 6 is printed as 006.
  int status;
  std::string report;
  friend std::ostream& operator<<(std::ostream& out, const StopCase& c) { return out << c.name; }
};

class CopyStopTest : public CopyFileBlocksTest, public ::testing::WithParamInterface<StopCase> {};

// 70,000 bytes: the first transfer goes out as the blocks are written, the second once the copy
// has read them all.
TEST_P(CopyStopTest, AFailedReadWriteOrCloseEndsTheRunWithTheReport) {
  const StopCase& c = GetParam();
  WriteBytes(source_, Pattern(70000));
  const std::string output = scratch_.Path("stdout");
  testing::Target fails = c.fails;
  fails.path = scratch_.Path(fails.path);
  EXPECT_EXIT(
      {
        testing::RedirectStandardOutput(output);
        ScopedFileSystem scope(files_);
        files_.FailAt(fails, c.error);
        Copy();
      },
      ::testing::ExitedWithCode(c.status), "");
  EXPECT_EQ(ReadBytes(output), c.report);
  EXPECT_EQ(ReadBytes(source_), Pattern(70000));
}

constexpr std::uint64_t kPastTheFirstBuffer = dos::BlockFile::kBufferSize;

INSTANTIATE_TEST_SUITE_P(
    Faults, CopyStopTest,
    ::testing::Values(
        StopCase{"Read",
                 {.call = Call::kRead, .path = "FILES.BBS", .from = kPastTheFirstBuffer},
                 error_number::kReadFault,
                 161,
                 "Runtime error 161 at 0002:0020.\r\n"},
        StopCase{"Write",
                 {Call::kWrite, kCopyInTheMaking},
                 error_number::kWriteFault,
                 160,
                 "Runtime error 160 at 0002:0030.\r\n"},
        // The rest, written once the copy has read it all.
        StopCase{"LastWrite",
                 {.call = Call::kWrite, .path = kCopyInTheMaking, .from = kPastTheFirstBuffer},
                 error_number::kWriteFault,
                 160,
                 "Runtime error 160 at 0002:0060.\r\n"},
        // The source's second handle, which the copy reads through.
        StopCase{"SourceClose",
                 {Call::kClose, "FILES.BBS"},
                 error_number::kBadHandle,
                 6,
                 "Runtime error 006 at 0002:0040.\r\n"},
        StopCase{"CopyWithinTheSystem",
                 {Call::kCopyRange, kCopyInTheMaking},
                 error_number::kWriteFault,
                 160,
                 "Runtime error 160 at 0002:0070.\r\n"},
        // The copy, done and named, is closed after the source's second handle.
        StopCase{"DestinationClose",
                 {Call::kClose, "FILES.BAK"},
                 error_number::kDeviceFailure,
                 162,
                 "Runtime error 162 at 0002:0050.\r\n"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace descfix
