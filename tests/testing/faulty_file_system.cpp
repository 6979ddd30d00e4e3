#include "testing/faulty_file_system.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <set>

#include "system/error_numbers.h"

namespace descfix::testing {

std::set<std::string> FaultyFileSystem::Patterns() const {
  std::set<std::string> patterns;
  for (const Fault& fault : faults_) {
    patterns.insert(fault.target.path);
  }
  for (const Hook& hook : hooks_) {
    patterns.insert(hook.target.path);
  }
  return patterns;
}

void FaultyFileSystem::FailAt(Call call, int nth, int error, const std::string& path) {
  faults_.push_back({{call, nth, path}, error});
}

void FaultyFileSystem::ShortenWriteAt(int nth, std::size_t bytes) {
  shortWrite_ = {nth, bytes};
}

void FaultyFileSystem::ShortenCopyRangeAt(int nth, std::uint64_t bytes) {
  shortCopyRange_ = {nth, bytes};
}

void FaultyFileSystem::BeforeCall(Call call, int nth, const std::string& path,
                                  std::function<void()> action) {
  hooks_.push_back({{call, nth, path}, std::move(action)});
}

bool FaultyFileSystem::Hits(const Target& target, Call call, const std::string& path) const {
  if (target.call != call) {
    return false;
  }
  if (target.path.empty()) {
    return target.nth == Count(call);
  }
  const auto counted = pathCounts_.find({call, target.path});
  return Matches(target.path, path) && counted != pathCounts_.end() &&
         counted->second == target.nth;
}

bool FaultyFileSystem::Matches(const std::string& pattern, const std::string& path) {
  if (!pattern.empty() && pattern.back() == '*') {
    return path.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0;
  }
  return pattern == path;
}

int FaultyFileSystem::Arrive(Call call, const std::string& path) {
  if (++calls_ == killBefore_) {
#if defined(SIGKILL)
    raise(SIGKILL);
#else
    std::_Exit(137);
#endif
  }
  ++counts_[static_cast<std::size_t>(call)];
  ++pathCounts_[{call, path}];
  for (const std::string& pattern : Patterns()) {
    if (pattern != path && Matches(pattern, path)) {
      ++pathCounts_[{call, pattern}];
    }
  }
  for (const Hook& hook : hooks_) {
    if (Hits(hook.target, call, path)) {
      hook.action();
    }
  }
  for (const Fault& fault : faults_) {
    if (Hits(fault.target, call, path)) {
      return fault.error;
    }
  }
  return 0;
}

int FaultyFileSystem::ArriveOnHandle(Call call, int handle) {
  const auto opened = handlePaths_.find(handle);
  return Arrive(call, opened == handlePaths_.end() ? std::string() : opened->second);
}

void FaultyFileSystem::Opened(int error, int handle, const char* path) {
  if (error == 0) {
    ++openHandles_;
    handlePaths_[handle] = path;
  }
}

int FaultyFileSystem::Arrive(Call call, const Name& name) {
  return Arrive(call, directories_.PathOf(name));
}

void FaultyFileSystem::Opened(int error, int handle, const Name& name) {
  Opened(error, handle, directories_.PathOf(name).c_str());
}

// A directory's handle counts as any open handle; names found through it are known by their
// whole paths.
int FaultyFileSystem::OpenDirectory(Name path, int& directory) {
  if (const int error = Arrive(Call::kOpenDirectory, path)) {
    return error;
  }
  const int error = real_.OpenDirectory(path, directory);
  if (error == 0) {
    directories_.Opened(directory, directories_.PathOf(path));
  }
  Opened(error, directory, path);
  return error;
}

int FaultyFileSystem::Open(Name path, Access access, Links links, int& handle) {
  if (const int error = Arrive(Call::kOpen, path)) {
    return error;
  }
  const int error = real_.Open(path, access, links, handle);
  Opened(error, handle, path);
  return error;
}

int FaultyFileSystem::Duplicate(int handle, Access access, int& copy) {
  if (const int error = ArriveOnHandle(Call::kDuplicate, handle)) {
    return error;
  }
  const std::string path = handlePaths_[handle];
  const int error = real_.Duplicate(handle, access, copy);
  Opened(error, copy, path.c_str());
  return error;
}

int FaultyFileSystem::RewriteInPlace(int handle, int& rewritten) {
  if (const int error = ArriveOnHandle(Call::kRewriteInPlace, handle)) {
    return error;
  }
  const std::string path = handlePaths_[handle];
  const int error = real_.RewriteInPlace(handle, rewritten);
  Opened(error, rewritten, path.c_str());
  return error;
}

int FaultyFileSystem::Create(Name path, const Creation& creation, int& handle) {
  if (const int error = Arrive(Call::kCreate, path)) {
    return error;
  }
  const int error = real_.Create(path, creation, handle);
  Opened(error, handle, path);
  return error;
}

int FaultyFileSystem::Read(int handle, void* buffer, std::size_t size, std::size_t& delivered) {
  if (const int error = ArriveOnHandle(Call::kRead, handle)) {
    return error;
  }
  return real_.Read(handle, buffer, size, delivered);
}

int FaultyFileSystem::Write(int handle, const void* buffer, std::size_t size, std::size_t& taken) {
  if (const int error = ArriveOnHandle(Call::kWrite, handle)) {
    return error;
  }
  if (shortWrite_ && shortWrite_->first == Count(Call::kWrite) && shortWrite_->second < size) {
    size = shortWrite_->second;
  }
  writeSizes_.push_back(size);
  return real_.Write(handle, buffer, size, taken);
}

int FaultyFileSystem::CopyRange(int from, int to, std::uint64_t count, std::uint64_t& copied) {
  if (const int error = ArriveOnHandle(Call::kCopyRange, to)) {
    return error;
  }
  if (!copyRangeThrough_) {
    return system::error_number::kNotAvailable;
  }
  if (shortCopyRange_ && shortCopyRange_->first == Count(Call::kCopyRange)) {
    count = std::min(count, shortCopyRange_->second);
  }
  return real_.CopyRange(from, to, count, copied);
}

int FaultyFileSystem::Seek(int handle, std::uint64_t offset) {
  if (const int error = ArriveOnHandle(Call::kSeek, handle)) {
    return error;
  }
  return real_.Seek(handle, offset);
}

int FaultyFileSystem::Extend(int handle, std::uint64_t size) {
  if (const int error = ArriveOnHandle(Call::kExtend, handle)) {
    return error;
  }
  return real_.Extend(handle, size);
}

int FaultyFileSystem::Sync(int handle) {
  if (const int error = ArriveOnHandle(Call::kSync, handle)) {
    return error;
  }
  return real_.Sync(handle);
}

int FaultyFileSystem::SyncDirectory(Name path) {
  if (const int error = Arrive(Call::kSyncDirectory, path)) {
    return error;
  }
  return real_.SyncDirectory(path);
}

int FaultyFileSystem::Close(int handle) {
  const int error = ArriveOnHandle(Call::kClose, handle);
  // A failed close still releases the handle, as on Linux.
  --openHandles_;
  handlePaths_.erase(handle);
  directories_.Closed(handle);
  const int closed = real_.Close(handle);
  return error != 0 ? error : closed;
}

int FaultyFileSystem::Remove(Name path, int handle) {
  if (const int error = Arrive(Call::kRemove, path)) {
    return error;
  }
  return real_.Remove(path, handle);
}

int FaultyFileSystem::Rename(int handle, Name from, Name to) {
  if (const int error = Arrive(Call::kRename, to)) {
    return error;
  }
  const int error = real_.Rename(handle, from, to);
  if (error == 0) {
    handlePaths_[handle] = directories_.PathOf(to);
  }
  return error;
}

int FaultyFileSystem::KeepOutWriters(int handle) {
  if (const int error = ArriveOnHandle(Call::kKeepOutWriters, handle)) {
    return error;
  }
  return real_.KeepOutWriters(handle);
}

int FaultyFileSystem::WritersKeptOut(int handle) {
  if (const int error = ArriveOnHandle(Call::kWritersKeptOut, handle)) {
    return error;
  }
  return real_.WritersKeptOut(handle);
}

int FaultyFileSystem::Inspect(Name path, Links links, Status& status) {
  if (const int error = Arrive(Call::kInspect, path)) {
    return error;
  }
  return real_.Inspect(path, links, status);
}

int FaultyFileSystem::SetModified(int handle, std::int64_t modified) {
  if (const int error = ArriveOnHandle(Call::kSetModified, handle)) {
    return error;
  }
  return real_.SetModified(handle, modified);
}

int FaultyFileSystem::InspectOpen(int handle, Status& status) {
  if (const int error = ArriveOnHandle(Call::kInspectOpen, handle)) {
    return error;
  }
  return real_.InspectOpen(handle, status);
}

int FaultyFileSystem::InspectHolder(Name path, Links links, Status& status) {
  if (const int error = Arrive(Call::kInspectHolder, path)) {
    return error;
  }
  return real_.InspectHolder(path, links, status);
}

int FaultyFileSystem::FindHole(int handle, std::uint64_t& offset) {
  if (const int error = ArriveOnHandle(Call::kFindHole, handle)) {
    return error;
  }
  return real_.FindHole(handle, offset);
}

int FaultyFileSystem::RoomOn(Name directory, Room& room) {
  if (const int error = Arrive(Call::kRoomOn, directory)) {
    return error;
  }
  return real_.RoomOn(directory, room);
}

int FaultyFileSystem::MayCreateIn(Name directory) {
  if (const int error = Arrive(Call::kMayCreateIn, directory)) {
    return error;
  }
  return real_.MayCreateIn(directory);
}

bool FaultyFileSystem::FoldsCase(Name path) {
  return real_.FoldsCase(path);
}

void FaultyFileSystem::PrepareForExit() {
  real_.PrepareForExit();
}

int FaultyFileSystem::LockOpen(int handle) {
  if (const int error = ArriveOnHandle(Call::kLockOpen, handle)) {
    return error;
  }
  return real_.LockOpen(handle);
}

int FaultyFileSystem::Lock(Name path, Links links, int& handle) {
  if (const int error = Arrive(Call::kLock, path)) {
    return error;
  }
  const int error = real_.Lock(path, links, handle);
  Opened(error, handle, path);
  return error;
}

}  // namespace descfix::testing
