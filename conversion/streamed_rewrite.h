// The continuation-line rule over a line of any length, handed over a piece at a time.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "conversion/rewrite_line.h"
#include "conversion/text_lines.h"
#include "dos/text_file.h"
#include "support/text_utilities.h"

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
    while (!piece.empty() && phase_ != Phase::kAsIs) {
      piece = PassLeadingRun(piece);
    }
    if (!piece.empty()) {
      sink_.Put(piece);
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

  // What is left of the piece once the phase's run is passed, each run measured whole rather
  // than a character at a time; the phase is then the next one, or the same one when the piece
  // ends inside its run.
  std::string_view PassLeadingRun(std::string_view piece) {
    switch (phase_) {
      case Phase::kFirst:
        phase_ = piece.front() == ' ' ? Phase::kBlanks : Phase::kAsIs;
        return piece;
      case Phase::kBlanks:
        return PassBlanks(piece);
      case Phase::kDashes:
        return Drop('-', piece, Phase::kBars);
      case Phase::kBars:
        return Drop('|', piece, Phase::kBlanksAfter);
      case Phase::kBlanksAfter:
        return Drop(' ', piece, Phase::kAsIs);
      case Phase::kAsIs:
        break;
    }
    return piece;
  }

  // The leading blanks are counted; the first other character decides whether they stay.
  std::string_view PassBlanks(std::string_view piece) {
    const std::size_t blanks = LeadingRunLength(' ', piece);
    blanks_ += blanks;
    piece = Slice(piece, blanks);
    if (piece.empty()) {
      return piece;
    }
    if (ContinuationMarks.Contains(static_cast<unsigned char>(piece.front()))) {
      rewritten_ = true;
      sink_.Put("+");
      phase_ = Phase::kDashes;
      return piece;
    }
    PutBlanks();
    phase_ = Phase::kAsIs;
    return piece;
  }

  // Each run of the rewrite's leading marks is dropped once, in its turn.
  std::string_view Drop(char dropped, std::string_view piece, Phase next) {
    piece = StripLeading(dropped, piece);
    if (!piece.empty()) {
      phase_ = next;
    }
    return piece;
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
