// How the run over one list ended: converted, left as it was, or refused with its message; for
// the check, whether a conversion would change it.
#pragma once

#include <cstdint>

#include "run_end/refusal.h"
#include "support/text.h"
#include "support/text_utilities.h"
#include "tables/screen_messages.h"

namespace descfix {

struct ListEnd {
  enum class Outcome { kRefused, kChanged, kLeftAsItWas };

  // A refused list, or with an empty refusal one that ended as `outcome` says.
  ListEnd(const Refusal& refused) : refusal(refused) {}
  ListEnd(Outcome ended, std::uint32_t linesRead, std::uint32_t linesRewritten)
      : outcome(ended), lines(linesRead), rewritten(linesRewritten) {}

  Refusal refusal;
  Outcome outcome = Outcome::kRefused;
  // The lines read, and those rewritten (or that a conversion would rewrite).
  std::uint32_t lines = 0;
  std::uint32_t rewritten = 0;
};

// "N lines read, " for a list's closing notice and its line in the summary, or "1 line read, ".
inline Text LinesRead(std::uint32_t count) {
  return IntToText(count) + Text(count == 1 ? kLineRead : kLinesRead);
}

}  // namespace descfix
