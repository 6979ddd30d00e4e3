#include "filesafety/copy_file_blocks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dos/io_error.h"
#include "system/error_numbers.h"
#include "testing/faulty_file_system.h"
#include "testing/scratch_directory.h"
#include "testing/standard_output.h"

namespace descfix {
namespace {

namespace fs = std::filesystem;
namespace error_number = system::error_number;
using testing::Call;
using testing::FaultyFileSystem;
using testing::ReadBytes;
using testing::ScopedFileSystem;
using testing::WriteBytes;

std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<char>(i * 7 + i / 256);
  }
  return bytes;
}

void MakeReadOnly(const std::string& path) {
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

class CopyFileBlocksTest : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(dos::TakeIoError(), 0); }

  CopyResult Copy() { return CopyFileBlocks(source_.c_str(), destination_.c_str()); }

  testing::ScratchDirectory scratch_;
  std::string source_ = scratch_.Path("FILES.BBS");
  std::string destination_ = scratch_.Path("FILES.BAK");
  FaultyFileSystem files_;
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
  EXPECT_EQ(ReadBytes(destination_), "short");
}

TEST_F(CopyFileBlocksTest, RefusesTwoNamesForOneFileAndLeavesIt) {
  WriteBytes(source_, "the list");
  fs::create_hard_link(source_, scratch_.Path("hard"));
  std::vector<std::string> others = {source_, scratch_.Path("hard"), scratch_.Path("./FILES.BBS")};
  // Windows lets only a privileged account make a symbolic link.
  if (std::error_code error; fs::create_symlink(source_, scratch_.Path("soft"), error), !error) {
    others.push_back(scratch_.Path("soft"));
  }
  for (const std::string& other : others) {
    EXPECT_EQ(CopyFileBlocks(source_.c_str(), other.c_str()), CopySameName) << other;
  }
  EXPECT_EQ(ReadBytes(source_), "the list");
}

TEST_F(CopyFileBlocksTest, ASourceThatCannotBeOpenedCreatesNothing) {
  fs::create_directory(scratch_.Path("dir"));
  const std::string readOnly = scratch_.Path("readonly");
  WriteBytes(readOnly, "x");
  MakeReadOnly(readOnly);
  for (const std::string& source : {scratch_.Path("missing"), scratch_.Path("dir"), readOnly}) {
    EXPECT_EQ(CopyFileBlocks(source.c_str(), destination_.c_str()), CopySourceNotOpened) << source;
    EXPECT_FALSE(testing::Exists(destination_));
  }
}

TEST_F(CopyFileBlocksTest, ADestinationThatCannotBeCreatedIsLeftAndTheSourceClosed) {
  WriteBytes(source_, "the list");
  WriteBytes(destination_, "old backup");
  MakeReadOnly(destination_);
  fs::create_directory(scratch_.Path("dir"));
  ScopedFileSystem scope(files_);
  for (const std::string& destination :
       {destination_, scratch_.Path("dir"), scratch_.Path("missing/FILES.BAK")}) {
    EXPECT_EQ(CopyFileBlocks(source_.c_str(), destination.c_str()), CopyTargetNotCreated)
        << destination;
    EXPECT_EQ(files_.OpenHandles(), 0);
  }
  EXPECT_EQ(ReadBytes(destination_), "old backup");
  EXPECT_EQ(ReadBytes(source_), "the list");
}

TEST_F(CopyFileBlocksTest, ADestinationThatRunsOutOfSpaceIsAShortWrite) {
  WriteBytes(source_, Pattern(5000));
  ScopedFileSystem scope(files_);
  files_.ShortenWriteAt(1, 2148);
  files_.FailAt(Call::kWrite, 2, error_number::kNoSpace);
  EXPECT_EQ(Copy(), CopyShortWrite);
  EXPECT_EQ(ReadBytes(destination_), Pattern(5000).substr(0, 2148));
  EXPECT_EQ(files_.OpenHandles(), 0);
}

TEST_F(CopyFileBlocksTest, AFullDiskIsAShortWrite) {
  testing::SmallDisk disk(64 * 1024, scratch_.Path("disk"));
  if (!disk.Mounted()) {
    GTEST_SKIP() << disk.Reason();
  }
  const std::string bytes = Pattern(200 * 1024);
  WriteBytes(source_, bytes);
  const std::string destination = disk.Path("FILES.BAK");
  EXPECT_EQ(CopyFileBlocks(source_.c_str(), destination.c_str()), CopyShortWrite);
  const std::string written = ReadBytes(destination);
  EXPECT_GT(written.size(), 0u);
  EXPECT_LT(written.size(), bytes.size());
  EXPECT_EQ(written, bytes.substr(0, written.size()));
}

TEST_F(CopyFileBlocksTest, AFileSizeLimitIsAShortWrite) {
  const std::string bytes = Pattern(10000);
  WriteBytes(source_, bytes);
  CopyResult result;
  {
    testing::FileSizeLimit limit(5000);
    if (!limit.Set()) {
      GTEST_SKIP() << limit.Reason();
    }
    result = Copy();
  }
  EXPECT_EQ(result, CopyShortWrite);
  EXPECT_EQ(ReadBytes(destination_), bytes.substr(0, 5000));
}

// The copy returns only once the destination, holding exactly the source's bytes, and its
// directory entry are on the disk.
TEST_F(CopyFileBlocksTest, PutsTheWholeCopyOnTheDiskBeforeClosingIt) {
  WriteBytes(source_, "short");
  WriteBytes(destination_, Pattern(10000));
  ScopedFileSystem scope(files_);
  std::vector<std::string> events;
  files_.BeforeCall(Call::kSync, 1, destination_, [&] { events.push_back("sync"); });
  // What the destination held past the copy is gone once it has been synced.
  files_.BeforeCall(Call::kSyncDirectory, 1, destination_, [&] {
    events.push_back("directory, file of " + std::to_string(fs::file_size(destination_)));
  });
  files_.BeforeCall(Call::kClose, 1, destination_, [&] { events.push_back("close"); });
  EXPECT_EQ(Copy(), CopyDone);
  EXPECT_EQ(events, (std::vector<std::string>{"sync", "directory, file of 5", "close"}));
  EXPECT_EQ(files_.Count(Call::kSync), 1);
  EXPECT_EQ(ReadBytes(destination_), "short");
}

struct SyncCase {
  std::string name;
  Call call;
  int error;
  CopyResult result;
  friend std::ostream& operator<<(std::ostream& out, const SyncCase& c) { return out << c.name; }
};

class CopySyncTest : public CopyFileBlocksTest, public ::testing::WithParamInterface<SyncCase> {};

TEST_P(CopySyncTest, ACopyThatCannotBeKeptIsNotDone) {
  const SyncCase& c = GetParam();
  WriteBytes(source_, Pattern(3000));
  ScopedFileSystem scope(files_);
  files_.FailAt(c.call, 1, c.error);
  EXPECT_EQ(Copy(), c.result);
  EXPECT_EQ(files_.OpenHandles(), 0);
  EXPECT_EQ(ReadBytes(source_), Pattern(3000));
}

INSTANTIATE_TEST_SUITE_P(Faults, CopySyncTest,
                         ::testing::Values(SyncCase{"FileFails", Call::kSync,
                                                    error_number::kDeviceFailure, CopyNotSynced},
                                           SyncCase{"DirectoryFails", Call::kSyncDirectory,
                                                    error_number::kDeviceFailure, CopyNotSynced},
                                           SyncCase{"FileHasNoRoom", Call::kSync,
                                                    error_number::kNoSpace, CopyShortWrite},
                                           SyncCase{"OverQuota", Call::kSync,
                                                    error_number::kQuotaExceeded, CopyShortWrite}),
                         [](const auto& info) { return info.param.name; });

struct StopCase {
  std::string name;
  Call call;
  int nth;
  int error;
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
  EXPECT_EXIT(
      {
        testing::RedirectStandardOutput(output);
        ScopedFileSystem scope(files_);
        files_.FailAt(c.call, c.nth, c.error);
        Copy();
      },
      ::testing::ExitedWithCode(c.status), "");
  EXPECT_EQ(ReadBytes(output), c.report);
  EXPECT_EQ(ReadBytes(source_), Pattern(70000));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, CopyStopTest,
    ::testing::Values(StopCase{"Read", Call::kRead, 2, error_number::kReadFault, 161,
                               "Runtime error 161 at 0002:0020.\r\n"},
                      StopCase{"Write", Call::kWrite, 1, error_number::kWriteFault, 160,
                               "Runtime error 160 at 0002:0030.\r\n"},
                      StopCase{"LastWrite", Call::kWrite, 2, error_number::kWriteFault, 160,
                               "Runtime error 160 at 0002:0060.\r\n"},
                      StopCase{"SourceClose", Call::kClose, 1, error_number::kBadHandle, 6,
                               "Runtime error 006 at 0002:0040.\r\n"},
                      StopCase{"DestinationClose", Call::kClose, 2, error_number::kDeviceFailure,
                               162, "Runtime error 162 at 0002:0050.\r\n"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace descfix
