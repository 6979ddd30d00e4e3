#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "system/file_system.h"
#include "testing/directory_names.h"

namespace descfix::testing {

// Files in memory that know what of them is on the disk: a file's bytes as its last sync left
// them, a directory's entries as its last sync left them. After its `crashAfter`-th call it
// crashes, as a machine that loses its power does: it writes out what the disk may hold then and
// ends the process with kCrashStatus. What the disk holds of a file that was written since its
// last sync is not known, so the ends of that are written out: `lost/` with every such write
// lost, `kept/` with every write kept, and for each file written since its last sync
// `lost-N/` with that file's writes lost and every other's kept, and `kept-N/` the other way
// round; in each, an entry holds only if its directory was synced with it. Names are taken whole,
// one directory each for the part before their last slash.
class CrashFileSystem final : public system::FileSystem {
 public:
  static constexpr int kCrashStatus = 77;

  CrashFileSystem(int crashAfter, std::string dumpDirectory);

  // The disk that a crash wrote out at `image` (`lost/` or `kept/`), as the machine finds it when
  // it starts again: the same files, by the same identities. It never crashes; when the process
  // ends it writes out its files as they stand then, every write kept, at `afterDirectory`.
  static CrashFileSystem AfterTheCrash(const std::string& image, std::string afterDirectory);

  // A file that is on the disk, as if the machine had just started.
  void Put(const std::string& path, const std::string& bytes);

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
  struct Node {
    std::string bytes;
    std::string synced;
    std::int64_t modified = 0;
  };
  struct Handle {
    std::uint64_t node;
    std::size_t position;
    // A handle that rewrites its file where it stands: the file is cut where its writes end
    // once it is synced or closed, and keeps what lies past them until then, as the system's is.
    bool rewriting = false;
  };
  void CutAtWrittenEnd(const Handle& open);

  // Counts the call that has just taken effect, and crashes after the chosen one.
  int Done(int result);
  // The files whose entries are on the disk, or with `standing` those that stand now, with a
  // list of their entries beside the directory for AfterTheCrash.
  void WriteOut(const std::string& directory, const std::function<bool(std::uint64_t)>& writesKept,
                bool standing = false) const;
  int NewHandle(std::uint64_t node);
  void Describe(std::uint64_t node, Status& status) const;

  int crashAfter_;
  bool restarted_ = false;
  int calls_ = 0;
  std::string dumpDirectory_;
  std::map<std::uint64_t, Node> nodes_;
  std::map<std::string, std::uint64_t> entries_;
  std::map<std::string, std::uint64_t> syncedEntries_;
  std::map<int, Handle> handles_;
  DirectoryNames directories_;
  std::uint64_t nextNode_ = 1;
  int nextHandle_ = 3;
};

}  // namespace descfix::testing
