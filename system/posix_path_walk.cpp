// The walk of a path on Linux, part by part, each symbolic link judged by the rule for links in
// directories that other accounts may write.
#include "system/posix_path_walk.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "system/error_numbers.h"
#include "system/retrying.h"

namespace descfix::system {

namespace {

int LastError() {
  return errno;
}

// Linux's own limit on links followed for one path.
constexpr int kLinkLimit = 40;

int OpenStep(int directory, const char* name) {
  return Retrying([&] { return openat(directory, name, O_PATH | O_NOFOLLOW | O_CLOEXEC); });
}

// The kernel's rule for links in shared directories (protected_symlinks), applied at every step
// and stricter: the link is root's or the process's own, and no other account may put a link in
// its place or rename another's there: its directory may be written by root and the process's
// account alone, or is sticky and owned by the link's owner, so that only the owner renames it.
bool MayFollow(int holder, int link) {
  struct stat directory {};
  struct stat entry {};
  if (fstat(holder, &directory) != 0 || fstat(link, &entry) != 0) {
    return false;
  }
  const uid_t self = geteuid();
  if (entry.st_uid != 0 && entry.st_uid != self) {
    return false;
  }
  const bool writtenByNoOther = (directory.st_uid == 0 || directory.st_uid == self) &&
                                (directory.st_mode & (S_IWGRP | S_IWOTH)) == 0;
  const bool stickyOfTheLinksOwner =
      (directory.st_mode & S_ISVTX) != 0 && entry.st_uid == directory.st_uid;
  return writtenByNoOther || stickyOfTheLinksOwner;
}

// The path still to be walked, with a link's text put in front of what is left of it.
class RestOfPath {
 public:
  explicit RestOfPath(const char* path) : length_(std::strlen(path)) {
    if (length_ < PATH_MAX) {
      std::memcpy(chars_.data(), path, length_);
    }
  }
  // As the system refuses a path given to it, its terminating NUL counted.
  bool TooLong() const { return length_ >= PATH_MAX; }
  bool Absolute() const { return at_ < length_ && chars_[at_] == '/'; }

  // The next part into `name`; false when none is left. `last` says whether it is the last.
  bool Next(std::array<char, NAME_MAX + 1>& name, bool& last, int& error) {
    while (at_ < length_ && chars_[at_] == '/') {
      ++at_;
    }
    if (at_ == length_) {
      return false;
    }
    std::size_t end = at_;
    while (end < length_ && chars_[end] != '/') {
      ++end;
    }
    if (end - at_ > NAME_MAX) {
      error = ENAMETOOLONG;
      return false;
    }
    std::memcpy(name.data(), chars_.data() + at_, end - at_);
    name[end - at_] = '\0';
    at_ = end;
    std::size_t after = end;
    while (after < length_ && chars_[after] == '/') {
      ++after;
    }
    last = after == length_;
    return true;
  }

  // The link's text, read through its handle, in front of what is left.
  int PutLinkInFront(int link) {
    std::array<char, PATH_MAX> text{};
    const ssize_t count = readlinkat(link, "", text.data(), text.size());
    if (count < 0) {
      return LastError();
    }
    const std::size_t left = length_ - at_;
    const std::size_t total = static_cast<std::size_t>(count) + 1 + left;
    if (count == 0) {
      return ENOENT;
    }
    if (total >= chars_.size()) {
      return ENAMETOOLONG;
    }
    std::memmove(chars_.data() + count + 1, chars_.data() + at_, left);
    std::memcpy(chars_.data(), text.data(), static_cast<std::size_t>(count));
    chars_[static_cast<std::size_t>(count)] = '/';
    at_ = 0;
    length_ = total;
    return 0;
  }

 private:
  std::array<char, 2 * PATH_MAX> chars_{};
  std::size_t length_;
  std::size_t at_ = 0;
};

// A handle of its own on the directory the walk starts from.
int OpenStart(int at, bool absolute) {
  return Retrying([&] {
    return openat(absolute ? AT_FDCWD : at, absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  });
}

}  // namespace

Place::~Place() {
  if (directory >= 0) {
    close(directory);
  }
}

int Resolve(int at, const char* path, bool followLast, Place& place) {
  RestOfPath rest(path);
  if (rest.TooLong()) {
    return ENAMETOOLONG;
  }
  if (*path == '\0') {
    return ENOENT;
  }
  int directory = OpenStart(at, rest.Absolute());
  if (directory < 0) {
    return LastError();
  }
  int links = 0;
  int error = 0;
  bool last = false;
  std::array<char, NAME_MAX + 1> name{};
  while (rest.Next(name, last, error)) {
    if (last && !followLast) {
      break;
    }
    const int step = OpenStep(directory, name.data());
    if (step < 0) {
      if (last && errno == ENOENT) {
        break;
      }
      error = LastError();
      break;
    }
    struct stat entry {};
    if (fstat(step, &entry) != 0) {
      error = LastError();
      close(step);
      break;
    }
    if (S_ISLNK(entry.st_mode)) {
      const bool mayFollow = MayFollow(directory, step);
      error = !mayFollow             ? error_number::kLinkOfAnother
              : ++links > kLinkLimit ? ELOOP
                                     : rest.PutLinkInFront(step);
      close(step);
      if (error != 0) {
        break;
      }
      if (rest.Absolute()) {
        close(directory);
        directory = OpenStart(at, true);
        if (directory < 0) {
          return LastError();
        }
      }
      name[0] = '\0';
      continue;
    }
    if (last) {
      close(step);
      break;
    }
    if (!S_ISDIR(entry.st_mode)) {
      error = ENOTDIR;
      close(step);
      break;
    }
    close(directory);
    directory = step;
    name[0] = '\0';
  }
  if (error != 0) {
    close(directory);
    return error;
  }
  place.directory = directory;
  if (name[0] == '\0') {
    name[0] = '.';
    name[1] = '\0';
  }
  place.name = name;
  return 0;
}

int StatAt(int at, const char* path, bool followLast, struct stat& status) {
  Place place;
  if (const int error = Resolve(at, path, followLast, place); error != 0) {
    return error;
  }
  return fstatat(place.directory, place.name.data(), &status, AT_SYMLINK_NOFOLLOW) == 0
             ? 0
             : LastError();
}

int LookAt(const Place& place, struct stat& status) {
  const int fd = OpenStep(place.directory, place.name.data());
  if (fd < 0) {
    return -1;
  }
  if (fstat(fd, &status) != 0) {
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

}  // namespace descfix::system
