#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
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

// The real file system with chosen calls made to fail; it also counts the calls and the handles
// left open. A call is chosen by its kind and its ordinal, counted from 1 over all calls of that
// kind, or over those on one path only: a read, write or close counts for the path its file was
// opened or created with (a duplicate's, the path of the file it duplicates). A path that ends in
// "*" stands for every path that begins with the rest, and its calls are counted together. A copy
// within the system counts for the path of the file it copies to; it is not available, so that
// every copy goes through reads and writes, unless the test lets it through to the real one.
class FaultyFileSystem final : public system::FileSystem {
 public:
  // The `nth` call of `call` fails with `error` and does nothing.
  void FailAt(Call call, int nth, int error, const std::string& path = "");
  // The `nth` write hands only `bytes` to the real file system and reports that count.
  void ShortenWriteAt(int nth, std::size_t bytes);
  // Copies within the system reach the real file system from then on.
  void LetCopyRangeThrough() { copyRangeThrough_ = true; }
  // The `nth` copy within the system copies at most `bytes`.
  void ShortenCopyRangeAt(int nth, std::uint64_t bytes);
  // Kills the process (SIGKILL), as a machine's operator or its out-of-memory killer would, just
  // before its `nth` call of any kind goes ahead, counted from 1 over all calls.
  void KillBeforeCall(int nth) { killBefore_ = nth; }
  int Calls() const { return calls_; }
  // Runs `action` just before the `nth` call of `call` goes ahead.
  void BeforeCall(Call call, int nth, const std::string& path, std::function<void()> action);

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
  struct Target {
    Call call;
    int nth;
    std::string path;
  };
  struct Fault {
    Target target;
    int error;
  };
  struct Hook {
    Target target;
    std::function<void()> action;
  };

  // Counts the call, runs its hooks and gives the error it must fail with, or 0.
  int Arrive(Call call, const std::string& path);
  int ArriveOnHandle(Call call, int handle);
  bool Hits(const Target& target, Call call, const std::string& path) const;
  static bool Matches(const std::string& pattern, const std::string& path);
  // The paths of the faults and hooks, so that a pattern's calls are counted as they come.
  std::set<std::string> Patterns() const;
  void Opened(int error, int handle, const char* path);
  int Arrive(Call call, const Name& name);
  void Opened(int error, int handle, const Name& name);

  // The system's own file system, which the calls reach when they do not fail.
  system::FileSystem& real_ = system::Installed<system::FileSystem>();
  std::vector<Fault> faults_;
  std::vector<Hook> hooks_;
  std::optional<std::pair<int, std::size_t>> shortWrite_;
  bool copyRangeThrough_ = false;
  std::optional<std::pair<int, std::uint64_t>> shortCopyRange_;
  std::array<int, static_cast<std::size_t>(Call::kCalls)> counts_{};
  std::map<std::pair<Call, std::string>, int> pathCounts_;
  std::map<int, std::string> handlePaths_;
  DirectoryNames directories_;
  int openHandles_ = 0;
  int calls_ = 0;
  int killBefore_ = 0;
  std::vector<std::size_t> writeSizes_;
};

using ScopedFileSystem = system::ScopedReplacement<system::FileSystem>;

}  // namespace descfix::testing
