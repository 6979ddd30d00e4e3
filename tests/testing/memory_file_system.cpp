/*
 * Keeps each file's bytes under its path, and each open handle as a path with a position. Reads
 * and writes look the handle up in open_ and then its path in files, so both entries must exist:
 * std::map's at throws for a closed handle or a removed file. Syncing and keeping writers out have
 * nothing to do in memory and just answer 0.
 */
#include "testing/memory_file_system.h"

#include <cstring>
#include <utility>

#include "system/error_numbers.h"

namespace descfix::testing {

// A new handle starts at the beginning of its file. Numbers only go up, so a late use of a closed
// handle cannot reach another file.
int MemoryFileSystem::Handle(const char* path) {
  open_[nextHandle_] = {path, 0};
  return nextHandle_++;
}

int MemoryFileSystem::Open(Name path, Access, Links, int& handle) {
  if (files.count(path.path) == 0) {
    return system::error_number::kNotFound;
  }
  handle = Handle(path.path);
  return 0;
}

// Every file is in one directory, whatever the path's directory part is.
int MemoryFileSystem::OpenDirectory(Name, int& directory) {
  // The number has no entry in open_: Close accepts it, but Read or Write would throw.
  directory = nextHandle_++;
  return 0;
}

int MemoryFileSystem::Duplicate(int handle, Access, int& copy) {
  // The copy starts at 0 and keeps its own position, unlike a descriptor from dup, which shares
  // one.
  copy = Handle(open_.at(handle).path.c_str());
  return 0;
}

int MemoryFileSystem::RewriteInPlace(int handle, int& rewritten) {
  const std::string path = open_.at(handle).path;
  // Empties the file for every handle on it; the old handle stays open beside the new one.
  files.at(path).clear();
  rewritten = Handle(path.c_str());
  return 0;
}

int MemoryFileSystem::Create(Name path, const Creation&, int& handle) {
  // A file already there is emptied, not refused.
  files[path.path].clear();
  handle = Handle(path.path);
  return 0;
}

int MemoryFileSystem::Read(int handle, void* buffer, std::size_t size, std::size_t& delivered) {
  OpenFile& file = open_.at(handle);
  const std::string& bytes = files.at(file.path);
  // Comparing first keeps the subtraction from wrapping when the position is past the end. At
  // position 8 of 10 bytes, a request for 4 delivers 2.
  delivered = file.position < bytes.size() ? std::min(size, bytes.size() - file.position) : 0;
  std::memcpy(buffer, bytes.data() + file.position, delivered);
  file.position += delivered;
  return 0;
}

int MemoryFileSystem::Write(int handle, const void* buffer, std::size_t size, std::size_t& taken) {
  OpenFile& file = open_.at(handle);
  std::string& bytes = files.at(file.path);
  // Overwrites what is there and grows the string for the rest: 4 bytes at position 8 of 10 leave
  // 12. A position past the end makes replace throw, so Extend must come first.
  bytes.replace(file.position, size, static_cast<const char*>(buffer), size);
  file.position += size;
  taken = size;
  return 0;
}

// Every copy goes through the process's buffer, as where the system has no copy of its own.
int MemoryFileSystem::CopyRange(int /*from*/, int /*to*/, std::uint64_t /*count*/,
                                std::uint64_t& /*copied*/) {
  return system::error_number::kNotAvailable;
}

int MemoryFileSystem::Seek(int handle, std::uint64_t offset) {
  open_.at(handle).position = offset;
  return 0;
}

int MemoryFileSystem::Extend(int handle, std::uint64_t size) {
  std::string& bytes = files.at(open_.at(handle).path);
  // Only grows the file, with zero bytes; a longer file keeps its size.
  if (bytes.size() < size) {
    bytes.resize(size);
  }
  return 0;
}

int MemoryFileSystem::Sync(int) {
  return 0;
}

// Its files keep no times.
int MemoryFileSystem::SetModified(int, std::int64_t) {
  return 0;
}

int MemoryFileSystem::SyncDirectory(Name) {
  return 0;
}

int MemoryFileSystem::Close(int handle) {
  open_.erase(handle);
  return 0;
}

int MemoryFileSystem::Remove(Name path, int) {
  return files.erase(path.path) == 1 ? 0 : system::error_number::kNotFound;
}

int MemoryFileSystem::Rename(int handle, Name from, Name to) {
  files[to.path] = std::move(files.at(from.path));
  files.erase(from.path);
  // The handle must follow its file, or its next read would look for the erased name. Other
  // handles on the old name are not moved.
  open_.at(handle).path = to.path;
  return 0;
}

int MemoryFileSystem::KeepOutWriters(int) {
  return 0;
}

int MemoryFileSystem::WritersKeptOut(int) {
  return 0;
}

int MemoryFileSystem::Inspect(Name path, Links, Status& status) {
  const auto found = files.find(path.path);
  if (found == files.end()) {
    return system::error_number::kNotFound;
  }
  // The place in name order, counted from 1: of A and B, B has 2. It holds only while no name that
  // sorts earlier is added or removed.
  status.identity.inode = static_cast<std::uint64_t>(std::distance(files.begin(), found)) + 1;
  status.kind = Kind::kRegular;
  status.size = found->second.size();
  status.permissions = 0644;
  return 0;
}

int MemoryFileSystem::InspectOpen(int handle, Status& status) {
  return Inspect(open_.at(handle).path.c_str(), Links::kFollow, status);
}

// Every file is in one directory, which is root's.
int MemoryFileSystem::InspectHolder(Name, Links, Status& status) {
  status = Status{};
  status.kind = Kind::kDirectory;
  status.permissions = 0755;
  return 0;
}

int MemoryFileSystem::FindHole(int handle, std::uint64_t& offset) {
  // A file without holes answers with its end, as lseek does for SEEK_HOLE.
  offset = files.at(open_.at(handle).path).size();
  return 0;
}

// Memory is never short.
int MemoryFileSystem::RoomOn(Name, Room& room) {
  room = {std::uint64_t{1} << 50, 0};
  return 0;
}

int MemoryFileSystem::MayCreateIn(Name) {
  return 0;
}

bool MemoryFileSystem::FoldsCase(Name) {
  return false;
}

void MemoryFileSystem::PrepareForExit() {}

int MemoryFileSystem::LockOpen(int) {
  return 0;
}

int MemoryFileSystem::Lock(Name path, Links, int& handle) {
  // A missing file is no error here, unlike in Open: the caller gets a number without an entry in
  // open_.
  handle = files.contains(path.path) ? Handle(path.path) : nextHandle_++;
  return 0;
}

}  // namespace descfix::testing
