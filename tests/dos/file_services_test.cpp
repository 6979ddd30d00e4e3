/*
 * Exercises the file services against real files in a scratch directory, and against a faulty file
 * system put in their place when a test must limit the space or count the calls. The services
 * report failure through one pending error: a test makes a call, then takes the error, which both
 * reads and clears it, or peeks at it without clearing. The fixtures build on one base that owns
 * the directory and one handle, and add a copy, a private name or a block file. Tests that end the
 * process run in a child, and the parent then looks at what is left on the disk.
 */
#include "dos/file_services.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dos/io_error.h"
#include "system/error_numbers.h"
#include "system/process.h"
#include "testing/faulty_file_system.h"
#include "testing/scratch_directory.h"

namespace descfix::dos {
namespace {

namespace fs = std::filesystem;
using descfix::testing::Call;
using descfix::testing::FaultyFileSystem;
using descfix::testing::ReadBytes;
using descfix::testing::ScopedFileSystem;
using descfix::testing::WriteBytes;

const system::FileSystem::Creation kReplacing{system::FileSystem::Creation::Kind::kReplacing, {}};
const system::FileSystem::Creation kPrivate{system::FileSystem::Creation::Kind::kPrivate, {}};

// An account that no one uses: files that the test, as root, gives it stand for another
// account's.
constexpr std::uint32_t kOtherAccount = 4242;

// Kinds, owners and identities are compared through this. Links are not followed, so a symbolic
// link, even a dangling one, gives its own status and not its target's. If nothing can be
// inspected the expectation fails, but the test goes on with a default status.
system::FileSystem::Status StatusOf(const std::string& path) {
  system::FileSystem::Status status;
  EXPECT_TRUE(InspectEntry(path.c_str(), system::FileSystem::Links::kRefuse, status)) << path;
  return status;
}

class FileServicesTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // The pending error outlives the fixture object, so one left by a test, as some do on purpose,
    // would reach the next test and make its calls do nothing.
    TakeIoError();
    if (file_.handle != File::kClosed) {
      CloseFile(file_);
    }
  }

  std::string MakeFile(const char* name, std::string_view bytes) {
    const std::string path = scratch_.Path(name);
    WriteBytes(path, bytes);
    return path;
  }

  // Takes away every write bit, the owner's included, and leaves reading open to all.
  void MakeReadOnly(const std::string& path) {
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  }

  // Stands in the base class, so it is already constructed when the derived fixtures build their
  // paths and files from it in their member initialisers.
  descfix::testing::ScratchDirectory scratch_;
  File file_;
};

// Root normally passes permission checks, so the refusal has to come from the missing write bits
// themselves and not from the system's open. Taking error 5 also clears it; otherwise the second
// open would do nothing.
TEST_F(FileServicesTest, AReadOnlyFileCannotBeOpenedForWritingByAnyone) {
  const std::string path = MakeFile("list", "kept");
  MakeReadOnly(path);
  OpenFile(file_, path.c_str(), system::FileSystem::Access::kReadWrite);
  EXPECT_EQ(TakeIoError(), 5);
  OpenFile(file_, path.c_str(), system::FileSystem::Access::kRead);
  EXPECT_EQ(TakeIoError(), 0);
}

// A file rewritten in place is rewritten where it stands; whatever ends the program, nothing of
// what the file held before may be left behind what was written.
TEST_F(FileServicesTest, AFileRewrittenInPlaceHoldsOnlyWhatWasWrittenWhenTheProcessEndsFirst) {
  // The old content is far longer than the three new bytes, so any part of it that survived would
  // show behind them.
  const std::string path = MakeFile("old", std::string(100'000, 'o'));
  // The block runs in a child process, so the parent's own file_ stays closed, while the change to
  // the file on disk is seen by both. The child exits without closing either handle.
  EXPECT_EXIT(
      {
        OpenFile(file_, path.c_str(), system::FileSystem::Access::kReadWrite);
        BlockFile rewritten;
        RewriteBlockFile(rewritten, file_);
        WriteBlock(rewritten, "new", 3);
        FlushBlocks(rewritten);
        system::ExitProcess(7);
      },
      ::testing::ExitedWithCode(7), "");
  EXPECT_EQ(ReadBytes(path), "new");
}

TEST_F(FileServicesTest, CreatingOverADirectoryIsAccessDenied) {
  fs::create_directory(scratch_.Path("dir"));
  CreateFile(file_, scratch_.Path("dir").c_str(), kReplacing);
  EXPECT_EQ(TakeIoError(), 5);
  EXPECT_TRUE(fs::is_directory(scratch_.Path("dir")));
}

TEST_F(FileServicesTest, CreatingWithoutFollowingRefusesALinkAndLeavesItsTarget) {
  const std::string target = MakeFile("target", "precious");
  fs::create_symlink(target, scratch_.Path("link"));
  CreateFile(file_, scratch_.Path("link").c_str(), kPrivate);
  EXPECT_EQ(TakeIoError(), 5);
  EXPECT_EQ(ReadBytes(target), "precious");
}

TEST_F(FileServicesTest, OpeningAMissingFileIsFileNotFound) {
  OpenFile(file_, scratch_.Path("missing").c_str(), system::FileSystem::Access::kRead);
  EXPECT_EQ(TakeIoError(), 2);
  // A missing directory on the way gives 2, just like a missing file, since the system reports
  // both as ENOENT. A plain file used as a directory gives ENOTDIR instead, which becomes 3.
  OpenFile(file_, scratch_.Path("missing/deeper").c_str(), system::FileSystem::Access::kRead);
  EXPECT_EQ(TakeIoError(), 2);
  const std::string file = MakeFile("file", "x");
  OpenFile(file_, (file + "/deeper").c_str(), system::FileSystem::Access::kRead);
  EXPECT_EQ(TakeIoError(), 3);
}

TEST_F(FileServicesTest, DoNothingWhileAnErrorIsPending) {
  const std::string path = MakeFile("list", "abc");
  FaultyFileSystem files;
  ScopedFileSystem scope(files);
  // Set by hand before any call. From here on each service must return at once: reads and writes
  // give 0, and the deletion leaves the file in place.
  RecordIoError(5);
  OpenFile(file_, path.c_str(), system::FileSystem::Access::kRead);
  char buffer[4];
  EXPECT_EQ(ReadBlock(file_, buffer, sizeof buffer), 0u);
  EXPECT_EQ(WriteBlock(file_, "x", 1), 0u);
  BlockFile block;
  DeleteBlockFile(block, path.c_str());
  // A sum of zero shows that the calls never reached the file system, rather than reaching it and
  // failing there.
  EXPECT_EQ(files.Count(Call::kOpen) + files.Count(Call::kRead) + files.Count(Call::kWrite) +
                files.Count(Call::kRemove),
            0);
  EXPECT_EQ(PendingIoError(), 5);
  EXPECT_TRUE(descfix::testing::Exists(path));
}

TEST_F(FileServicesTest, AWriteThatRunsOutOfSpaceIsAShortCountNotAnError) {
  FaultyFileSystem files;
  ScopedFileSystem scope(files);
  // With room for 2 bytes, a write of 6 returns 2. The caller must compare the count with what it
  // asked for, because no error is left pending to tell it.
  files.LeaveRoomFor(2);
  CreateFile(file_, scratch_.Path("out").c_str(), kPrivate);
  EXPECT_EQ(WriteBlock(file_, "abcdef", 6), 2u);
  EXPECT_EQ(PendingIoError(), 0);
}

// --- What stands at a name ------------------------------------------------------------------

TEST_F(FileServicesTest, OnlyARegularFileOpensAndNothingBlocks) {
  // Opening a FIFO for reading normally waits for a writer, and there is none here, so a blocking
  // open would hang the test instead of failing it.
  ASSERT_EQ(mkfifo(scratch_.Path("fifo").c_str(), 0644), 0);
  fs::create_directory(scratch_.Path("dir"));
  for (const std::string& path : {scratch_.Path("fifo"), std::string("/dev/null")}) {
    for (const system::FileSystem::Access access :
         {system::FileSystem::Access::kRead, system::FileSystem::Access::kReadWrite}) {
      OpenFile(file_, path.c_str(), access);
      EXPECT_EQ(TakeIoError(), 5) << path;
    }
  }
  OpenFile(file_, scratch_.Path("dir").c_str(), system::FileSystem::Access::kRead);
  EXPECT_EQ(TakeIoError(), 5);
}

// Fixture for a copy that is written under a temporary name and then takes the name of the backup.
// Its TearDown closes the copy before the base removes what is left, so a test may stop at any
// stage.
class CopyCreationTest : public FileServicesTest {
 protected:
  void TearDown() override {
    TakeIoError();
    CloseBlockFile(copy_);
    FileServicesTest::TearDown();
  }

  // Owner, group and the rest of the status come from the list as it stands at the time of the
  // call; the permission bits alone are replaced. A test that changes the list's owner must do so
  // before calling this.
  system::FileSystem::Creation CopyOf(std::uint32_t permissions) {
    system::FileSystem::Creation copy{system::FileSystem::Creation::Kind::kCopyOf, StatusOf(list_)};
    copy.like.permissions = permissions;
    return copy;
  }

  // A copy made in the making's name and given the backup's, as a backup is made.
  bool MakeCopy(std::uint32_t permissions, std::string_view bytes) {
    // The order matters: create, write, flush, and only then name, so that the backup's name never
    // leads to a half-written file. A false result means that the name was not taken; the copy is
    // still open, and closing it removes it.
    CreateBlockFile(copy_, making_.c_str(), CopyOf(permissions));
    EXPECT_EQ(TakeIoError(), 0);
    EXPECT_EQ(WriteBlock(copy_, bytes.data(), bytes.size()), bytes.size());
    EXPECT_TRUE(FlushBlocks(copy_));
    return NameCopy(copy_, making_.c_str(), backup_.c_str());
  }

  std::string list_ = MakeFile("list", "the list");
  std::string making_ = scratch_.Path("backup.part");
  std::string backup_ = scratch_.Path("backup");
  BlockFile copy_;
};

TEST_F(CopyCreationTest, GetsTheListsPermissionBitsAndTakesTheNameWhole) {
  WriteBytes(backup_, "the backup before");
  // The old backup gets all bits, so the 0640 found later can only have come from the copy.
  fs::permissions(backup_, fs::perms::all);
  // Whoever holds the backup before open keeps it, and never sees the new copy in it.
  std::FILE* const holder = std::fopen(backup_.c_str(), "r+");
  ASSERT_NE(holder, nullptr);
  ASSERT_TRUE(MakeCopy(0640, "the copy"));
  CloseBlockFile(copy_);
  ASSERT_EQ(TakeIoError(), 0);
  EXPECT_EQ(ReadBytes(backup_), "the copy");
  EXPECT_EQ(StatusOf(backup_).permissions, 0640u);
  EXPECT_FALSE(fs::exists(making_));
  char held[32] = {};
  // The 17 bytes are the length of "the backup before". Reading them through the old handle shows
  // that the name was moved to a new file and that the old one was not rewritten. The zeroed
  // 32-byte array keeps the text terminated for the comparison.
  EXPECT_EQ(std::fread(held, 1, sizeof held, holder), 17u);
  EXPECT_STREQ(held, "the backup before");
  std::fclose(holder);
}

TEST_F(CopyCreationTest, ThatIsNeverNamedGoes) {
  CreateBlockFile(copy_, making_.c_str(), CopyOf(0600));
  ASSERT_EQ(TakeIoError(), 0);
  EXPECT_EQ(StatusOf(making_).permissions, 0600u);
  // Closing a copy that NameCopy has not named removes it, so an abandoned copy needs no separate
  // deletion.
  CloseBlockFile(copy_);
  EXPECT_FALSE(fs::exists(making_));
  // Nor is one left when the process ends before it has its name.
  EXPECT_EXIT(
      {
        CreateBlockFile(copy_, making_.c_str(), CopyOf(0600));
        system::ExitProcess(TakeIoError() == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_FALSE(fs::exists(making_));
}

TEST_F(CopyCreationTest, IsMadeOnlyAtAFreeNameAndReplacesOnlyAFileOfItsOwn) {
  const std::string target = MakeFile("target", "precious");
  struct Planted {
    std::string what;
    std::function<void(const std::string& path)> plant;
  };
  // Each of these is something the copy must neither write through nor replace. The hard link is a
  // regular file, but it shares its content with the target, so rewriting it would change the
  // target too.
  const std::vector<Planted> planted = {
      {"a symbolic link", [&](const std::string& path) { fs::create_symlink(target, path); }},
      {"a dangling symbolic link",
       [&](const std::string& path) { fs::create_symlink(scratch_.Path("nowhere"), path); }},
      {"a hard link", [&](const std::string& path) { fs::create_hard_link(target, path); }},
      {"a FIFO", [&](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0666), 0); }},
      {"a directory", [&](const std::string& path) { fs::create_directory(path); }},
      {"a read-only file", [&](const std::string& path) {
         WriteBytes(path, "old");
         MakeReadOnly(path);
       }}};
  for (const Planted& entry : planted) {
    // Every kind is planted at both names in turn, which makes 12 cases. At the temporary name the
    // creation itself must fail; at the backup's name the copy is made and written, and only the
    // naming fails.
    for (const std::string* at : {&making_, &backup_}) {
      SCOPED_TRACE(entry.what + (at == &making_ ? " at the copy's name" : " at the backup's"));
      entry.plant(*at);
      const system::FileSystem::Status before = StatusOf(*at);
      if (at == &making_) {
        CreateBlockFile(copy_, making_.c_str(), CopyOf(0600));
        EXPECT_NE(TakeIoError(), 0);
      } else {
        EXPECT_FALSE(MakeCopy(0600, "the copy"));
        CloseBlockFile(copy_);
        EXPECT_FALSE(fs::exists(making_));
      }
      // An unchanged identity and kind show that the entry was neither replaced nor removed and
      // made again.
      EXPECT_EQ(StatusOf(*at).identity, before.identity);
      EXPECT_EQ(StatusOf(*at).kind, before.kind);
      EXPECT_EQ(ReadBytes(target), "precious");
      // Creating through the dangling link would have made this file.
      EXPECT_FALSE(fs::exists(scratch_.Path("nowhere")));
      // Clears the name for the next case. It removes a link itself and not its target, so the
      // target is still there for the later checks.
      fs::remove_all(*at);
    }
  }
}

TEST_F(CopyCreationTest, TakesTheListsOwnerWhereTheProcessMayGiveIt) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "only root may give a file to another account";
  }
  ASSERT_EQ(chown(list_.c_str(), kOtherAccount, kOtherAccount), 0);
  ASSERT_TRUE(MakeCopy(0600, "the copy"));
  EXPECT_EQ(StatusOf(backup_).owner, kOtherAccount);
  EXPECT_EQ(StatusOf(backup_).group, kOtherAccount);
  EXPECT_EQ(StatusOf(backup_).permissions, 0600u);
}

class PrivateCreationTest : public FileServicesTest {
 protected:
  std::string path_ = scratch_.Path("DESCFIX.$$$");
};

TEST_F(PrivateCreationTest, IsANewFileForItsOwnerAloneThatReadsBack) {
  BlockFile file;
  CreateBlockFile(file, path_.c_str(), kPrivate);
  ASSERT_EQ(TakeIoError(), 0);
  EXPECT_EQ(StatusOf(path_).permissions, 0600u);
  EXPECT_EQ(WriteBlock(file, "new", 3), 3u);
  EXPECT_TRUE(FlushBlocks(file));
  // After the write the position stands at 3, so without going back to the start the read would
  // find nothing.
  SeekBlockFile(file, 0);
  char back[4] = {};
  EXPECT_EQ(ReadBlock(file, back, 3), 3u);
  EXPECT_STREQ(back, "new");
  // The file is deleted by name while its block file is still open, and the close that follows
  // must not record an error.
  DeleteBlockFile(file, path_.c_str());
  CloseBlockFile(file);
  EXPECT_EQ(TakeIoError(), 0);
  EXPECT_FALSE(fs::exists(path_));
}

// A private file is made only where nothing stands. Even a writable file of the same account is
// refused with error 5, so a run does not take over what an earlier one left.
TEST_F(PrivateCreationTest, LeavesWhateverStandsAtItsName) {
  const std::string target = MakeFile("target", "precious");
  struct Planted {
    std::string what;
    std::function<void()> plant;
    bool needsRoot;
  };
  const std::vector<Planted> planted = {
      {"the run's own earlier file",
       [&] {
         WriteBytes(path_, "left by an earlier run");
         fs::permissions(path_, fs::perms::owner_read | fs::perms::owner_write);
       },
       false},
      {"a read-only file",
       [&] {
         WriteBytes(path_, "old");
         fs::permissions(path_, fs::perms::owner_read);
       },
       false},
      {"a symbolic link", [&] { fs::create_symlink(target, path_); }, false},
      {"a FIFO", [&] { ASSERT_EQ(mkfifo(path_.c_str(), 0666), 0); }, false},
      {"a directory", [&] { fs::create_directory(path_); }, false},
      {"another account's file",
       [&] {
         WriteBytes(path_, "old");
         // With all bits set, the permissions cannot be the cause of the refusal.
         fs::permissions(path_, fs::perms::all);
         ASSERT_EQ(chown(path_.c_str(), kOtherAccount, kOtherAccount), 0);
       },
       true}};
  for (const Planted& entry : planted) {
    SCOPED_TRACE(entry.what);
    if (entry.needsRoot && geteuid() != 0) {
      continue;
    }
    entry.plant();
    const system::FileSystem::Status before = StatusOf(path_);
    CreateFile(file_, path_.c_str(), kPrivate);
    EXPECT_EQ(TakeIoError(), 5);
    EXPECT_EQ(StatusOf(path_).identity, before.identity);
    // The same size shows that the file was not truncated before it was refused.
    EXPECT_EQ(StatusOf(path_).size, before.size);
    EXPECT_EQ(ReadBytes(target), "precious");
    fs::remove_all(path_);
  }
}

// Two handles of one process already exclude each other, so the lock belongs to the handle and not
// to the process. A directory can be locked as well. Exit code 1 means that the first round of
// locks went wrong, 2 that closing did not free the lock.
TEST_F(FileServicesTest, ALockHeldElsewhereIsNotWaitedFor) {
  const std::string path = MakeFile("list", "");
  EXPECT_EXIT(
      {
        File first;
        File second;
        File directory;
        if (TakeLock(first, path.c_str()) != Locked::kYes ||
            TakeLock(second, path.c_str()) != Locked::kByAnother ||
            TakeLock(directory, scratch_.Path(".").c_str()) != Locked::kYes ||
            PendingIoError() != 0) {
          _exit(1);
        }
        // Closed, it is free again.
        CloseFile(first);
        _exit(TakeLock(second, path.c_str()) == Locked::kYes ? 0 : 2);
      },
      ::testing::ExitedWithCode(0), "");
  // The lock went with the process that held it.
  EXPECT_EXIT(
      {
        File lock;
        _exit(TakeLock(lock, path.c_str()) == Locked::kYes ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// The file at the path as a block file to read, through a handle of its own.
void OpenToRead(BlockFile& block, const std::string& path) {
  File opened;
  OpenFile(opened, path.c_str(), system::FileSystem::Access::kRead);
  // The block file gets its own handle here, so closing the first one below does not end its
  // reading.
  ReopenBlockFile(block, opened, system::FileSystem::Access::kRead);
  CloseFile(opened);
}

// Only the object is held here; a test puts files_ in place with a ScopedFileSystem. That scope
// ends before TearDown runs, so the tests close their block files themselves while it still lasts.
class BlockFileTest : public FileServicesTest {
 protected:
  FaultyFileSystem files_;
  BlockFile block_;
};

TEST_F(BlockFileTest, GathersSmallBlocksIntoLargeTransfers) {
  const std::string path = scratch_.Path("out");
  ScopedFileSystem scope(files_);
  CreateBlockFile(block_, path.c_str(), kPrivate);
  std::string written;
  for (int count = 0; count < 40; ++count) {
    const std::string chunk(2048, static_cast<char>('a' + count % 26));
    EXPECT_EQ(WriteBlock(block_, chunk.data(), chunk.size()), chunk.size());
    written += chunk;
  }
  EXPECT_TRUE(FlushBlocks(block_));
  CloseBlockFile(block_);
  // 40 blocks of 2048 bytes make 81920. The first 32 fill the buffer of 65536 and go out as one
  // write, and the flush sends the remaining 16384 as the second.
  EXPECT_EQ(files_.WriteSizes(), (std::vector<std::size_t>{65536, 40 * 2048 - 65536}));
  EXPECT_EQ(ReadBytes(path), written);

  OpenToRead(block_, path);
  std::string read(2048, '\0');
  EXPECT_EQ(ReadBlock(block_, read.data(), read.size()), 2048u);
  EXPECT_EQ(read, written.substr(0, 2048));
  CloseBlockFile(block_);
  // One request to the system served the read of 2048 bytes.
  EXPECT_EQ(files_.Count(Call::kRead), 1);
}

TEST_F(BlockFileTest, TakesNothingMoreOnceTheFileCannotGrow) {
  const std::string path = scratch_.Path("out");
  ScopedFileSystem scope(files_);
  files_.LeaveRoomFor(1000);
  CreateBlockFile(block_, path.c_str(), kPrivate);
  const std::string block(2048, 'x');
  // Every block is accepted while the buffer still has room, because nothing has been handed to
  // the system yet. The lack of space shows only when the next block forces the full buffer out.
  for (std::size_t written = 0; written < BlockFile::kBufferSize; written += block.size()) {
    ASSERT_EQ(WriteBlock(block_, block.data(), block.size()), block.size());
  }
  // The block is refused whole, with a count of 0 and no pending error. The refusal lasts: the
  // next write and the flush fail too, and the file keeps just the 1000 bytes that fitted.
  EXPECT_EQ(WriteBlock(block_, block.data(), block.size()), 0u);
  EXPECT_EQ(WriteBlock(block_, block.data(), block.size()), 0u);
  EXPECT_FALSE(FlushBlocks(block_));
  EXPECT_EQ(PendingIoError(), 0);
  CloseBlockFile(block_);
  EXPECT_EQ(ReadBytes(path), std::string(1000, 'x'));
}

// The system's copy starts where both files really stand, behind what the source read ahead and
// what the destination gathered, and leaves them standing behind what it copied: what is written
// next follows it, and the source reads on from its end.
TEST_F(BlockFileTest, TheSystemsCopyStartsAndEndsWhereTheFilesStand) {
  std::string source(200000, '\0');
  for (std::size_t at = 0; at < source.size(); ++at) {
    // A period of 251 does not divide the buffer size: 65536 leaves a remainder of 25, so a piece
    // copied from one buffer too early or too late would not match.
    source[at] = static_cast<char>(at % 251);
  }
  const std::string from = MakeFile("from", source);
  const std::string to = scratch_.Path("to");
  ScopedFileSystem scope(files_);
  files_.LetCopyRangeThrough();
  BlockFile input;
  OpenToRead(input, from);
  std::string head(3000, '\0');
  // Reading 3000 bytes fills the buffer with 65536, so 62536 are read ahead. The system's position
  // in the source is then beyond what the caller has seen, and the copy has to make up for that.
  ASSERT_EQ(ReadBlock(input, head.data(), head.size()), head.size());
  CreateBlockFile(block_, to.c_str(), kPrivate);
  ASSERT_EQ(WriteBlock(block_, "own ", 4), 4u);
  EXPECT_EQ(CopyWithinTheSystem(input, block_), Copied::kWhole);
  EXPECT_EQ(ReadBlock(input, head.data(), head.size()), 0u);
  ASSERT_EQ(WriteBlock(block_, " end", 4), 4u);
  EXPECT_TRUE(FlushBlocks(block_));
  // Counts the bytes that went through the buffer and those the system copied: 4 + 197000 + 4 =
  // 197008.
  EXPECT_EQ(block_.HandedOver(), 4 + source.size() - 3000 + 4);
  CloseBlockFile(block_);
  CloseBlockFile(input);
  EXPECT_EQ(PendingIoError(), 0);
  EXPECT_TRUE(ReadBytes(to) == "own " + source.substr(3000) + " end");
  // The read ahead and the gathered bytes went through the buffer, the rest through the system.
  EXPECT_EQ(files_.WriteSizes(), (std::vector<std::size_t>{4 + 65536 - 3000, 4}));
}

TEST_F(FileServicesTest, EntryExistsForEveryKindOfEntry) {
  const std::string file = MakeFile("file", "");
  fs::create_directory(scratch_.Path("dir"));
  fs::create_symlink(scratch_.Path("nowhere"), scratch_.Path("dangling"));
  EXPECT_TRUE(EntryExists(file.c_str()));
  EXPECT_TRUE(EntryExists(scratch_.Path("dir").c_str()));
  // The link itself counts as the entry, although its target does not exist.
  EXPECT_TRUE(EntryExists(scratch_.Path("dangling").c_str()));
  EXPECT_FALSE(EntryExists(scratch_.Path("nowhere").c_str()));
  // A wildcard is taken literally: "file" would match the pattern, but no entry has that very
  // name.
  EXPECT_FALSE(EntryExists(scratch_.Path("fi*").c_str()));
  EXPECT_EQ(PendingIoError(), 0);
}

TEST_F(FileServicesTest, SameFileSeesThroughLinksAndSpellings) {
  const std::string file = MakeFile("file", "x");
  // The content equals that of the first file, so only the identity can tell the two apart.
  const std::string other = MakeFile("other", "x");
  fs::create_hard_link(file, scratch_.Path("hard"));
  fs::create_symlink(file, scratch_.Path("soft"));
  EXPECT_TRUE(SameFile(file.c_str(), file.c_str()));
  EXPECT_TRUE(SameFile(file.c_str(), scratch_.Path("hard").c_str()));
  EXPECT_TRUE(SameFile(scratch_.Path("soft").c_str(), file.c_str()));
  EXPECT_TRUE(SameFile(file.c_str(), scratch_.Path("./file").c_str()));
  EXPECT_FALSE(SameFile(file.c_str(), other.c_str()));
  EXPECT_FALSE(SameFile(file.c_str(), scratch_.Path("missing").c_str()));
  // Neither name leads to a file whose identity could be compared, yet two equal names count as
  // the same file. With only one of them missing, the answer is no.
  EXPECT_TRUE(SameFile(scratch_.Path("missing").c_str(), scratch_.Path("missing").c_str()));
}

}  // namespace
}  // namespace descfix::dos
