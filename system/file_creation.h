// How a file system makes a file at a name in place, from the system's own steps.
#pragma once

#include "system/error_numbers.h"

namespace descfix::system {

// How a file system's Create (file_system.h) makes the file at a name in place, from the system's
// own steps, each giving the system's error number: a new file where the name is free, else the
// file that is there, checked and opened. Two attempts cover a file that is removed or made
// between them; a third race is reported as the name taken.
template <typename MakeNew, typename OpenExisting>
int CreateInTwoAttempts(MakeNew makeNew, OpenExisting openExisting) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (const int created = makeNew(); created != error_number::kExists) {
      return created;
    }
    if (const int existing = openExisting(); existing != error_number::kNotFound) {
      return existing;
    }
  }
  return error_number::kExists;
}

}  // namespace descfix::system
