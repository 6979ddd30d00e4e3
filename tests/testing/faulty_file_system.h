#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "system/file_system.h"
#include "testing/directory_names.h"

namespace descfix::testing {

enum class Call {
  kOpen,
  kCreate,
  kRead,
  kWrite,
  kSync,
  kSyncDirectory,
  kSetModified,
  kClose,
  kRemove,
  kInspect,
  kLock,
  kSeek,
  kExtend,
  kRename,
  kKeepOutWriters,
  kWritersKeptOut,
  kDuplicate,
  kRewriteInPlace,
  kInspectOpen,
  kMayCreateIn,
  kCopyRange,
  kInspectHolder,
  kFindHole,
  kRoomOn,
  kOpenDirectory,
  kLockOpen,
  // The number of the calls above, for a count of each.
  kCalls
};

// A call found by what it is: its kind, the file it acts on, and, where a run makes more than one
// such call, the place in that file it starts from or the steps of the run it comes after; never
// by its count. A read, write or close acts on the path its file was opened or created with (a
// duplicate's, the path of the file it duplicates); a copy within the system on the path of the
// file it copies to. A path that ends in "*" stands for every path that begins with the rest, and
// an empty one for every path.
struct CallOn {
  Call call;
  std::string path;
  // For a call that looks at a path: whether it follows a symbolic link there; either where none.
  std::optional<system::FileSystem::Links> links{};
};
struct Target {
  Call call;
  std::string path;
  // A read, write or copy within the system that starts at least this many bytes into its file,
  // as the handle it goes through stands (a write "once that many bytes are in it"), or a seek to
  // at least there.
  std::uint64_t from = 0;
  // As a step's: whether a look at a path follows a link there; either where none.
  std::optional<system::FileSystem::Links> links{};
  // The steps of the run that come first, in order, each the first call of its kind on its path
  // after the one before: "the list's close after the temporary file is created".
  std::vector<CallOn> after{};
  // Every call that fits, rather than the first alone.
  bool every = false;
};

// The real file system with chosen calls made to fail; it also counts the calls and the handles
// left open. A copy within the system is not available, so that every copy goes through reads and
// writes, unless the test lets it through to the real one.
class FaultyFileSystem final : public system::FileSystem {
 public:
  // The call fails with `error` and does nothing.
  void FailAt(const Target& target, int error);
  // Runs `action` just before the call goes ahead.
  void BeforeCall(const Target& target, std::function<void()> action);
  // The write, or the copy within the system, moves at most `bytes` and reports that count.
  void ShortenAt(const Target& target, std::uint64_t bytes);
  // The disk has room for `bytes` more: writes and copies take what room is left, and one that
  // finds none fails with no space.
  void LeaveRoomFor(std::uint64_t bytes) { room_ = bytes; }
  // Copies within the system reach the real file system from then on.
  void LetCopyRangeThrough() { copyRangeThrough_ = true; }
  // Kills the process (SIGKILL), as a machine's operator or its out-of-memory killer would, just
  // before the call numbered `number` goes ahead, counted from 1 over all calls: for a test that
  // kills a run before each of its calls in turn, until a run makes fewer.
  void KillBeforeCall(int number);
  // Runs `reached` just before the call numbered `number`, counted so, and fails that call with
  // `error` where it is not 0: for a test that fails each call of a run in turn, until a run makes
  // fewer.
  void FailCallNumbered(int number, int error, std::function<void()> reached);
  int Calls() const { return calls_; }

  int Count(Call call) const { return counts_[static_cast<std::size_t>(call)]; }
  int OpenHandles() const { return openHandles_; }
  const std::vector<std::size_t>& WriteSizes() const { return writeSizes_; }

  int Open(Name path, Access access, Links links, int& handle) override;
  int OpenDirectory(Name path, int& directory) override;
  int Duplicate(int handle, Access access, int& copy) override;
  int RewriteInPlace(int handle, int& rewritten) override;
  int Create(Name path, const Creation& creation, int& handle) override;
  int Read(int handle, void* buffer, std::size_t size, std::size_t& delivered) override;
  int Write(int handle, const void* buffer, std::size_t size, std::size_t& taken) override;
  int CopyRange(int from, int to, std::uint64_t count, std::uint64_t& copied) override;
  int Seek(int handle, std::uint64_t offset) override;
  int Extend(int handle, std::uint64_t size) override;
  int Sync(int handle) override;
  int SetModified(int handle, std::int64_t modified) override;
  int SyncDirectory(Name path) override;
  int Close(int handle) override;
  int Remove(Name path, int handle) override;
  int Rename(int handle, Name from, Name to) override;
  int KeepOutWriters(int handle) override;
  int WritersKeptOut(int handle) override;
  int Inspect(Name path, Links links, Status& status) override;
  int InspectOpen(int handle, Status& status) override;
  int InspectHolder(Name path, Links links, Status& status) override;
  int FindHole(int handle, std::uint64_t& offset) override;
  int RoomOn(Name directory, Room& room) override;
  int Lock(Name path, Links links, int& handle) override;
  int LockOpen(int handle) override;
  int MayCreateIn(Name directory) override;
  bool FoldsCase(Name path) override;
  void PrepareForExit() override;

 private:
  // A target and how far the run has come towards it.
  struct Choice {
    Target target;
    std::size_t stepsPassed = 0;
    bool spent = false;
    // Whether this call is the one: a step passed is not.
    bool Takes(const CallOn& made, std::uint64_t position);
  };
  struct Fault {
    Choice choice;
    int error;
  };
  struct Hook {
    Choice choice;
    std::function<void()> action;
  };
  struct Shortening {
    Choice choice;
    std::uint64_t bytes;
  };
  // What the seam knows of an open handle: the path it acts on, and where its next read or write
  // starts.
  struct OpenFile {
    std::string path;
    std::uint64_t position = 0;
  };

  // Counts the call, runs its hooks and gives the error it must fail with, or 0.
  int Arrive(Call call, const std::string& path, std::uint64_t position = 0,
             std::optional<Links> links = {});
  // A call through a handle starts where the handle stands, a seek where it goes to.
  int ArriveOnHandle(Call call, int handle, std::optional<std::uint64_t> position = {});
  static bool Matches(const std::string& pattern, const std::string& path);
  static bool Fits(const CallOn& wanted, const CallOn& made);
  void Opened(int error, int handle, const char* path);
  int Arrive(Call call, const Name& name, std::optional<Links> links = {});
  void Opened(int error, int handle, const Name& name);
  // The most a write or copy may move of the `size` it asks for: what its shortening and the
  // disk's room leave.
  std::uint64_t Allowed(std::uint64_t size) const;
  // A read, write or copy through `handle` moved `bytes`: the handle's place moves on, and the
  // room left shrinks by what was written.
  void Moved(int error, int handle, std::uint64_t bytes, bool written);

  // The system's own file system, which the calls reach when they do not fail.
  system::FileSystem& real_ = system::Installed<system::FileSystem>();
  std::vector<Fault> faults_;
  std::vector<Hook> hooks_;
  std::vector<Shortening> shortenings_;
  std::optional<std::uint64_t> room_;
  // The shortening that the call in progress found.
  std::optional<std::uint64_t> shortenedTo_;
  bool copyRangeThrough_ = false;
  std::array<int, static_cast<std::size_t>(Call::kCalls)> counts_{};
  std::map<int, OpenFile> handles_;
  DirectoryNames directories_;
  int openHandles_ = 0;
  int calls_ = 0;
  // The call chosen by its number, for a test that goes through every call of a run.
  struct Numbered {
    int number = 0;
    int error = 0;
    std::function<void()> reached;
  };
  Numbered numbered_;
  std::vector<std::size_t> writeSizes_;
};

using ScopedFileSystem = system::ScopedReplacement<system::FileSystem>;

}  // namespace descfix::testing
