/*
 * Limits the room for files while an object lives: SmallDisk mounts a tmpfs of a given size, and
 * FileSizeLimit caps the files this process writes. The destructors undo it.
 */
#include <sys/mount.h>
#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>

#include "testing/scratch_directory.h"

namespace descfix::testing {

namespace fs = std::filesystem;

SmallDisk::SmallDisk(std::uint64_t bytes, const std::string& mountPoint) : mountPoint_(mountPoint) {
  fs::create_directories(mountPoint_);
  const std::string options = "size=" + std::to_string(bytes);
  if (mount("tmpfs", mountPoint_.c_str(), "tmpfs", 0, options.c_str()) == 0) {
    mounted_ = true;
  } else {
    reason_ = std::string("mounting a tmpfs is not permitted here: ") + std::strerror(errno);
  }
}

SmallDisk::~SmallDisk() {
  if (mounted_) {
    // MNT_DETACH unmounts even while a file on it is open.
    umount2(mountPoint_.c_str(), MNT_DETACH);
  }
}

FileSizeLimit::FileSizeLimit(std::uint64_t bytes) {
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  previousSoftLimit_ = limit.rlim_cur;
  limit.rlim_cur = bytes;
  setrlimit(RLIMIT_FSIZE, &limit);
  // Ignored, the signal no longer ends the process, and a write past the limit fails with EFBIG
  // instead.
  previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
}

FileSizeLimit::~FileSizeLimit() {
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = previousSoftLimit_;
  setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, previousHandler_);
}

}  // namespace descfix::testing
