#include "screen/row_text.h"

#include <algorithm>
#include <array>

#include "system/path_name.h"

namespace descfix::screen {
namespace {

constexpr std::uint8_t kRowLength = 80;
constexpr std::string_view kCutMark = "...";
constexpr std::size_t kMostNames = 4;

// How many characters each name may show: every name whole where they fit, else the room shared
// out from the shortest name up, so that a short name stays whole beside a long one.
std::array<std::size_t, kMostNames> NameRoom(std::initializer_list<RowPart> parts,
                                             std::size_t room) {
  std::array<std::size_t, kMostNames> lengths{};
  std::size_t names = 0;
  for (const RowPart& part : parts) {
    if (part.name && names < kMostNames) {
      lengths[names++] = part.chars.size();
    }
  }
  std::array<std::size_t, kMostNames> order{0, 1, 2, 3};
  std::sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(names),
            [&](std::size_t a, std::size_t b) { return lengths[a] < lengths[b]; });
  std::array<std::size_t, kMostNames> shown{};
  for (std::size_t index = 0; index < names; ++index) {
    const std::size_t share = room / (names - index);
    const std::size_t name = order[index];
    shown[name] = std::min(lengths[name], share);
    room -= shown[name];
  }
  return shown;
}

void AppendName(Text& text, std::string_view name, std::size_t room) {
  if (name.size() > room) {
    text.Append(kCutMark);
    const std::size_t kept = room > kCutMark.size() ? room - kCutMark.size() : 0;
    name.remove_prefix(name.size() - kept);
  }
  for (const char ch : name) {
    const char shown = ShownNameChar(ch);
    text.Append({&shown, 1});
  }
}

}  // namespace

char ShownNameChar(char ch) {
  return system::kNamesIgnoreCase && ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A')
                                                            : ch;
}

Text RowText(std::uint8_t column, std::initializer_list<RowPart> parts) {
  std::size_t fixed = 0;
  for (const RowPart& part : parts) {
    fixed += part.name ? 0 : part.chars.size();
  }
  const std::size_t room = kRowLength + 1u - column;
  const std::array<std::size_t, kMostNames> shown =
      NameRoom(parts, room > fixed ? room - fixed : 0);
  Text text;
  std::size_t names = 0;
  for (const RowPart& part : parts) {
    if (!part.name) {
      text.Append(part.chars);
    } else if (names < kMostNames) {
      AppendName(text, part.chars, shown[names++]);
    }
  }
  return text;
}

}  // namespace descfix::screen
