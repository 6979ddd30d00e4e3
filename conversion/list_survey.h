// What a list's bytes tell before anything is written for it: whether a conversion would leave
// it byte for byte as it is, and whether the line model can carry it over whole.
#pragma once

#include <cstdint>
#include <string_view>

#include "dos/file_services.h"
#include "filesafety/copy_file_blocks.h"
#include "run_end/refusal.h"
#include "support/checksum.h"
#include "support/text.h"

namespace descfix {

// Reads a list's bytes in order, up to the first that a conversion would change: a line that the
// rule rewrites, a line end other than CR LF, an end-of-text mark, a last line without its end.
class ListScan {
 public:
  // Takes the next bytes of the list; false once a change is found, when the rest need not be
  // seen.
  bool Take(std::string_view bytes);
  // At the end of the list: whether no byte of it would change.
  bool UnchangedAtTheEnd() const { return !changed_ && at_ == At::kLineStart; }
  // The lines read, each ended by CR LF, while no change has been found.
  std::uint32_t Lines() const { return lines_; }

 private:
  enum class At { kLineStart, kBlanks, kLine, kAfterCarriageReturn };
  bool Changed() {
    changed_ = true;
    return false;
  }

  At at_ = At::kLineStart;
  bool changed_ = false;
  std::uint32_t lines_ = 0;
};

// Reads the open list, through a handle of its own, from its start up to its first byte that a
// conversion would change; the lines read when it reaches the end without one, else nothing.
struct Surveyed {
  bool unchanged = false;
  std::uint32_t lines = 0;
};
Surveyed SurveyList(const dos::File& list);

// Watches a list's bytes go by as its backup is made, for what keeps the line model from
// carrying it over whole: lines that end in LF alone, or text after its end-of-text mark. A
// backup that would hold such a list is not made, so that the one before stays. It also sums
// the bytes, for the journal that records the backup (support/checksum.h).
class TextEndWatch final : public CopyWatch {
 public:
  void See(std::string_view block) override;
  bool Refuses() const override { return UnixLineEnds() || textAfterTheEnd_; }
  // What refuses the list, as the conversion would.
  Refusal WhatRefuses() const;
  std::uint64_t Sum() const { return sum_.Value(); }

 private:
  bool UnixLineEnds() const { return sawLineFeed_ && !sawCarriageReturn_; }

  Checksum sum_;
  bool endSeen_ = false;
  bool sawCarriageReturn_ = false;
  bool sawLineFeed_ = false;
  bool textAfterTheEnd_ = false;
};

}  // namespace descfix
