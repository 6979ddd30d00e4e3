/*
 * Runs WindowsFileSystem on real files in a scratch directory and checks the Windows error codes
 * it returns and what is left on the disk. Its calls return 0 or an error code and hand back
 * handles and byte counts through their last argument. CopyTest adds the steps of a backup, which
 * is written under one name and then renamed to another. The lock tests hold a lock in the test's
 * own thread and try the file again from a second thread or by direct Windows calls. What is
 * refused while a handle is open must work again once it is closed.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>

#include "system/file_system.h"
#include "system/path_name.h"
#include "system/wide_names.h"
#include "system/windows_file_system.h"
#include "testing/scratch_directory.h"

namespace descfix::system {
namespace {

namespace fs = std::filesystem;
using Creation = FileSystem::Creation;
using testing::Exists;
using testing::ReadBytes;
using testing::WriteBytes;

// What another run would find: the result of taking the lock on a thread of its own, which
// gives the lock up again at once.
int LockFromAnotherThread(FileSystem& files, const std::string& path) {
  // Carries the arguments into the thread and the result back. It lives on this function's stack,
  // so the function may not return before the thread has ended.
  struct Attempt {
    FileSystem& files;
    const std::string& path;
    // Starts at -1, so a thread that never ran is not taken for one that got the lock, which is 0.
    int error;
  } attempt{files, path, -1};
  // CreateThread takes a plain function and one pointer, so the lambda captures nothing and
  // reaches everything through &attempt.
  const HANDLE thread = CreateThread(
      nullptr, 0,
      [](void* argument) -> DWORD {
        Attempt& attempt = *static_cast<Attempt*>(argument);
        int handle = -1;
        attempt.error =
            attempt.files.Lock(attempt.path.c_str(), FileSystem::Links::kFollow, handle);
        // Only a lock that was taken has a handle to close. Closing it gives the lock up, so the
        // attempt leaves the file as it found it.
        if (attempt.error == 0) {
          attempt.files.Close(handle);
        }
        return 0;
      },
      &attempt, 0, nullptr);
  // Only after this wait is the error final and may `attempt` go out of scope.
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  return attempt.error;
}

class WindowsFileSystemTest : public ::testing::Test {
 protected:
  std::string Path(const char* name) const { return scratch_.Path(name); }

  // Gives only the outcome: a file that was made is closed again but stays on the disk. The empty
  // braces leave the status to copy from at its defaults.
  int Create(const std::string& path, Creation::Kind kind) {
    int handle = -1;
    const int error = files_.Create(path.c_str(), {kind, {}}, handle);
    if (error == 0) {
      EXPECT_EQ(files_.Close(handle), 0);
    }
    return error;
  }

  int WriteFile(const std::string& path, Creation::Kind kind, std::string_view bytes) {
    int handle = -1;
    if (const int error = files_.Create(path.c_str(), {kind, {}}, handle); error != 0) {
      return error;
    }
    std::size_t taken = 0;
    EXPECT_EQ(files_.Write(handle, bytes.data(), bytes.size(), taken), 0);
    EXPECT_EQ(taken, bytes.size());
    EXPECT_EQ(files_.Sync(handle), 0);
    EXPECT_EQ(files_.SyncDirectory(path.c_str()), 0);
    return files_.Close(handle);
  }

  // All three write bits are removed because Windows keeps a single read-only attribute for the
  // file, not one for each class of user.
  void MakeReadOnly(const std::string& path) {
    fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
  }

  testing::ScratchDirectory scratch_;
  WindowsFileSystem files_;
};

TEST_F(WindowsFileSystemTest, OpensOnlyARegularFile) {
  WriteBytes(Path("FILES.BBS"), "list");
  fs::create_directory(Path("DIR"));
  int handle = -1;
  ASSERT_EQ(files_.Open(Path("FILES.BBS").c_str(), FileSystem::Access::kRead,
                        FileSystem::Links::kFollow, handle),
            0);
  char bytes[8];
  std::size_t delivered = 0;
  EXPECT_EQ(files_.Read(handle, bytes, sizeof bytes, delivered), 0);
  EXPECT_EQ(std::string(bytes, delivered), "list");
  // A read at the end of the file succeeds and delivers nothing: zero bytes, not an error, mark
  // the end.
  EXPECT_EQ(files_.Read(handle, bytes, sizeof bytes, delivered), 0);
  EXPECT_EQ(delivered, 0u);
  EXPECT_EQ(files_.Close(handle), 0);
  // A directory and a device exist but are not regular files, so both are refused with the same
  // code, unlike a missing name, which has its own.
  for (const std::string& other : {Path("DIR"), std::string("NUL")}) {
    EXPECT_EQ(
        files_.Open(other.c_str(), FileSystem::Access::kRead, FileSystem::Links::kFollow, handle),
        ERROR_ACCESS_DENIED)
        << other;
  }
  EXPECT_EQ(files_.Open(Path("MISSING").c_str(), FileSystem::Access::kRead,
                        FileSystem::Links::kFollow, handle),
            ERROR_FILE_NOT_FOUND);
}

TEST_F(WindowsFileSystemTest, AReadOnlyFileIsNeitherOpenedForWritingNorCreatedOver) {
  WriteBytes(Path("FILES.BBS"), "list");
  MakeReadOnly(Path("FILES.BBS"));
  int handle = -1;
  EXPECT_EQ(files_.Open(Path("FILES.BBS").c_str(), FileSystem::Access::kReadWrite,
                        FileSystem::Links::kFollow, handle),
            ERROR_ACCESS_DENIED);
  // The new files are made only where the name is free.
  EXPECT_EQ(Create(Path("FILES.BBS"), Creation::Kind::kCopyOf), ERROR_FILE_EXISTS);
  // The two kinds report a taken name differently: kCopyOf gives ERROR_FILE_EXISTS and kPrivate
  // ERROR_ACCESS_DENIED.
  EXPECT_EQ(Create(Path("FILES.BBS"), Creation::Kind::kPrivate), ERROR_ACCESS_DENIED);
  // The refusals must also come before anything is emptied, so the content is read back.
  EXPECT_EQ(ReadBytes(Path("FILES.BBS")), "list");
}

TEST_F(WindowsFileSystemTest, ADeviceIsNeverCreatedOver) {
  for (const auto kind :
       {Creation::Kind::kCopyOf, Creation::Kind::kPrivate, Creation::Kind::kReplacing}) {
    // NUL is the null device from whatever directory it is named, and what is written to it is
    // lost, so no kind of creation may succeed on it.
    EXPECT_EQ(Create("NUL", kind), ERROR_ACCESS_DENIED);
  }
}

// Tries the last step of a backup, the renaming, against whatever already has the final name. A
// test puts something at FILES.BAK, or nothing, and MakeCopy returns what the renaming gave.
class CopyTest : public WindowsFileSystemTest {
 protected:
  // A copy made at FILES.BAK.part and given the name FILES.BAK, as a backup is made.
  int MakeCopy(std::string_view bytes) {
    int handle = -1;
    if (const int error =
            files_.Create(Path("FILES.BAK.part").c_str(), {Creation::Kind::kCopyOf, {}}, handle);
        error != 0) {
      return error;
    }
    std::size_t taken = 0;
    EXPECT_EQ(files_.Write(handle, bytes.data(), bytes.size(), taken), 0);
    // The file is renamed while its handle is still open, so Close has to come after this call.
    const int named =
        files_.Rename(handle, Path("FILES.BAK.part").c_str(), Path("FILES.BAK").c_str());
    EXPECT_EQ(files_.Close(handle), 0);
    // This holds for a refused renaming too: the unfinished copy may not stay behind under its own
    // name.
    EXPECT_FALSE(fs::exists(Path("FILES.BAK.part")));
    return named;
  }
};

TEST_F(CopyTest, TakesTheNameOfAWritableFileWithOneName) {
  WriteBytes(Path("FILES.BAK"), "the backup before");
  EXPECT_EQ(MakeCopy("the copy"), 0);
  EXPECT_EQ(ReadBytes(Path("FILES.BAK")), "the copy");
  // The second copy replaces one that was itself made this way, so a finished copy must be left
  // writable and closed.
  EXPECT_EQ(MakeCopy("the next"), 0);
  EXPECT_EQ(ReadBytes(Path("FILES.BAK")), "the next");
}

TEST_F(CopyTest, NeverTakesTheNameOfAnythingElse) {
  WriteBytes(Path("OTHER"), "other");
  // FILES.BAK becomes a second name of OTHER's file. Taking over a file with two names is refused,
  // and the content seen through this name must still be "other".
  ASSERT_TRUE(CreateHardLinkA(Path("FILES.BAK").c_str(), Path("OTHER").c_str(), nullptr));
  EXPECT_EQ(MakeCopy("the copy"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(ReadBytes(Path("FILES.BAK")), "other");
  fs::remove(Path("FILES.BAK"));
  WriteBytes(Path("FILES.BAK"), "read-only");
  MakeReadOnly(Path("FILES.BAK"));
  EXPECT_EQ(MakeCopy("the copy"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(ReadBytes(Path("FILES.BAK")), "read-only");
  // Windows by default refuses to delete a read-only file, so it is made writable before it is
  // removed to free the name for the directory.
  fs::permissions(Path("FILES.BAK"), fs::perms::owner_write, fs::perm_options::add);
  fs::remove(Path("FILES.BAK"));
  fs::create_directory(Path("FILES.BAK"));
  EXPECT_EQ(MakeCopy("the copy"), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(fs::is_directory(Path("FILES.BAK")));
}

TEST_F(WindowsFileSystemTest, APrivateFileIsMadeOnlyAtAFreeNameAndReadsBack) {
  WriteBytes(Path("DESCFIX.$$$"), "earlier run");
  // A file left by an earlier run is neither reused nor emptied, and below, a directory at the
  // name is refused with the same code.
  EXPECT_EQ(Create(Path("DESCFIX.$$$"), Creation::Kind::kPrivate), ERROR_ACCESS_DENIED);
  EXPECT_EQ(ReadBytes(Path("DESCFIX.$$$")), "earlier run");
  fs::create_directory(Path("DIR.$$$"));
  EXPECT_EQ(Create(Path("DIR.$$$"), Creation::Kind::kPrivate), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(fs::is_directory(Path("DIR.$$$")));
  int handle = -1;
  ASSERT_EQ(files_.Create(Path("NEW.$$$").c_str(), {Creation::Kind::kPrivate, {}}, handle), 0);
  std::size_t moved = 0;
  EXPECT_EQ(files_.Write(handle, "new", 3, moved), 0);
  // Reading and writing share one position in the file. Without going back to the start, the read
  // would begin behind the three bytes just written and deliver none.
  EXPECT_EQ(files_.Seek(handle, 0), 0);
  // One byte more than is read, and all zero, so that the result ends in a NUL for EXPECT_STREQ.
  char back[4] = {};
  EXPECT_EQ(files_.Read(handle, back, 3, moved), 0);
  EXPECT_STREQ(back, "new");
  // The file is removed while its handle is still open; its name must be gone once the handle is
  // closed.
  EXPECT_EQ(files_.Remove(Path("NEW.$$$").c_str(), handle), 0);
  EXPECT_EQ(files_.Close(handle), 0);
  EXPECT_FALSE(fs::exists(Path("NEW.$$$")));
}

TEST_F(WindowsFileSystemTest, InspectTellsTheFileWhateverItsSpelling) {
  WriteBytes(Path("FILES.BBS"), "12345");
  FileSystem::Status status;
  ASSERT_EQ(files_.Inspect(Path("FILES.BBS").c_str(), FileSystem::Links::kFollow, status), 0);
  EXPECT_EQ(status.kind, FileSystem::Kind::kRegular);
  EXPECT_EQ(status.size, 5u);
  EXPECT_EQ(status.names, 1u);
  // Windows has no such permission bits, so they follow from the read-only attribute: 0666 for a
  // writable file, and 0444 below once it is read-only.
  EXPECT_EQ(status.permissions, 0666u);
  FileSystem::Status other;
  // Other case and backslashes spell the same file. Its identity must come out equal, so it cannot
  // be drawn from the path as text.
  std::string spelt = Path("files.bbs");
  for (char& c : spelt) {
    c = c == '/' ? '\\' : c;
  }
  ASSERT_EQ(files_.Inspect(spelt.c_str(), FileSystem::Links::kFollow, other), 0);
  EXPECT_EQ(other.identity, status.identity);
  MakeReadOnly(Path("FILES.BBS"));
  ASSERT_EQ(files_.Inspect(Path("FILES.BBS").c_str(), FileSystem::Links::kRefuse, other), 0);
  EXPECT_EQ(other.permissions, 0444u);
  ASSERT_EQ(files_.Inspect(scratch_.Root().c_str(), FileSystem::Links::kFollow, other), 0);
  EXPECT_EQ(other.kind, FileSystem::Kind::kDirectory);
  EXPECT_NE(other.identity, status.identity);
  EXPECT_EQ(files_.Inspect(Path("MISSING").c_str(), FileSystem::Links::kFollow, other),
            ERROR_FILE_NOT_FOUND);
}

TEST_F(WindowsFileSystemTest, InspectSeesTheModificationTime) {
  WriteBytes(Path("FILES.BBS"), "list");
  // A FILETIME counts ticks of 100 nanoseconds from the year 1601. The first number below is the
  // distance from there to 1970, and the second is 1'000'000'000 seconds of ten million ticks
  // each.
  FILETIME time{};
  // 2001-09-09 01:46:40 UTC: 1'000'000'000 seconds after the epoch.
  const std::uint64_t ticks = 116'444'736'000'000'000ull + 10'000'000'000'000'000ull;
  time.dwLowDateTime = static_cast<DWORD>(ticks);
  time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  // The right to write attributes is enough to set the time. The handle shares the file with
  // nobody, so it is closed before the file is inspected.
  const HANDLE file = CreateFileA(Path("FILES.BBS").c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &time));
  CloseHandle(file);
  FileSystem::Status status;
  ASSERT_EQ(files_.Inspect(Path("FILES.BBS").c_str(), FileSystem::Links::kFollow, status), 0);
  // The time is given in nanoseconds since 1970: 1'000'000'000 seconds times 1'000'000'000.
  EXPECT_EQ(status.modified, 1'000'000'000'000'000'000);
}

TEST_F(WindowsFileSystemTest, NamesAreWideCharactersAndAreCheckedForLength) {
  // The literal is in two parts because 'B' and 'E' would otherwise be read as further digits of
  // the \x9C escape.
  const std::string name = Path(
      "\xC3\x9C"
      "BER.BBS");  // "ÜBER.BBS" in UTF-8
  int handle = -1;
  ASSERT_EQ(files_.Create(name.c_str(), {Creation::Kind::kPrivate, {}}, handle), 0);
  // Looked up by its wide name: had the UTF-8 bytes been taken for a local code page, the file
  // would have a different name and not be found.
  EXPECT_TRUE(fs::exists(fs::path(scratch_.Root()) / L"\u00DCBER.BBS"));
  EXPECT_EQ(files_.Remove(name.c_str(), handle), 0);
  EXPECT_EQ(files_.Close(handle), 0);
  EXPECT_FALSE(fs::exists(fs::path(scratch_.Root()) / L"\u00DCBER.BBS"));
  FileSystem::Status status;
  // The byte 0xFF never occurs in UTF-8, so the name cannot be converted and is refused as
  // invalid.
  EXPECT_EQ(files_.Inspect("\xFF.BBS", FileSystem::Links::kFollow, status), ERROR_INVALID_NAME);
  // A name of exactly kLimit characters is already too long.
  EXPECT_EQ(files_.Inspect(std::string(PathName::kLimit, 'a').c_str(), FileSystem::Links::kFollow,
                           status),
            ERROR_FILENAME_EXCED_RANGE);
}

// A lock is held for the holder alone: another thread, as another run would, finds it taken
// until it is given up.
TEST_F(WindowsFileSystemTest, ALockIsHeldUntilItsHandleIsClosed) {
  WriteBytes(Path("FILES.BBS"), "list");
  int lock = -1;
  ASSERT_EQ(files_.Lock(Path("FILES.BBS").c_str(), FileSystem::Links::kRefuse, lock), 0);
  const auto lockFromAnotherThread = [&](const std::string& path) {
    return LockFromAnotherThread(files_, path);
  };
  EXPECT_EQ(lockFromAnotherThread(Path("FILES.BBS")), ERROR_LOCK_VIOLATION);
  // The lock belongs to the file, not to the spelling of its name, so another case finds it taken
  // too.
  EXPECT_EQ(lockFromAnotherThread(Path("files.bbs")), ERROR_LOCK_VIOLATION);
  // A directory can be locked as well, and the lock on a file within it does not stand in the way.
  EXPECT_EQ(lockFromAnotherThread(scratch_.Root()), 0);
  // The file stays readable and writable for those that do not ask for the lock.
  WriteBytes(Path("FILES.BBS"), "board");
  EXPECT_EQ(ReadBytes(Path("FILES.BBS")), "board");
  EXPECT_EQ(files_.Close(lock), 0);
  EXPECT_EQ(lockFromAnotherThread(Path("FILES.BBS")), 0);
}

// The locked list's handle is the one the run reads and rewrites it through: no other may take
// its name from it meanwhile, and while it is rewritten no other may write it.
TEST_F(WindowsFileSystemTest, ALockedFileKeepsItsNameAndIsRewrittenWithWritersKeptOut) {
  WriteBytes(Path("FILES.BBS"), "the list");
  const WideName list(Path("FILES.BBS").c_str());
  const WideName moved(Path("MOVED.BBS").c_str());
  int lock = -1;
  ASSERT_EQ(files_.Lock(Path("FILES.BBS").c_str(), FileSystem::Links::kRefuse, lock), 0);
  EXPECT_FALSE(MoveFileExW(list.Get(), moved.Get(), 0));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_FALSE(DeleteFileW(list.Get()));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  int rewritten = -1;
  ASSERT_EQ(files_.RewriteInPlace(lock, rewritten), 0);
  // The writer itself allows others to read and write, so the refusal comes from the handles that
  // the test holds.
  const HANDLE writer = CreateFileW(list.Get(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  std::size_t taken = 0;
  EXPECT_EQ(files_.Write(rewritten, "new", 3, taken), 0);
  EXPECT_EQ(files_.Close(rewritten), 0);
  EXPECT_EQ(files_.Close(lock), 0);
  // The old content was longer, eight bytes against three, so none of it may remain behind the new
  // bytes.
  EXPECT_EQ(ReadBytes(Path("FILES.BBS")), "new");
  // The same move that was refused above works now that both handles are closed.
  EXPECT_TRUE(MoveFileExW(list.Get(), moved.Get(), 0));
}

// A writer that holds the list open already makes its rewrite a sharing violation, which the run
// takes for a list in use.
TEST_F(WindowsFileSystemTest, AListHeldOpenByAWriterIsNotRewritten) {
  WriteBytes(Path("FILES.BBS"), "the list");
  const WideName list(Path("FILES.BBS").c_str());
  int lock = -1;
  ASSERT_EQ(files_.Lock(Path("FILES.BBS").c_str(), FileSystem::Links::kRefuse, lock), 0);
  // This succeeds although the lock is held: the lock alone does not keep writers out, only the
  // rewriting does.
  const HANDLE writer = CreateFileW(list.Get(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  int rewritten = -1;
  EXPECT_EQ(files_.RewriteInPlace(lock, rewritten), ERROR_SHARING_VIOLATION);
  CloseHandle(writer);
  EXPECT_EQ(files_.Close(lock), 0);
  // The refused rewrite must leave the list whole, so nothing may be cut off before the sharing
  // violation is noticed.
  EXPECT_EQ(ReadBytes(Path("FILES.BBS")), "the list");
}

}  // namespace
}  // namespace descfix::system
