#pragma once

#include "platform/system_errors.h"

namespace descfix::platform {

// How a file system's Create (file_system.h) meets a name that is taken, from the system's own
// steps, each giving the system's error number: a new file is made where the name is free; where
// it is taken, the run's own earlier private file is removed and made anew, and any other file is
// checked and opened. Two attempts cover a file that is removed or made between them; a third
// race is reported as the name taken.
template <typename MakeNew, typename RemovePrivate, typename OpenExisting>
int CreateInTwoAttempts(bool isPrivate, MakeNew makeNew, RemovePrivate removePrivate,
                        OpenExisting openExisting) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (const int created = makeNew(); created != system_error::kExists) {
      return created;
    }
    if (isPrivate) {
      if (const int removed = removePrivate(); removed != 0) {
        return removed;
      }
    } else if (const int existing = openExisting(); existing != system_error::kNotFound) {
      return existing;
    }
  }
  return system_error::kExists;
}

}  // namespace descfix::platform
