#pragma once

// The text of one screen row made of fixed parts and file names, fitted to the row.

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "support/text.h"

namespace descfix::screen {

// A part of a row's text: fixed characters, or a file's name as it was given.
struct RowPart {
  std::string_view chars;
  bool name = false;
};

inline RowPart Name(std::string_view name) {
  return {name, true};
}

// The parts in order, as the row shows them from `column` on: a name in upper case where the
// system's names ignore case, as DOS showed it, and as given elsewhere. Where they do not all fit
// before the row's end, the names share what room the fixed parts leave, and a name cut short
// shows its last part led by "...": the end of a path tells most, and no text runs on into the
// next row.
Text RowText(std::uint8_t column, std::initializer_list<RowPart> parts);

// A character of a name as the screen shows it.
char ShownNameChar(char ch);

}  // namespace descfix::screen
