// The copy of a whole file in blocks, synced before it counts as done.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dos/file_services.h"
#include "system/file_system.h"
#include "system/path_name.h"
#include "tables/check_points.h"

namespace descfix {

enum CopyResult : std::uint8_t {
  CopyDone = 0,
  // Nothing was created: the source may not be read, or written where that is asked.
  CopySourceNotOpened = 2,
  // Nothing was written.
  CopyTargetNotCreated = 3,
  // The destination could not take a whole block, or the disk had no room left to keep it; it
  // keeps what it took.
  CopyShortWrite = 4,
  // The destination is whole but its sync failed: a power cut may still take it.
  CopyNotSynced = 5,
  // The copy's watch refused what it saw: the copy never took the destination's name.
  CopyRefused = 6,
};

// Looks at every byte of a copy, a block at a time; a copy whose bytes it refuses is not made.
class CopyWatch {
 public:
  virtual void See(std::string_view block) = 0;
  virtual bool Refuses() const = 0;

 protected:
  ~CopyWatch() = default;
};

// Told the random part of each name that a copy in the making is about to be made at, before it
// is made, so that a run after a kill or a power cut can remove a copy left there.
class CopyJournal {
 public:
  virtual void Making(std::uint32_t randomPart) = 0;

 protected:
  ~CopyJournal() = default;
};

// The name of a copy in the making of `destination`: "FILES.BAK.descfix-1f3a9c07.part".
system::PathName CopyInTheMaking(std::string_view destination, std::uint32_t randomPart);

inline constexpr std::size_t kCopyBlockSize = 2048;

// Copies what `from` holds, from where it stands to its end, into `to` and hands it all to the file
// system; true when `to` took all of it. The system copies it itself where it can
// (dos::CopyWithinTheSystem), and the buffer takes over where it cannot, from where the system's
// copy stopped. A failed read or write stops the copy, false, with the failure left pending and
// `failedAt` the check point where it was found.
bool CopyBlocks(dos::BlockFile& from, dos::BlockFile& to, CodeLocation& failedAt);

// The result of a whole copy whose last step, its sync, succeeded or did not.
CopyResult Kept(dos::Synced synced);

// Copies the whole of the open file `source`, through a handle of its own and from its start,
// into a new file that takes the name `destination` once it is whole on the disk, and returns
// then. The copy is made under a name of its own beside the destination, in its directory, with a
// random part, and is given the permission bits (and, where the process may, the owner) and the
// modification time of `like`, and the source's access list where it has one: the file at the
// destination before stays whole until then, and is never written into. `copy` is the copy made,
// left open to be read again and closed by the caller (CloseCopy); it is closed already when the
// result is not CopyDone. `sourceAccess` asks that the source may be written too, so that a file
// that cannot be rewritten gets no copy. A failed read, write or close ends the run with the
// run-time error report instead of returning. A `watch` sees every byte of the copy, as the copy
// holds it, and a copy it refuses never takes the destination's name (CopyRefused). A `journal` is
// told each name drawn for the copy before it is made.
CopyResult CopyFileBlocks(const dos::File& source, system::FileSystem::Access sourceAccess,
                          dos::Name destination, const system::FileSystem::Status& like,
                          dos::BlockFile& copy, CopyWatch* watch = nullptr,
                          CopyJournal* journal = nullptr);

// Closes a copy that CopyFileBlocks left open.
void CloseCopy(dos::BlockFile& copy);

}  // namespace descfix
