// The path names' parts, and names compared and hashed as the system compares them.
#include "system/path_name.h"

#include <limits.h>

#include <algorithm>

namespace descfix::system {

#if !defined(_WIN32)
// PATH_MAX counts the closing null, so a name that Append cut at the limit is still too long for
// the system to accept.
static_assert(PathName::kLimit == PATH_MAX);
#endif

// What does not fit is dropped without a report. The null goes after the last character kept, at
// index kLimit when full.
void PathName::Append(std::string_view more) {
  const std::size_t taken = std::min(more.size(), kLimit - length_);
  std::copy_n(more.data(), taken, chars_.data() + length_);
  length_ += taken;
  chars_[length_] = '\0';
}

PathName DirectoryOf(std::string_view path) {
  const std::size_t separator = path.find_last_of(kDirectorySeparators);
  if (separator == std::string_view::npos) {
    return PathName(".");
  }
  // The separator stays, so "/x" gives "/" and not an empty name.
  return PathName({path.data(), separator + 1});
}

std::string_view NameOf(std::string_view path) {
  const std::size_t nameStart = path.find_last_of(kDirectorySeparators) + 1;  // npos + 1 is 0
  return {path.data() + nameStart, path.size() - nameStart};
}

namespace {

char FoldedCase(char ch, bool ignoreCase) {
  return ignoreCase && ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
}

}  // namespace

// Folds as SameName does, so names equal under one `ignoreCase` setting hash alike under it.
std::uint64_t NameHash(std::string_view name, bool ignoreCase) {
  // FNV-1a.
  std::uint64_t hash = 0xcbf29ce484222325;
  for (const char ch : name) {
    hash = (hash ^ static_cast<unsigned char>(FoldedCase(ch, ignoreCase))) * 0x100000001b3;
  }
  return hash;
}

bool SameName(std::string_view first, std::string_view second, bool ignoreCase) {
  // Given both ends, the comparison also fails on unequal lengths, so a mere prefix does not
  // match.
  return std::equal(first.begin(), first.end(), second.begin(), second.end(),
                    [ignoreCase](char a, char b) {
                      return FoldedCase(a, ignoreCase) == FoldedCase(b, ignoreCase);
                    });
}

}  // namespace descfix::system
