// The continuation-line rule: a line that begins with blanks and a dash or a bar takes the + form.
// This is its one implementation: the conversion, the survey, the check and its diff all apply it
// through RewriteLine.
#pragma once

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "support/text_utilities.h"

namespace descfix {

// A set over the whole 8-bit character range, tested by membership.
class CharSet {
 public:
  CharSet(std::initializer_list<unsigned char> members) {
    for (const unsigned char member : members) {
      members_[member] = true;
    }
  }
  bool Contains(unsigned char ch) const { return members_[ch]; }

 private:
  std::bitset<256> members_;
};

// The marks that open a description continuation line in the dash-or-bar form.
extern const CharSet ContinuationMarks;

// The rule over one line, its text handed over a piece at a time (a line may lie in several
// buffers, and be of any length): a line that begins with a blank and whose first non-blank
// character is a continuation mark becomes "+" and the text after its leading blanks, dashes,
// bars and blanks; every other line goes through exactly as it was given. What the line becomes
// goes to `sink.Put`, in pieces that are the pieces given, or parts of them, wherever the line
// keeps its bytes, so that nothing is copied on the way. The four removals run once each and in
// this order, so a dash after a bar, or a second group of marks after a blank, belongs to the
// description and stays. The leading blanks are counted rather than kept, and put only once the
// first other character shows that they stay.
template <typename Sink>
class RewriteLine {
 public:
  explicit RewriteLine(Sink& sink) : sink_(sink) {}

  void Take(std::string_view piece) {
    while (!piece.empty() && phase_ != Phase::kAsIs) {
      piece = PassLeadingRun(piece);
    }
    if (!piece.empty()) {
      sink_.Put(piece);
    }
  }

  // Take, only as far into the piece as whether the line is rewritten is known, for a caller
  // that wants to know no more: what is put then is not the line.
  void Decide(std::string_view piece) {
    while (!piece.empty() && !Decided()) {
      piece = PassLeadingRun(piece);
    }
  }

  // Whether the line is rewritten, once that is known: after its first character that is not a
  // leading blank.
  bool Decided() const { return phase_ != Phase::kFirst && phase_ != Phase::kBlanks; }

  // The line has ended, its line end not included: true when it was rewritten. The rule is
  // ready for the next line.
  bool Finish() {
    if (phase_ == Phase::kBlanks) {
      PutBlanks();
    }
    const bool rewritten = rewritten_;
    phase_ = Phase::kFirst;
    rewritten_ = false;
    return rewritten;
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

  // The leading blanks are counted; the first other character decides whether they stay. Blanks
  // that stay and lie in this piece go on with the rest of it.
  std::string_view PassBlanks(std::string_view piece) {
    const std::size_t blanks = LeadingRunLength(' ', piece);
    blanks_ += blanks;
    const std::string_view rest(piece.data() + blanks, piece.size() - blanks);
    if (rest.empty()) {
      return rest;
    }
    phase_ = Phase::kAsIs;
    if (ContinuationMarks.Contains(static_cast<unsigned char>(rest.front()))) {
      rewritten_ = true;
      blanks_ = 0;
      sink_.Put("+");
      phase_ = Phase::kDashes;
      return rest;
    }
    if (blanks_ == blanks) {
      blanks_ = 0;
      return piece;
    }
    PutBlanks();
    return rest;
  }

  // Each run of the rewrite's leading marks is dropped once, in its turn. The runs are short, a
  // character or two, and passed a character at a time.
  std::string_view Drop(char dropped, std::string_view piece, Phase next) {
    std::size_t run = 0;
    while (run < piece.size() && piece[run] == dropped) {
      ++run;
    }
    piece.remove_prefix(run);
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

// A sink for the rule where its text is not wanted, only whether a line would change.
struct DiscardedText {
  void Put(std::string_view /*bytes*/) {}
};

}  // namespace descfix
