// What a list's bytes tell before anything is written for it: whether a conversion would leave
// it byte for byte as it is, and whether the line model can carry it over whole.
#pragma once

#include <cstdint>
#include <string_view>

#include "conversion/rewrite_line.h"
#include "dos/file_services.h"
#include "dos/line_model.h"
#include "filesafety/copy_file_blocks.h"
#include "run_end/refusal.h"
#include "support/checksum.h"
#include "support/text.h"

namespace descfix {

// The lines of a list, as the line model hands them over (dos::LineSplit), looked at for what a
// conversion would change: a line that the rule rewrites, or a line end other than CR LF (a lone
// CR, or none after the last line). The end mark is the reader's to see (dos::TextEnds).
class LineChanges {
 public:
  void LineText(std::string_view piece) { rule_.Decide(piece); }
  // False once a line would change: a reader that wants to know no more may stop there.
  bool LineEnded(dos::LineEnd end, std::string_view /*bytes*/) {
    ++lines_;
    rewritten_ += rule_.Finish() ? 1 : 0;
    otherEnds_ = otherEnds_ || end != dos::LineEnd::kCrLf;
    return Unchanged();
  }

  // No line read so far would change, nor its line end.
  bool Unchanged() const { return rewritten_ == 0 && !otherEnds_; }
  // The lines read, and those the rule rewrites.
  std::uint32_t Lines() const { return lines_; }
  std::uint32_t Rewritten() const { return rewritten_; }

 private:
  DiscardedText discarded_;
  RewriteLine<DiscardedText> rule_{discarded_};
  std::uint32_t lines_ = 0;
  std::uint32_t rewritten_ = 0;
  bool otherEnds_ = false;
};

// Reads a list's bytes in order, through the line model, for the first that a conversion would
// change: a line that the rule rewrites, a line end other than CR LF, an end-of-text mark.
class ListScan {
 public:
  // Takes the next bytes of the list; false once a change is found, when the rest need not be
  // seen.
  bool Take(std::string_view bytes) {
    split_.Take(ends_.See(bytes));
    return !ends_.EndSeen() && changes_.Unchanged();
  }
  // At the end of the list: whether no byte of it would change. Ends its last line.
  bool UnchangedAtTheEnd() {
    split_.Finish();
    return !ends_.EndSeen() && changes_.Unchanged();
  }
  // The lines read, each ended by CR LF, while no change has been found.
  std::uint32_t Lines() const { return changes_.Lines(); }

 private:
  dos::TextEnds ends_;
  LineChanges changes_;
  dos::LineSplit<LineChanges> split_{changes_};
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
  void See(std::string_view block) override {
    sum_.Add(block);
    ends_.See(block);
  }
  bool Refuses() const override { return ends_.UnixLineEnds() || ends_.TextAfterTheEnd(); }
  // What refuses the list, as the conversion would.
  Refusal WhatRefuses() const;
  std::uint64_t Sum() const { return sum_.Value(); }

 private:
  Checksum sum_;
  dos::TextEnds ends_;
};

}  // namespace descfix
