#pragma once

namespace descfix::system {

// Each system service is reached through one installed instance of its interface: the real one,
// unless a test has put another in place. The service's own source defines the slot, holding the
// real implementation.
template <typename Interface>
Interface*& InstalledSlot();

template <typename Interface>
Interface& Installed() {
  return *InstalledSlot<Interface>();
}

// Puts a replacement in place for as long as it lives.
template <typename Interface>
class ScopedReplacement {
 public:
  explicit ScopedReplacement(Interface& replacement) : previous_(InstalledSlot<Interface>()) {
    InstalledSlot<Interface>() = &replacement;
  }
  ~ScopedReplacement() { InstalledSlot<Interface>() = previous_; }
  ScopedReplacement(const ScopedReplacement&) = delete;
  ScopedReplacement& operator=(const ScopedReplacement&) = delete;

 private:
  Interface* previous_;
};

}  // namespace descfix::system
