#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace descfix::testing {

std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, std::string_view bytes);
bool Exists(const std::string& path);

// A fresh directory under the system's temporary directory, removed with all it holds.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::string& Root() const { return root_; }
  std::string Path(std::string_view name) const { return root_ + "/" + std::string(name); }

 private:
  void MakeRoot();

  std::string inheritedName_;
  std::string root_;
  // False in a death test's process that works in the directory of the test that started it.
  bool owned_ = true;
};

// A tmpfs of a given size, mounted on a new directory at `mountPoint` for as long as the object
// lives. Mounting needs privileges that a machine may not grant; then Mounted() is false and
// Reason() says why.
class SmallDisk {
 public:
  SmallDisk(std::uint64_t bytes, const std::string& mountPoint);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool Mounted() const { return mounted_; }
  const std::string& Reason() const { return reason_; }
  std::string Path(std::string_view name) const { return mountPoint_ + "/" + std::string(name); }

 private:
  std::string mountPoint_;
  bool mounted_ = false;
  std::string reason_;
};

// Caps the size of every file this process writes, with SIGXFSZ ignored so that a write past
// the cap fails with EFBIG instead of killing the process; both are restored afterwards. Where
// the system has no such cap, Set() is false and Reason() says so.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(std::uint64_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  bool Set() const { return reason_.empty(); }
  const std::string& Reason() const { return reason_; }

 private:
  std::uint64_t previousSoftLimit_ = 0;
  void (*previousHandler_)(int) = nullptr;
  std::string reason_;
};

}  // namespace descfix::testing
