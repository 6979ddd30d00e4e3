// The text utilities, over the bytes alone: no code page takes part.
#include "support/text_utilities.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>

namespace descfix {
namespace {

char UpperChar(char ch) {
  return (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 32) : ch;
}

// Only the view shrinks, no byte is copied; a run of nothing but `ch` comes back empty.
std::string_view WithoutTrailing(char ch, std::string_view chars) {
  while (!chars.empty() && chars.back() == ch) {
    chars.remove_suffix(1);
  }
  return chars;
}

Text WithoutAny(char ch, std::string_view chars) {
  Text result;
  for (const char c : chars) {
    if (c != ch) {
      result.Append({&c, 1});
    }
  }
  return result;
}

}  // namespace

std::string_view Slice(std::string_view chars, std::size_t start, std::size_t count) {
  // Checked first because `chars.size() - start` is unsigned and would wrap to a huge count; a
  // start equal to the size passes and gives an empty view.
  if (start > chars.size()) {
    return {};
  }
  return {chars.data() + start, std::min(count, chars.size() - start)};
}

// Eight characters a step: a continuation line's leading blanks are most of what the rule reads.
std::size_t LeadingRunLength(char ch, std::string_view chars) {
  // The multiplication repeats the byte in all eight places: a blank, 0x20, gives
  // 0x2020202020202020. Without the cast a negative char would be sign-extended and spoil the
  // pattern.
  const std::uint64_t run = 0x0101010101010101U * static_cast<unsigned char>(ch);
  std::size_t length = 0;
  for (; length + 8 <= chars.size(); length += 8) {
    std::uint64_t word;
    std::memcpy(&word, chars.data() + length, 8);
    if (word != run) {
      // The first character that differs is at the lowest differing byte in memory order.
      const std::uint64_t differing = word ^ run;
      // With three blanks and then an 'x' on a little-endian machine, the lowest differing byte is
      // 0x78 ^ 0x20 = 0x58, so 24 + 3 = 27 zero bits are counted, and 27 / 8 = 3 characters match.
      const int bits = std::endian::native == std::endian::little ? std::countr_zero(differing)
                                                                  : std::countl_zero(differing);
      return length + static_cast<std::size_t>(bits) / 8;
    }
  }
  // Fewer than eight characters are left here, too few to load as a word.
  while (length < chars.size() && chars[length] == ch) {
    ++length;
  }
  return length;
}

std::string_view StripLeading(char ch, std::string_view chars) {
  return Slice(chars, LeadingRunLength(ch, chars));
}

std::size_t Find(std::string_view chars, std::size_t from, char ch) {
  // `from` may be at most `chars.size()`, or the unsigned length wraps and memchr reads past the
  // view.
  const void* const found = std::memchr(chars.data() + from, ch, chars.size() - from);
  return found == nullptr
             ? chars.size()
             : static_cast<std::size_t>(static_cast<const char*>(found) - chars.data());
}

bool Holds(std::string_view chars, char ch) {
  return Find(chars, 0, ch) != chars.size();
}

bool BeginsWith(std::string_view chars, std::string_view start) {
  return chars.size() >= start.size() && std::string_view(chars.data(), start.size()) == start;
}

Text LeftPart(std::uint8_t count, const Text& text) {
  return Slice(text.View(), 0, count);
}

Text UpperText(const Text& text) {
  Text result;
  for (const char c : text.View()) {
    const char upper = UpperChar(c);
    result.Append({&upper, 1});
  }
  return result;
}

Text StripChar(char mode, char ch, const Text& text) {
  switch (UpperChar(mode)) {
    case 'L':
      return StripLeading(ch, text.View());
    case 'R':
      return WithoutTrailing(ch, text.View());
    case 'B':
      return WithoutTrailing(ch, StripLeading(ch, text.View()));
    case 'A':
      return WithoutAny(ch, text.View());
    default:
      return text;
  }
}

std::uint8_t CharPos(char ch, const Text& text) {
  // rfind counts from 0 and positions from 1, which leaves 0 free for "not found"; the last index
  // of a full text, 254, gives 255 and still fits.
  const std::size_t found = text.View().rfind(ch);
  return found == std::string_view::npos ? 0 : static_cast<std::uint8_t>(found + 1);
}

Text IntToText(std::int64_t value) {
  // Unsigned, so that the smallest value has a magnitude too.
  std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : value;
  // Room for the longest result, the smallest value's 19 digits and its sign.
  char digits[20];
  std::size_t first = sizeof digits;
  // The digits are filled in from the end, the lowest first; the body runs before the test so that
  // 0 gives "0".
  do {
    digits[--first] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) {
    digits[--first] = '-';
  }
  return std::string_view(digits + first, sizeof digits - first);
}

}  // namespace descfix
