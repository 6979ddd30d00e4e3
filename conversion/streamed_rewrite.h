// The continuation-line rule over a line of any length, handed over a piece at a time.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "conversion/rewrite_line.h"
#include "conversion/text_lines.h"
#include "dos/text_file.h"

namespace descfix {

// The continuation-line rule over a line handed over a piece at a time, for a line of any length
// in bounded memory: the rewritten line, and then CR LF, go to `sink.Put`. The line's leading run
// is blanks, dashes, bars and blanks again, which a rewrite drops: so its blanks before its first
// other character are counted rather than kept, and written only if that character is no mark.
template <typename Sink>
class StreamedRewrite {
 public:
  explicit StreamedRewrite(Sink& sink) : sink_(sink) {}

  void Take(std::string_view piece) {
    std::size_t at = 0;
    for (; at < piece.size() && phase_ != Phase::kAsIs; ++at) {
      Step(piece[at]);
    }
    if (at < piece.size()) {
      sink_.Put({piece.data() + at, piece.size() - at});
    }
  }

  // The line has ended; true when it was rewritten.
  bool Finish() {
    if (phase_ == Phase::kBlanks) {
      PutBlanks();
    }
    sink_.Put("\r\n");
    return rewritten_;
  }

 private:
  enum class Phase { kFirst, kBlanks, kDashes, kBars, kBlanksAfter, kAsIs };

  void Step(char ch) {
    switch (phase_) {
      case Phase::kFirst:
        if (ch == ' ') {
          phase_ = Phase::kBlanks;
          blanks_ = 1;
          return;
        }
        break;
      case Phase::kBlanks:
        if (ch == ' ') {
          ++blanks_;
          return;
        }
        if (ContinuationMarks.Contains(static_cast<unsigned char>(ch))) {
          rewritten_ = true;
          sink_.Put("+");
          phase_ = Phase::kDashes;
          Step(ch);
          return;
        }
        PutBlanks();
        break;
      case Phase::kDashes:
        DropOr(ch, '-', Phase::kBars);
        return;
      case Phase::kBars:
        DropOr(ch, '|', Phase::kBlanksAfter);
        return;
      case Phase::kBlanksAfter:
        DropOr(ch, ' ', Phase::kAsIs);
        return;
      case Phase::kAsIs:
        break;
    }
    phase_ = Phase::kAsIs;
    sink_.Put({&ch, 1});
  }

  // Each run of the rewrite's leading marks is dropped once, in its turn.
  void DropOr(char ch, char dropped, Phase next) {
    if (ch != dropped) {
      phase_ = next;
      Step(ch);
    }
  }

  void PutBlanks() {
    static constexpr std::array<char, 256> kBlanks = [] {
      std::array<char, 256> blanks{};
      blanks.fill(' ');
      return blanks;
    }();
    while (blanks_ != 0) {
      const std::size_t run = std::min<std::uint64_t>(blanks_, kBlanks.size());
      sink_.Put({kBlanks.data(), run});
      blanks_ -= run;
    }
  }

  Sink& sink_;
  Phase phase_ = Phase::kFirst;
  std::uint64_t blanks_ = 0;
  bool rewritten_ = false;
};

// A sink for a rewrite whose text is not wanted, only whether the line would change.
struct DiscardedText {
  void Put(std::string_view /*bytes*/) {}
};

// The rule over a line that ReadTextLine left standing: its first part is `line`, the rest is
// read on from `input` up to its line end. True when the line was rewritten.
template <typename Sink>
bool RewriteCutLine(const LineRead& line, dos::TextInput& input, Sink& sink) {
  StreamedRewrite rewrite(sink);
  rewrite.Take(line.text.View());
  ReadRestOfLine(input, [&](std::string_view piece) { rewrite.Take(piece); });
  return rewrite.Finish();
}

}  // namespace descfix
