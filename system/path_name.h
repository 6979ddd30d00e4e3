// Path names as the run holds them: bounded in length, with their directory and file name parts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace descfix::system {

// The characters that end a directory's part of a path.
#if defined(_WIN32)
inline constexpr std::string_view kDirectorySeparators = "/\\:";
// Whether one name in one directory may be spelt with its letters in either case.
inline constexpr bool kNamesIgnoreCase = true;
// Whether every name is Unicode text (held in UTF-8), rather than any bytes but "/" and NUL.
inline constexpr bool kNamesAreUnicode = true;
#else
inline constexpr std::string_view kDirectorySeparators = "/";
inline constexpr bool kNamesIgnoreCase = false;
inline constexpr bool kNamesAreUnicode = false;
#endif

// A path as the file services take it, in storage of its own with a terminating NUL, so that a
// name can be built without the heap. A path of kLimit characters or more is kept cut to kLimit:
// the operating system refuses every path that long as too long, so the cut path is refused
// wherever the whole one would have been, with the same error.
class PathName {
 public:
  // The operating system's longest path, its terminating NUL included.
  static constexpr std::size_t kLimit = 4096;

  explicit PathName(std::string_view path) { Append(path); }

  void Append(std::string_view more);

  const char* CString() const { return chars_.data(); }
  std::string_view View() const { return {chars_.data(), length_}; }

 private:
  std::array<char, kLimit + 1> chars_{};
  std::size_t length_ = 0;
};

// Whether the two names are one name in one directory: the same bytes, and where names ignore
// case (here, or on the volume, with `ignoreCase`), the same but for the case of the letters A
// to Z.
bool SameName(std::string_view first, std::string_view second, bool ignoreCase = kNamesIgnoreCase);

// A hash of the name that is the same for two names that SameName takes for one.
std::uint64_t NameHash(std::string_view name, bool ignoreCase = kNamesIgnoreCase);

// The directory part of the path, up to and with its last separator; "." when it has none.
PathName DirectoryOf(std::string_view path);

// The name part of the path, after its last separator: the whole path when it has none.
std::string_view NameOf(std::string_view path);

}  // namespace descfix::system
