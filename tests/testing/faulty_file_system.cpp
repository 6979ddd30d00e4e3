/*
 * Stands between the program under test and the real file system. Nearly every call first goes
 * through Arrive, which counts it, applies the shortenings, hooks and faults that choose it, and
 * gives the error to fail with; on 0 the call is passed on. Opened and Moved then record each
 * handle's path and position, which is how later calls on a bare handle can be matched by file and
 * offset. Each rule carries its own progress, so one object serves one run in order. Close differs
 * in that it releases the handle even when told to fail.
 */
#include "testing/faulty_file_system.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>

#include "system/error_numbers.h"

namespace descfix::testing {

bool FaultyFileSystem::Choice::Takes(const CallOn& made, std::uint64_t position) {
  if (spent) {
    return false;
  }
  // While steps remain, a call can only advance them, and the one that passes the last step is not
  // itself taken. With steps "create T, close L", a close of L before T is created counts for
  // nothing.
  if (stepsPassed < target.after.size()) {
    if (Fits(target.after[stepsPassed], made)) {
      ++stepsPassed;
    }
    return false;
  }
  // With `from` at 4096, writes that start at 0 and 2048 go by and the one at 4096 is taken.
  if (!Fits({target.call, target.path, target.links}, made) || position < target.from) {
    return false;
  }
  // A rule without `every` is used up by its first match; with it, the steps stay passed and each
  // later fitting call is taken.
  spent = !target.every;
  return true;
}

// A target that names `links` never fits a call that passes none, such as one made through a
// handle.
bool FaultyFileSystem::Fits(const CallOn& wanted, const CallOn& made) {
  return wanted.call == made.call && Matches(wanted.path, made.path) &&
         (!wanted.links || wanted.links == made.links);
}

// Where several faults take the same call, the one added first gives the error.
void FaultyFileSystem::FailAt(const Target& target, int error) {
  faults_.push_back({{target}, error});
}

// The action runs while Arrive walks the list of hooks, so it must not add another hook.
void FaultyFileSystem::BeforeCall(const Target& target, std::function<void()> action) {
  hooks_.push_back({{target}, std::move(action)});
}

// Takes the same single slot as FailCallNumbered, so whichever is set last holds.
void FaultyFileSystem::KillBeforeCall(int number) {
  FailCallNumbered(number, 0, [] {
#if defined(SIGKILL)
    raise(SIGKILL);
#else
    // Without SIGKILL, _Exit comes closest: destructors and exit handlers do not run.
    std::_Exit(137);
#endif
  });
}

void FaultyFileSystem::FailCallNumbered(int number, int error, std::function<void()> reached) {
  // `reached` is called without a check, so it must hold a function. The default number 0 matches
  // no call, as the count starts at 1.
  numbered_ = {number, error, std::move(reached)};
}

void FaultyFileSystem::ShortenAt(const Target& target, std::uint64_t bytes) {
  shortenings_.push_back({{target}, bytes});
}

bool FaultyFileSystem::Matches(const std::string& pattern, const std::string& path) {
  if (!pattern.empty() && pattern.back() == '*') {
    return path.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0;
  }
  return pattern.empty() || pattern == path;
}

int FaultyFileSystem::Arrive(Call call, const std::string& path, std::uint64_t position,
                             std::optional<Links> links) {
  const CallOn made = {call, path, links};
  int error = 0;
  // The numbered call comes first, so its error wins over that of any fault that also takes this
  // call.
  if (++calls_ == numbered_.number) {
    numbered_.reached();
    error = numbered_.error;
  }
  ++counts_[static_cast<std::size_t>(call)];
  // A limit holds for one call only; without the reset the next write would be cut as well.
  shortenedTo_.reset();
  for (Shortening& shortening : shortenings_) {
    if (shortening.choice.Takes(made, position)) {
      // The smallest limit wins: 100 and 40 give 40.
      shortenedTo_ = std::min(shortenedTo_.value_or(shortening.bytes), shortening.bytes);
    }
  }
  // Hooks run even for a call that is about to fail, as the faults are looked at after them.
  for (Hook& hook : hooks_) {
    if (hook.choice.Takes(made, position)) {
      hook.action();
    }
  }
  // Every fault sees the call, so that each passes the steps it waits for.
  for (Fault& fault : faults_) {
    // Takes stands first in the condition so that it runs even when an error is already set. A
    // fault that loses to an earlier one is therefore still used up.
    if (fault.choice.Takes(made, position) && error == 0) {
      error = fault.error;
    }
  }
  return error;
}

int FaultyFileSystem::ArriveOnHandle(Call call, int handle, std::optional<std::uint64_t> position) {
  const auto opened = handles_.find(handle);
  // An unknown handle arrives with an empty path, which only an empty pattern or "*" matches.
  if (opened == handles_.end()) {
    return Arrive(call, std::string(), position.value_or(0));
  }
  return Arrive(call, opened->second.path, position.value_or(opened->second.position));
}

void FaultyFileSystem::Opened(int error, int handle, const char* path) {
  if (error == 0) {
    ++openHandles_;
    // The record starts at position 0, so `from` in a target counts from the start of the file.
    handles_[handle] = {path};
  }
}

std::uint64_t FaultyFileSystem::Allowed(std::uint64_t size) const {
  // A limit that is not set falls back to `size` and so has no effect. A write of 100 with a
  // shortening to 40 and room for 60 may move 40.
  return std::min({size, shortenedTo_.value_or(size), room_.value_or(size)});
}

void FaultyFileSystem::Moved(int error, int handle, std::uint64_t bytes, bool written) {
  if (error != 0) {
    return;
  }
  handles_[handle].position += bytes;
  if (written && room_) {
    *room_ -= std::min(*room_, bytes);
  }
}

int FaultyFileSystem::Arrive(Call call, const Name& name, std::optional<Links> links) {
  return Arrive(call, directories_.PathOf(name), 0, links);
}

void FaultyFileSystem::Opened(int error, int handle, const Name& name) {
  // The joined path is a temporary that lives until this call returns; the record keeps a copy of
  // its own.
  Opened(error, handle, directories_.PathOf(name).c_str());
}

// A directory's handle counts as any open handle; names found through it are known by their
// whole paths.
int FaultyFileSystem::OpenDirectory(Name path, int& directory) {
  // A chosen error returns before the real call, so nothing is opened and the counts of open
  // handles stay right. The other calls that open something follow the same order.
  if (const int error = Arrive(Call::kOpenDirectory, path)) {
    return error;
  }
  const int error = real_.OpenDirectory(path, directory);
  if (error == 0) {
    // "sub" opened through the handle of "area" is recorded as "area/sub", so names below it
    // resolve in full.
    directories_.Opened(directory, directories_.PathOf(path));
  }
  Opened(error, directory, path);
  return error;
}

int FaultyFileSystem::Open(Name path, Access access, Links links, int& handle) {
  if (const int error = Arrive(Call::kOpen, path, links)) {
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
  // The copy is recorded under the original's path, so a target on that path also sees calls made
  // through the copy.
  const std::string path = handles_[handle].path;
  const int error = real_.Duplicate(handle, access, copy);
  Opened(error, copy, path.c_str());
  return error;
}

int FaultyFileSystem::RewriteInPlace(int handle, int& rewritten) {
  if (const int error = ArriveOnHandle(Call::kRewriteInPlace, handle)) {
    return error;
  }
  const std::string path = handles_[handle].path;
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
  const int error = real_.Read(handle, buffer, size, delivered);
  Moved(error, handle, delivered, false);
  return error;
}

int FaultyFileSystem::Write(int handle, const void* buffer, std::size_t size, std::size_t& taken) {
  if (const int error = ArriveOnHandle(Call::kWrite, handle)) {
    return error;
  }
  // An empty write passes even on a full disk. A `room_` that was never set does not equal 0, so
  // without LeaveRoomFor this cannot fail.
  if (size != 0 && room_ == 0u) {
    return system::error_number::kNoSpace;
  }
  // With room for 30, a write of 100 sends 30 and the next one fails with no space.
  const std::size_t allowed = Allowed(size);
  // Records the size after the cut, as passed to the real file system, whether or not that write
  // succeeds.
  writeSizes_.push_back(allowed);
  const int error = real_.Write(handle, buffer, allowed, taken);
  Moved(error, handle, taken, true);
  return error;
}

int FaultyFileSystem::CopyRange(int from, int to, std::uint64_t count, std::uint64_t& copied) {
  // Matched by the target file and its position. The call is counted and can meet its fault even
  // while copying is not let through.
  if (const int error = ArriveOnHandle(Call::kCopyRange, to)) {
    return error;
  }
  if (!copyRangeThrough_) {
    return system::error_number::kNotAvailable;
  }
  if (count != 0 && room_ == 0u) {
    return system::error_number::kNoSpace;
  }
  const std::uint64_t allowed = Allowed(count);
  const int error = real_.CopyRange(from, to, allowed, copied);
  // Both handles move on by what was copied, but only the written side uses up room.
  Moved(error, from, copied, false);
  Moved(error, to, copied, true);
  return error;
}

int FaultyFileSystem::Seek(int handle, std::uint64_t offset) {
  // Passes the offset sought, so a target's `from` is compared with where the seek goes, not where
  // the handle stands.
  if (const int error = ArriveOnHandle(Call::kSeek, handle, offset)) {
    return error;
  }
  const int error = real_.Seek(handle, offset);
  if (error == 0) {
    handles_[handle].position = offset;
  }
  return error;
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
  // Comes before the handle is erased, as the path to match is looked up there. The chosen error
  // does not stop the real close below, and it wins over that close's own result.
  const int error = ArriveOnHandle(Call::kClose, handle);
  // A failed close still releases the handle, as on Linux.
  --openHandles_;
  handles_.erase(handle);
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
  // Matched by the new name: a target on the old one does not catch a rename.
  if (const int error = Arrive(Call::kRename, to)) {
    return error;
  }
  const int error = real_.Rename(handle, from, to);
  if (error == 0) {
    // The handle follows its file, so later calls through it match under the new name.
    handles_[handle].path = directories_.PathOf(to);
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
  if (const int error = Arrive(Call::kInspect, path, links)) {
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
  if (const int error = Arrive(Call::kInspectHolder, path, links)) {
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
  // Not counted and not open to faults, so call numbers leave it out; the same holds for
  // PrepareForExit.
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
  if (const int error = Arrive(Call::kLock, path, links)) {
    return error;
  }
  const int error = real_.Lock(path, links, handle);
  // A lock counts as an open handle until it is closed.
  Opened(error, handle, path);
  return error;
}

}  // namespace descfix::testing
