/*
 * Keeps a small disk in memory: each node holds a file's live bytes and the bytes its last sync
 * saved, and names map to node numbers in two tables, one live and one as last synced. Handles
 * refer to nodes by number, so an open file outlives the removal or renaming of its name. Nearly
 * every call changes the live state first and then returns through Done, which counts it and, at
 * the chosen count, writes out the possible disks and ends the process. AfterTheCrash loads one of
 * those images into a new object, which PrepareForExit writes out again for comparison.
 */
#include "testing/crash_file_system.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

#include "system/error_numbers.h"
#include "testing/scratch_directory.h"

namespace descfix::testing {
namespace {

// "area/FILES.BBS" gives "area"; a bare "FILES.BBS" gives ".", the same as "./FILES.BBS" does, so
// both count as one directory.
std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

}  // namespace

// A `crashAfter` of 0 never crashes, since the first call is already counted as 1.
CrashFileSystem::CrashFileSystem(int crashAfter, std::string dumpDirectory)
    : crashAfter_(crashAfter), dumpDirectory_(std::move(dumpDirectory)) {}

// Bytes and entry go in as both live and synced, so the file survives a crash even if the run
// never syncs it. This does not pass through Done, so setting up files does not shift the call at
// which the crash comes.
void CrashFileSystem::Put(const std::string& path, const std::string& bytes) {
  const std::uint64_t node = nextNode_++;
  nodes_[node] = {bytes, bytes, 0};
  entries_[path] = syncedEntries_[path] = node;
}

int CrashFileSystem::Done(int result) {
  // Calls that return an error are counted too. The caller has already changed the state, so with
  // `crashAfter` 1 the images hold the effect of the first call.
  if (++calls_ == crashAfter_) {
    WriteOut(dumpDirectory_ + "/lost", [](std::uint64_t) { return false; });
    WriteOut(dumpDirectory_ + "/kept", [](std::uint64_t) { return true; });
    for (const auto& [written, file] : nodes_) {
      // Only a file whose live bytes differ from its synced ones can come out either way. With
      // nodes 4 and 7 in that state, the images are `lost`, `kept`, `lost-4`, `kept-4`, `lost-7`
      // and `kept-7`.
      if (file.bytes != file.synced) {
        // A copy, as a lambda may not take a structured binding with clang 14.
        const std::uint64_t node = written;
        const std::string number = std::to_string(node);
        WriteOut(dumpDirectory_ + "/lost-" + number,
                 [&](std::uint64_t other) { return other != node; });
        WriteOut(dumpDirectory_ + "/kept-" + number,
                 [&](std::uint64_t other) { return other == node; });
      }
    }
    // _Exit runs no destructors and no exit handlers, so the program under test gets no chance to
    // tidy up after the crash.
    std::_Exit(kCrashStatus);
  }
  return result;
}

void CrashFileSystem::WriteOut(const std::string& directory,
                               const std::function<bool(std::uint64_t)>& writesKept,
                               bool standing) const {
  std::filesystem::create_directories(directory);
  std::string entries;
  for (const auto& [path, node] : standing ? entries_ : syncedEntries_) {
    // Nodes are never erased, so an entry that is still on the disk finds its node even after its
    // live name has gone.
    const Node& file = nodes_.at(node);
    WriteBytes(directory + "/" + path, writesKept(node) ? file.bytes : file.synced);
    // One line for each entry, as in "3\t5\tFILES.BBS": node, time, path. The path comes last so
    // that the two tabs before it are enough to split the line; it must not contain a line end.
    entries += std::to_string(node) + "\t" + std::to_string(file.modified) + "\t" + path + "\n";
  }
  WriteBytes(directory + ".entries", entries);
}

CrashFileSystem CrashFileSystem::AfterTheCrash(const std::string& image,
                                               std::string afterDirectory) {
  CrashFileSystem files(0, std::move(afterDirectory));
  files.restarted_ = true;
  const std::string entries = ReadBytes(image + ".entries");
  // For "3\t5\tA.BBS" the tabs are at 1 and 3, so the node is "3", the time is the one character
  // from 2, and the path starts at 4. An empty list gives a disk without files.
  for (std::size_t start = 0; start < entries.size();) {
    const std::size_t end = entries.find('\n', start);
    const std::string line = entries.substr(start, end - start);
    const std::size_t first = line.find('\t');
    const std::size_t second = line.find('\t', first + 1);
    const std::uint64_t node = std::stoull(line.substr(0, first));
    const std::string path = line.substr(second + 1);
    const std::string bytes = ReadBytes(image + "/" + path);
    // What survived is by definition on the disk, so it is both the live and the synced content.
    files.nodes_[node] = {bytes, bytes, std::stoll(line.substr(first + 1, second - first - 1))};
    files.entries_[path] = files.syncedEntries_[path] = node;
    // Numbering goes on past the highest node read, or a new file would take over the identity of
    // a surviving one.
    files.nextNode_ = std::max(files.nextNode_, node + 1);
    start = end + 1;
  }
  return files;
}

// Every new handle starts at position 0. Files, directories and locks draw on the same counter,
// and numbers are not used again after a close.
int CrashFileSystem::NewHandle(std::uint64_t node) {
  handles_[nextHandle_] = {node, 0};
  return nextHandle_++;
}

int CrashFileSystem::Open(Name path, Access, Links, int& handle) {
  const auto found = entries_.find(directories_.PathOf(path));
  if (found == entries_.end()) {
    return Done(system::error_number::kNotFound);
  }
  handle = NewHandle(found->second);
  return Done(0);
}

// A directory is known by its path: the test's names are never renamed above a list.
int CrashFileSystem::OpenDirectory(Name path, int& directory) {
  // The number goes into `directories_` alone, not into `handles_`, so calls that read or write
  // through it would throw from at().
  directory = nextHandle_++;
  directories_.Opened(directory, directories_.PathOf(path));
  return Done(0);
}

// The copy has a position of its own, which starts at 0 wherever the original stands.
int CrashFileSystem::Duplicate(int handle, Access, int& copy) {
  copy = NewHandle(handles_.at(handle).node);
  return Done(0);
}

int CrashFileSystem::RewriteInPlace(int handle, int& rewritten) {
  rewritten = NewHandle(handles_.at(handle).node);
  handles_.at(rewritten).rewriting = true;
  return Done(0);
}

// A 10-byte file rewritten with 6 bytes stands at position 6 and is cut to 6; with nothing written
// it is cut to 0. The cut follows the handle's current position, not its furthest write, so a seek
// back before a sync or close moves it.
void CrashFileSystem::CutAtWrittenEnd(const Handle& open) {
  Node& file = nodes_.at(open.node);
  if (open.rewriting && file.bytes.size() > open.position) {
    file.bytes.resize(open.position);
    ++file.modified;
  }
}

int CrashFileSystem::Create(Name path, const Creation& creation, int& handle) {
  auto found = entries_.find(directories_.PathOf(path));
  // Replacing drops only the live name. The old node stays for handles open on it and for the
  // synced entry, so a crash before the directory is synced still shows the old file.
  if (found != entries_.end() && creation.kind == Creation::Kind::kReplacing) {
    entries_.erase(found);
    found = entries_.end();
  }
  if (found != entries_.end()) {
    return Done(system::error_number::kExists);
  }
  if (found == entries_.end()) {
    // The name is tied to the next node number before that node is made and the counter moves on.
    // It enters the live table only, so the file is missing after a crash until SyncDirectory.
    found = entries_.emplace(directories_.PathOf(path), nextNode_).first;
    nodes_[nextNode_++] = {};
  }
  Node& file = nodes_.at(found->second);
  file.bytes.clear();
  ++file.modified;
  handle = NewHandle(found->second);
  return Done(0);
}

int CrashFileSystem::Read(int handle, void* buffer, std::size_t size, std::size_t& delivered) {
  Handle& open = handles_.at(handle);
  const std::string& bytes = nodes_.at(open.node).bytes;
  // With 10 bytes, position 8 and a request for 4, 2 are delivered. At or past the end the answer
  // is 0, which also keeps the unsigned subtraction from wrapping.
  delivered = open.position < bytes.size() ? std::min(size, bytes.size() - open.position) : 0;
  std::memcpy(buffer, bytes.data() + open.position, delivered);
  open.position += delivered;
  return Done(0);
}

int CrashFileSystem::Write(int handle, const void* buffer, std::size_t size, std::size_t& taken) {
  Handle& open = handles_.at(handle);
  Node& file = nodes_.at(open.node);
  // Overwrites what is there and appends the rest: 5 bytes written at position 8 of a 10-byte file
  // make it 13 long. The position must not be past the end, where replace throws.
  file.bytes.replace(open.position, size, static_cast<const char*>(buffer), size);
  ++file.modified;
  open.position += size;
  taken = size;
  return Done(0);
}

// Every copy goes through the process's buffer, whose writes the disk may lose or keep; a call
// that does nothing takes no effect to crash after.
int CrashFileSystem::CopyRange(int /*from*/, int /*to*/, std::uint64_t /*count*/,
                               std::uint64_t& /*copied*/) {
  return system::error_number::kNotAvailable;
}

int CrashFileSystem::Seek(int handle, std::uint64_t offset) {
  handles_.at(handle).position = offset;
  return Done(0);
}

int CrashFileSystem::Extend(int handle, std::uint64_t size) {
  Node& file = nodes_.at(handles_.at(handle).node);
  // Only grows the file, filling with zero bytes; a smaller size changes nothing.
  if (file.bytes.size() < size) {
    file.bytes.resize(size);
    ++file.modified;
  }
  return Done(0);
}

int CrashFileSystem::Sync(int handle) {
  // The cut comes before the copy, or the synced bytes would keep the old tail. The file's name is
  // not made durable here; that takes SyncDirectory.
  CutAtWrittenEnd(handles_.at(handle));
  Node& file = nodes_.at(handles_.at(handle).node);
  file.synced = file.bytes;
  return Done(0);
}

int CrashFileSystem::SetModified(int handle, std::int64_t modified) {
  nodes_.at(handles_.at(handle).node).modified = modified;
  return Done(0);
}

int CrashFileSystem::SyncDirectory(Name path) {
  // `path` names something in the directory, and the part before its last slash is what gets
  // synced.
  const std::string directory = DirectoryOf(directories_.PathOf(path));
  // Clearing the directory's synced names first lets removed and renamed ones disappear. A file
  // moved between directories needs both synced: with only the new one done, the disk shows it
  // under both names.
  std::erase_if(syncedEntries_,
                [&](const auto& entry) { return DirectoryOf(entry.first) == directory; });
  for (const auto& [name, node] : entries_) {
    if (DirectoryOf(name) == directory) {
      syncedEntries_[name] = node;
    }
  }
  return Done(0);
}

int CrashFileSystem::Close(int handle) {
  directories_.Closed(handle);
  // A directory's lock, or a directory, has no file behind it.
  if (const auto open = handles_.find(handle); open != handles_.end()) {
    // Must run before the handle is erased, as it needs the position. Closing does not sync, so
    // the cut itself can still be lost.
    CutAtWrittenEnd(open->second);
  }
  handles_.erase(handle);
  return Done(0);
}

int CrashFileSystem::Remove(Name path, int) {
  return Done(entries_.erase(directories_.PathOf(path)) == 1 ? 0 : system::error_number::kNotFound);
}

int CrashFileSystem::Rename(int, Name from, Name to) {
  const auto found = entries_.find(directories_.PathOf(from));
  if (found == entries_.end()) {
    return Done(system::error_number::kNotFound);
  }
  // The node is copied out because erasing ends the iterator. An existing target is simply pointed
  // at this node, and the disk keeps the old arrangement until a directory sync.
  const std::uint64_t node = found->second;
  entries_.erase(found);
  entries_[directories_.PathOf(to)] = node;
  return Done(0);
}

int CrashFileSystem::KeepOutWriters(int) {
  return Done(0);
}

int CrashFileSystem::WritersKeptOut(int) {
  return Done(0);
}

int CrashFileSystem::Inspect(Name path, Links, Status& status) {
  const auto found = entries_.find(directories_.PathOf(path));
  if (found == entries_.end()) {
    return Done(system::error_number::kNotFound);
  }
  Describe(found->second, status);
  return Done(0);
}

int CrashFileSystem::InspectOpen(int handle, Status& status) {
  Describe(handles_.at(handle).node, status);
  return Done(0);
}

void CrashFileSystem::Describe(std::uint64_t node, Status& status) const {
  const Node& file = nodes_.at(node);
  // The node number serves as identity, so a file keeps it through a rename, and a file that
  // replaces it gets another.
  status.identity = {1, node};
  status.kind = Kind::kRegular;
  status.size = file.bytes.size();
  status.modified = file.modified;
  status.changed = file.modified;
  status.permissions = 0644;
}

// Every directory is root's.
int CrashFileSystem::InspectHolder(Name, Links, Status& status) {
  status = Status{};
  status.kind = Kind::kDirectory;
  status.permissions = 0755;
  return Done(0);
}

int CrashFileSystem::FindHole(int handle, std::uint64_t& offset) {
  // The first hole is reported at the end of the file, so all its bytes count as data.
  offset = nodes_.at(handles_.at(handle).node).bytes.size();
  return Done(0);
}

// The disk is never short: what it holds is not what a crash is about.
int CrashFileSystem::RoomOn(Name, Room& room) {
  // The cast comes before the shift, since 1 << 50 does not fit a 32-bit int.
  room = {std::uint64_t{1} << 50, 1};
  return Done(0);
}

int CrashFileSystem::MayCreateIn(Name) {
  return Done(0);
}

bool CrashFileSystem::FoldsCase(Name) {
  // The tables compare names exactly, so case matters.
  return false;
}

void CrashFileSystem::PrepareForExit() {
  // Only a disk started from an image writes itself out here; a first run that ends without
  // crashing leaves nothing behind.
  if (restarted_) {
    WriteOut(
        dumpDirectory_, [](std::uint64_t) { return true; }, true);
  }
}

// One process works on the files: no lock is held by another.
int CrashFileSystem::LockOpen(int) {
  return Done(0);
}

// A file's lock is an open file of it; a directory's, a handle of its own.
int CrashFileSystem::Lock(Name path, Links, int& handle) {
  const auto found = entries_.find(directories_.PathOf(path));
  // A path without an entry is taken for a directory and gets a bare number, which Close accepts.
  handle = found != entries_.end() ? NewHandle(found->second) : nextHandle_++;
  return Done(0);
}

}  // namespace descfix::testing
