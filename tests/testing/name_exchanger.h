// A process that exchanges two names in a directory as fast as it can, as another account would
// while a run works there: at any moment either name may be either entry.
#pragma once

#include <sys/types.h>

#include <string>

namespace descfix::testing {

// The account that no one logs in as, nobody and nogroup: one that may write an area.
inline constexpr uid_t kNobody = 65534;
inline constexpr gid_t kNoGroup = 65534;

// Exchanges `first` and `second` in `directory` until it is stopped, as kNobody with no group of
// the test's, or with `asTheTest` as the test's own account. Where `linkTarget` is given, it first
// makes `second` a symbolic link of its own to it. Ends with the test's process, whatever becomes
// of it.
class NameExchanger {
 public:
  NameExchanger(const std::string& directory, const char* first, const char* second,
                bool asTheTest = false, const char* linkTarget = nullptr);
  ~NameExchanger() { Stop(); }
  NameExchanger(const NameExchanger&) = delete;
  NameExchanger& operator=(const NameExchanger&) = delete;

  // Whether it made its link and its first exchange, and goes on exchanging.
  bool Swapping() const { return swapping_; }
  void Stop();

  // Exchanges the two names in `directory`, an open directory or AT_FDCWD, once; the system's
  // answer (renameat2).
  static int Exchange(int directory, const char* first, const char* second);

 private:
  pid_t pid_ = -1;
  bool swapping_ = false;
};

}  // namespace descfix::testing
