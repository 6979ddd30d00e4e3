// The walk of a path on Linux: one part at a time from the current directory or the root, every
// symbolic link on the way judged before it is followed, so that what is judged is what is used.
#pragma once

#include <sys/stat.h>

#include <array>
#include <climits>

namespace descfix::system {

// Where a path leads: the directory that holds its last part, open as a handle that can only find
// names in it (O_PATH), reached by a walk that judged every link on the way; and that last part's
// name, "." where the path names a directory by itself alone.
class Place {
 public:
  Place() = default;
  Place(const Place&) = delete;
  Place& operator=(const Place&) = delete;
  ~Place();

  int directory = -1;
  std::array<char, NAME_MAX + 1> name{};
};

// Walks the path from the directory open as `at` (AT_FDCWD for the current directory), or from
// the root for an absolute path, one part at a time, each opened
// without following a link (O_PATH | O_NOFOLLOW), so that what is judged is what is stepped
// into: a link is followed only where FileSystem's rule lets it (file_system.h), and is
// otherwise refused with error_number::kLinkOfAnother. A link at the last part is followed too
// where `followLast` says so; a last part that does not exist is a place still, where a file may
// be made. The system's error number, else 0 with `place` filled in.
int Resolve(int at, const char* path, bool followLast, Place& place);

// The entry at the path's place itself (lstat through the walk).
int StatAt(int at, const char* path, bool followLast, struct stat& status);

// The entry at the place, opened as a handle that can only look at it (O_PATH), never following
// a link, with its status: -1 with errno where it cannot be.
int LookAt(const Place& place, struct stat& status);

}  // namespace descfix::system
