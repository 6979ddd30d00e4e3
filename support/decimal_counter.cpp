// The decimal counter's steps and carries, and its digits as a text.
#include "support/decimal_counter.h"

#include "support/text_utilities.h"

namespace descfix {

DecimalCounter::DecimalCounter(std::uint32_t start) : value_(start) {
  const Text digits = IntToText(start);
  first_ = digits_.size() - digits.Length();
  digits_.fill('0');
  for (std::size_t index = 0; index < digits.Length(); ++index) {
    digits_[first_ + index] = static_cast<char>(digits.At(index + 1));
  }
}

}  // namespace descfix
