// The directories a test's file system hands out handles for, so that a name found through one
// is known by the whole path the test keys its files by.
#pragma once

#include <map>
#include <string>

#include "system/file_system.h"

namespace descfix::testing {

class DirectoryNames {
 public:
  // The directory open as `handle` is the one at `path` (a Name's whole path).
  void Opened(int handle, const std::string& path) { directories_[handle] = path; }
  // False where the handle is not a directory's.
  bool Closed(int handle) { return directories_.erase(handle) == 1; }
  bool IsDirectory(int handle) const { return directories_.count(handle) == 1; }

  // The path the name stands for: its own, followed from the current directory, or the name
  // behind its directory's path ("area/" and "FILES.BBS" are "area/FILES.BBS"; "." and
  // "FILES.BBS" are "FILES.BBS").
  std::string PathOf(const system::FileSystem::Name& name) const {
    const auto found = directories_.find(name.directory);
    if (found == directories_.end()) {
      return name.path;
    }
    const std::string& directory = found->second;
    if (directory == "." || directory == "./" || directory.empty()) {
      return name.path;
    }
    return directory.back() == '/' ? directory + name.path : directory + "/" + name.path;
  }

 private:
  std::map<int, std::string> directories_;
};

}  // namespace descfix::testing
