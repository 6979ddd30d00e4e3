// The text of one screen row made of fixed parts and file names, fitted to the row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "screen/terminal_rendering.h"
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
// system's names ignore case, as DOS showed it, and as given elsewhere; where names are Unicode,
// each of its characters in code page 437, "?" for one that it lacks. Where they do not all fit
// before the row's end, the names share what room the fixed parts leave, and a name cut short
// shows its last part led by "...": the end of a path tells most, and no text runs on into the
// next row.
Text RowText(std::uint8_t column, std::initializer_list<RowPart> parts);

// A character of a name as the screen shows it.
char ShownNameChar(char ch);

// The length of the text that `chars` begins with that a terminal shows as it is: printable
// ASCII, and whole UTF-8 sequences of the characters from U+00A0 on, but for those that reorder
// a line or show as nothing (the bidirectional controls, the zero-width characters).
std::size_t PlainTextRun(std::string_view chars);

// The text whole, as a line off the screen shows it, a part at a time for `put`: each byte that a
// terminal could take for a control (a control character, or a byte of no UTF-8 character) as
// its code page 437 glyph, as the screen shows it, so that no name in it can start a line of its
// own or send a sequence to the terminal. `shown` is each other character as it is put.
template <typename Put, typename Shown>
void PutTextOffTheScreen(std::string_view text, Put put, Shown shown) {
  while (!text.empty()) {
    const std::size_t plain = PlainTextRun(text);
    for (std::size_t index = 0; index < plain; ++index) {
      const char ch = shown(text[index]);
      put(std::string_view(&ch, 1));
    }
    if (plain == text.size()) {
      return;
    }
    put(Glyph(static_cast<unsigned char>(text[plain])));
    text.remove_prefix(plain + 1);
  }
}

template <typename Put>
void PutTextOffTheScreen(std::string_view text, Put put) {
  PutTextOffTheScreen(text, put, [](char ch) { return ch; });
}

// A name whole, as PutTextOffTheScreen puts a text, its letters as RowText shows them.
template <typename Put>
void PutNameOffTheScreen(std::string_view name, Put put) {
  PutTextOffTheScreen(name, put, ShownNameChar);
}

}  // namespace descfix::screen
