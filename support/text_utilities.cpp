#include "support/text_utilities.h"

#include <charconv>
#include <string_view>

namespace descfix {
namespace {

char UpperChar(char ch) {
  return (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 32) : ch;
}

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

std::string_view StripLeading(char ch, std::string_view chars) {
  while (!chars.empty() && chars.front() == ch) {
    chars.remove_prefix(1);
  }
  return chars;
}

Text LeftPart(std::uint8_t count, const Text& text) {
  return text.View().substr(0, count);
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
  const std::size_t found = text.View().rfind(ch);
  return found == std::string_view::npos ? 0 : static_cast<std::uint8_t>(found + 1);
}

Text IntToText(std::int64_t value) {
  char digits[20];
  // A line count is the usual value: 32-bit arithmetic converts it faster.
  const char* end =
      (value >= 0 && value <= UINT32_MAX)
          ? std::to_chars(digits, digits + sizeof digits, static_cast<std::uint32_t>(value)).ptr
          : std::to_chars(digits, digits + sizeof digits, value).ptr;
  return std::string_view(digits, static_cast<std::size_t>(end - digits));
}

}  // namespace descfix
