// A count kept together with its decimal digits, for a count shown after every line.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "support/text.h"

namespace descfix {

// A count together with its decimal digits, kept in step so that a count shown after every step
// needs no conversion: a step changes the last digit and, one time in ten, a carry.
class DecimalCounter {
 public:
  DecimalCounter() : DecimalCounter(0) {}
  explicit DecimalCounter(std::uint32_t start);

  // Gives how many of the last digits changed, so that a count on show can be brought up to
  // date by rewriting those alone. Past the largest count the counter starts again at 0, as the
  // count itself does, and every digit counts as changed.
  std::size_t Increment() {
    if (++value_ == 0) {
      *this = DecimalCounter(0);
      return 1;
    }
    std::size_t digit = digits_.size() - 1;
    while (digits_[digit] == '9' && digit > first_) {
      digits_[digit--] = '0';
    }
    if (digits_[digit] == '9') {
      // Every digit was a 9: the count has one digit more.
      digits_[digit--] = '0';
      first_ = digit;
    }
    ++digits_[digit];
    return digits_.size() - digit;
  }

  std::uint32_t Value() const { return value_; }
  std::size_t DigitCount() const { return digits_.size() - first_; }
  // The last `count` digits, or all of them when there are fewer.
  Text LastDigits(std::size_t count) const {
    Text digits;
    for (std::size_t digit = digits_.size() - std::min(count, DigitCount()); digit < digits_.size();
         ++digit) {
      digits.Append({&digits_[digit], 1});
    }
    return digits;
  }

 private:
  std::uint32_t value_;
  // Right-aligned: the count's digits are digits_[first_] to the end.
  std::array<char, 10> digits_;
  std::size_t first_;
};

}  // namespace descfix
