// How a list that an unfinished run may have left half-written stands against its two texts: the
// original, which its backup holds, and the conversion of that.
#pragma once

#include <cstdint>

#include "dos/file_services.h"

namespace descfix {

enum class ListStands {
  // Byte for byte the conversion of its backup: the run's writes were done.
  kConverted,
  // No longer than the longer of the two texts, and each byte one of theirs at its place, or a
  // zero past its own text where it was made longer: what a copy back cut short, by a kill or a
  // power cut, leaves.
  kHalfWritten,
  // Anything else: changed by another since.
  kChanged,
};

// Reads the three from their starts, each through a handle of its own; a failure is recorded.
ListStands HowTheListStands(const dos::File& list, const dos::File& original,
                            const dos::File& converted);

// The checksum (support/checksum.h) of the whole open file, read from its start through a handle
// of its own; a failure is recorded.
std::uint64_t ChecksumOf(const dos::File& file);

}  // namespace descfix
