// The continuation-line rule: a line that begins with blanks and a dash or a bar takes the + form.
#pragma once

#include <bitset>

#include "support/text.h"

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

// A line that begins with a blank and whose first non-blank character is a continuation mark
// becomes "+" and the text after its leading blanks, dashes, bars and blanks; every other line
// comes back exactly as it was given.
Text RewriteLine(const Text& line);

// Where the text of a continuation line in that form begins: the position, counted from 0, of
// its first mark, after its leading blanks. 0 for every other line: those RewriteLine does not
// change.
std::size_t ContinuationStart(const Text& line);

// RewriteLine for a line whose continuation start, not 0, is known.
Text RewriteContinuation(const Text& line, std::size_t start);

}  // namespace descfix
