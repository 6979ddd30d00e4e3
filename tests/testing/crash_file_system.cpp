#include "testing/crash_file_system.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

#include "system/error_numbers.h"
#include "testing/scratch_directory.h"

namespace descfix::testing {
namespace {

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

}  // namespace

CrashFileSystem::CrashFileSystem(int crashAfter, std::string dumpDirectory)
    : crashAfter_(crashAfter), dumpDirectory_(std::move(dumpDirectory)) {}

void CrashFileSystem::Put(const std::string& path, const std::string& bytes) {
  const std::uint64_t node = nextNode_++;
  nodes_[node] = {bytes, bytes, 0};
  entries_[path] = syncedEntries_[path] = node;
}

int CrashFileSystem::Done(int result) {
  if (++calls_ == crashAfter_) {
    WriteOut(dumpDirectory_ + "/lost", false);
    WriteOut(dumpDirectory_ + "/kept", true);
    std::_Exit(kCrashStatus);
  }
  return result;
}

void CrashFileSystem::WriteOut(const std::string& directory, bool writesKept) const {
  std::filesystem::create_directories(directory);
  for (const auto& [path, node] : syncedEntries_) {
    const Node& file = nodes_.at(node);
    WriteBytes(directory + "/" + path, writesKept ? file.bytes : file.synced);
  }
}

int CrashFileSystem::NewHandle(std::uint64_t node) {
  handles_[nextHandle_] = {node, 0};
  return nextHandle_++;
}

int CrashFileSystem::Open(const char* path, Access, Links, int& handle) {
  const auto found = entries_.find(path);
  if (found == entries_.end()) {
    return Done(system::error_number::kNotFound);
  }
  handle = NewHandle(found->second);
  return Done(0);
}

int CrashFileSystem::Duplicate(int handle, Access, int& copy) {
  copy = NewHandle(handles_.at(handle).node);
  return Done(0);
}

int CrashFileSystem::RewriteInPlace(int handle, int& rewritten) {
  const std::uint64_t node = handles_.at(handle).node;
  Node& file = nodes_.at(node);
  file.bytes.clear();
  ++file.modified;
  rewritten = NewHandle(node);
  return Done(0);
}

int CrashFileSystem::Create(const char* path, const Creation& creation, int& handle) {
  auto found = entries_.find(path);
  if (found != entries_.end() && creation.kind != Creation::Kind::kInPlace) {
    return Done(system::error_number::kExists);
  }
  if (found == entries_.end()) {
    found = entries_.emplace(path, nextNode_).first;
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
  delivered = open.position < bytes.size() ? std::min(size, bytes.size() - open.position) : 0;
  std::memcpy(buffer, bytes.data() + open.position, delivered);
  open.position += delivered;
  return Done(0);
}

int CrashFileSystem::Write(int handle, const void* buffer, std::size_t size, std::size_t& taken) {
  Handle& open = handles_.at(handle);
  Node& file = nodes_.at(open.node);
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
  if (file.bytes.size() < size) {
    file.bytes.resize(size);
    ++file.modified;
  }
  return Done(0);
}

int CrashFileSystem::Sync(int handle) {
  Node& file = nodes_.at(handles_.at(handle).node);
  file.synced = file.bytes;
  return Done(0);
}

int CrashFileSystem::SetModified(int handle, std::int64_t modified) {
  nodes_.at(handles_.at(handle).node).modified = modified;
  return Done(0);
}

int CrashFileSystem::SyncDirectory(const char* path) {
  const std::string directory = DirectoryOf(path);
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
  handles_.erase(handle);
  return Done(0);
}

int CrashFileSystem::Remove(const char* path, int) {
  return Done(entries_.erase(path) == 1 ? 0 : system::error_number::kNotFound);
}

int CrashFileSystem::Rename(int, const char* from, const char* to) {
  const auto found = entries_.find(from);
  if (found == entries_.end()) {
    return Done(system::error_number::kNotFound);
  }
  const std::uint64_t node = found->second;
  entries_.erase(found);
  entries_[to] = node;
  return Done(0);
}

int CrashFileSystem::KeepOutWriters(int) {
  return Done(0);
}

int CrashFileSystem::WritersKeptOut(int) {
  return Done(0);
}

int CrashFileSystem::Inspect(const char* path, Links, Status& status) {
  const auto found = entries_.find(path);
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
  status.identity = {1, node};
  status.kind = Kind::kRegular;
  status.size = file.bytes.size();
  status.modified = file.modified;
  status.permissions = 0644;
}

int CrashFileSystem::MayCreateIn(const char*) {
  return Done(0);
}

bool CrashFileSystem::FoldsCase(const char*) {
  return false;
}

void CrashFileSystem::PrepareForExit() {}

// A file's lock is an open file of it; a directory's, a handle of its own.
int CrashFileSystem::Lock(const char* path, Links, int& handle) {
  const auto found = entries_.find(path);
  handle = found != entries_.end() ? NewHandle(found->second) : nextHandle_++;
  return Done(0);
}

}  // namespace descfix::testing
