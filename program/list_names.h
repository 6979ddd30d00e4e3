// The lists a run is given: those a file of names names, one a line, and those named on the
// command line.
#pragma once

#include <span>
#include <string_view>

#include "support/growing_array.h"

namespace descfix {

class ListNames {
 public:
  ListNames() = default;
  ListNames(const ListNames&) = delete;
  ListNames& operator=(const ListNames&) = delete;

  // Takes the names in the file at `path`, "-" for standard input: a name a line, a line ended
  // by LF or CR LF, where `end` is '\n'; a name ended by a NUL where it is '\0', so that any name
  // can be given whole. Nothing else in a name is quoted or left out. Then the names `typed` on
  // the command line, after them. The system's error number where the file cannot be read, else 0.
  int ReadFrom(std::string_view path, char end, std::span<const char* const> typed);

  // Every name, in order; an empty one names no list.
  std::span<const char* const> All() const { return {names_.begin(), names_.Size()}; }

 private:
  int ReadBytes(std::string_view path);

  GrowingArray<char> bytes_;
  GrowingArray<const char*> names_;
};

}  // namespace descfix
