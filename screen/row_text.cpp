// A row's text fitted to the row: the room shared out among its names, and each name shown so that
// it cannot pass for another.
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
std::array<std::size_t, kMostNames> NameRoom(const std::array<std::string_view, kMostNames>& names,
                                             std::size_t count, std::size_t room) {
  std::array<std::size_t, kMostNames> shown{};
  std::array<bool, kMostNames> given{};
  for (std::size_t left = count; left != 0; --left) {
    std::size_t shortest = 0;
    while (given[shortest]) {
      ++shortest;
    }
    for (std::size_t name = shortest + 1; name < count; ++name) {
      if (!given[name] && names[name].size() < names[shortest].size()) {
        shortest = name;
      }
    }
    shown[shortest] = std::min(names[shortest].size(), room / left);
    room -= shown[shortest];
    given[shortest] = true;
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

// The characters that change the order in which a line is shown, or show as nothing: a name
// that holds one could seem, in a mail or a terminal that heeds them, to be another.
bool ReordersOrHides(char32_t code) {
  return code == 0x061C || (code >= 0x200B && code <= 0x200F) ||
         (code >= 0x202A && code <= 0x202E) || (code >= 0x2060 && code <= 0x206F) || code == 0xFEFF;
}

bool IsContinuation(unsigned char byte) {
  return byte >= 0x80 && byte <= 0xBF;
}

// The length of the UTF-8 sequence of a character from U+00A0 on that `chars` begins with, or 0:
// no overlong form, no surrogate, nothing past U+10FFFF, and no C1 control.
std::size_t CharacterLength(std::string_view chars) {
  const auto at = [&](std::size_t index) {
    return index < chars.size() ? static_cast<unsigned char>(chars[index]) : 0;
  };
  const unsigned char lead = at(0);
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead == 0xC2) {
    length = 2;
    low = 0xA0;
  } else if (lead >= 0xC3 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    low = lead == 0xE0 ? 0xA0 : 0x80;
    high = lead == 0xED ? 0x9F : 0xBF;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    low = lead == 0xF0 ? 0x90 : 0x80;
    high = lead == 0xF4 ? 0x8F : 0xBF;
  } else {
    return 0;
  }
  if (at(1) < low || at(1) > high) {
    return 0;
  }
  char32_t code = lead & (0x7F >> length);
  for (std::size_t index = 1; index < length; ++index) {
    if (!IsContinuation(at(index))) {
      return 0;
    }
    code = (code << 6) | (at(index) & 0x3F);
  }
  return ReordersOrHides(code) ? 0 : length;
}

// The code page 437 code whose glyph is the character that `sequence` holds in UTF-8, or 0 for a
// character that code page 437 lacks.
unsigned char CodeOf(std::string_view sequence) {
  for (unsigned code = 1; code <= 0xFF; ++code) {
    if ((code < 0x20 || code > 0x7E) && Glyph(static_cast<unsigned char>(code)) == sequence) {
      return static_cast<unsigned char>(code);
    }
  }
  return 0;
}

// The name as the screen's cells hold it, a byte a cell, in `out`: where names are Unicode, each
// character that code page 437 has as its code there (é, ü, a box letter), as a DOS screen
// showed a name, and any other as "?"; elsewhere, and for each byte that is no character that a
// terminal shows as it is, the bytes as they are, each cell showing its glyph.
std::string_view NameCells(std::string_view name, std::array<char, system::PathName::kLimit>& out) {
  if (!system::kNamesAreUnicode) {
    return name;
  }
  std::size_t cells = 0;
  while (!name.empty() && cells < out.size()) {
    const std::size_t length =
        static_cast<unsigned char>(name.front()) >= 0x80 ? CharacterLength(name) : 0;
    if (length == 0) {
      out[cells++] = name.front();
      name.remove_prefix(1);
      continue;
    }
    const unsigned char code = CodeOf({name.data(), length});
    out[cells++] = code != 0 ? static_cast<char>(code) : '?';
    name.remove_prefix(length);
  }
  return {out.data(), cells};
}

}  // namespace

std::size_t PlainTextRun(std::string_view chars) {
  std::size_t run = 0;
  while (run < chars.size()) {
    const unsigned char byte = static_cast<unsigned char>(chars[run]);
    if (byte >= 0x20 && byte < 0x7F) {
      ++run;
      continue;
    }
    const std::size_t length = CharacterLength({chars.data() + run, chars.size() - run});
    if (length == 0) {
      break;
    }
    run += length;
  }
  return run;
}

char ShownNameChar(char ch) {
  return system::kNamesIgnoreCase && ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A')
                                                            : ch;
}

Text RowText(std::uint8_t column, std::initializer_list<RowPart> parts) {
  std::array<std::array<char, system::PathName::kLimit>, kMostNames> cells;
  std::array<std::string_view, kMostNames> names{};
  std::size_t count = 0;
  std::size_t fixed = 0;
  for (const RowPart& part : parts) {
    if (!part.name) {
      fixed += part.chars.size();
    } else if (count < kMostNames) {
      names[count] = NameCells(part.chars, cells[count]);
      ++count;
    }
  }
  const std::size_t room = kRowLength + 1u - column;
  const std::array<std::size_t, kMostNames> shown =
      NameRoom(names, count, room > fixed ? room - fixed : 0);
  Text text;
  std::size_t name = 0;
  for (const RowPart& part : parts) {
    if (!part.name) {
      text.Append(part.chars);
    } else if (name < kMostNames) {
      AppendName(text, names[name], shown[name]);
      ++name;
    }
  }
  return text;
}

}  // namespace descfix::screen
