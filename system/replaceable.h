// The slot through which each replaceable system service is reached: the real one, or a test's.
#pragma once

namespace descfix::system {

// Each system service is reached through one installed instance of its interface: the real one,
// unless a test has put another in place. The interface's header declares its slot's
// specialization, and the real implementation's source defines it, holding that implementation.
template <typename Interface>
struct Slot {
  static Interface* installed;
};

template <typename Interface>
Interface& Installed() {
  return *Slot<Interface>::installed;
}

// Puts a replacement in place for as long as it lives.
template <typename Interface>
class ScopedReplacement {
 public:
  explicit ScopedReplacement(Interface& replacement) : previous_(Slot<Interface>::installed) {
    Slot<Interface>::installed = &replacement;
  }
  ~ScopedReplacement() { Slot<Interface>::installed = previous_; }
  ScopedReplacement(const ScopedReplacement&) = delete;
  ScopedReplacement& operator=(const ScopedReplacement&) = delete;

 private:
  Interface* previous_;
};

}  // namespace descfix::system
